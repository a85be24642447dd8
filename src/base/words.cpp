// Choosing the messages' language and finding a text's translation.
#include "base/words.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/words_table.h"

namespace {

// Matches the whole name, case included. The result nullptr, for "" as for an unknown name, means
// English to the callers that translate.
const words_table* table_named(const std::string& name)
{
    for (const words_table* l = WORDS_TABLES; l->name; l++)
        if (name == l->name)
            return l;
    return nullptr;
}

bool is_c_locale(const char* locale)
{
    // "C." is compared as a prefix to take in C.UTF-8, but "C" only whole.
    return std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0 ||
           std::strncmp(locale, "C.", 2) == 0;
}

// The table for one entry of LANGUAGE or one locale name
// ("zh_CN.UTF-8@mod"): by language and country, then by language alone.
// English, the code's own, is found with no table.
const words_table* table_for(const std::string& entry, bool* english)
{
    // "zh_CN.UTF-8@mod" becomes "zh_CN" here and "zh" on the next line. Without a separator find
    // gives npos, and substr keeps the whole text.
    std::string name = entry.substr(0, entry.find_first_of(".@"));
    std::string language = name.substr(0, name.find('_'));
    if (const words_table* l = table_named(name))
        return l;
    if (const words_table* l = table_named(language))
        return l;
    *english = language == "en";
    return nullptr;
}

const words_table* pick(const char* language, const char* lc_all, const char* lc_messages,
                        const char* lang)
{
    const char* locale = nullptr;
    // A variable set but empty counts as unset, and the first one with a value wins.
    for (const char* v : {lc_all, lc_messages, lang})
        if (!locale && v && *v)
            locale = v;
    if (!locale || is_c_locale(locale))
        return nullptr;
    std::string list = language ? language : "";
    // The locale goes last, as the fallback: LANGUAGE "fr:zh" with LANG "de_DE" makes
    // "fr:zh:de_DE".
    list += std::string(list.empty() ? "" : ":") + locale;
    for (std::size_t at = 0; at <= list.size();) {
        std::size_t end = list.find(':', at);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = list.substr(at, end - at);
        // After the last entry end is the list's size, so at passes it and the loop ends.
        at = end + 1;
        if (entry.empty())
            continue;
        bool english = false;
        if (const words_table* l = table_for(entry, &english))
            return l;
        // English stops the search although it has no table: "en:zh" stays English, while an entry
        // with neither a table nor English passes the turn to the next.
        if (english)
            return nullptr;
    }
    return nullptr;
}

const words_table* from_environment()
{
    return pick(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                std::getenv("LANG"));
}

const words_table* chosen_by_test = nullptr;
bool test_chose = false;

const words_table* current()
{
    // Read from the environment once, at the first call; later changes to the variables have no
    // effect.
    static const words_table* const chosen = from_environment();
    // The flag is needed because a null chosen_by_test is itself a choice, English.
    return test_chose ? chosen_by_test : chosen;
}

}  // namespace

const char* words_pick(const char* language, const char* lc_all, const char* lc_messages,
                       const char* lang)
{
    const words_table* l = pick(language, lc_all, lc_messages, lang);
    return l ? l->name : "";
}

const char* words_language()
{
    const words_table* l = current();
    return l ? l->name : "";
}

void words_use(const char* name)
{
    chosen_by_test = table_named(name);
    test_chose = true;
}

namespace {

// A binary search over [lo, hi) that relies on the entries being in strcmp's order. A text not
// found comes back as the caller's own pointer, so it must live as long as the result is used.
const char* translated(const words_table* l, const char* text)
{
    if (!l)
        return text;
    std::size_t lo = 0, hi = l->count;
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        int c = std::strcmp(l->entries[mid].english, text);
        if (c == 0)
            return l->entries[mid].text;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return text;
}

}  // namespace

const char* tr(const char* text)
{
    return translated(current(), text);
}

const char* tr_in(const char* language, const char* text)
{
    return translated(table_named(language), text);
}
