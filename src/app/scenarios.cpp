// The gallery: scenarios/index.json read by a small reader of our own for
// its one fixed shape (JSON's syntax, checked in full, and then the shape).
#include "app/scenarios.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "app/app.h"
#include "base/text.h"
#include "base/words.h"
#include "console/console.h"

namespace {

// A JSON value; numbers are whole (the index has only ticks).
struct value {
    // KIND_NAME is indexed by this enum, so the two orders must match. NUL comes first and is the
    // default, which is why reading null sets no type.
    enum kind { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT } type = NUL;
    // The line on which the value itself starts. The shape check runs after the text has been read
    // and takes the lines for its messages from here.
    int line = 0;
    // Holds 1 or 0 for a BOOL as well as the value of a NUMBER.
    long long number = 0;
    std::string text;
    // An array's items, or an object's members with their names beside them
    // (a pair of an incomplete type is not allowed in a vector).
    std::vector<value> items;
    std::vector<std::string> names;

    // The result points into items, so it lasts only until items grows. A value that is not an
    // object has no names and gives nullptr.
    const value* get(const char* name) const
    {
        for (size_t i = 0; i < names.size(); i++)
            if (names[i] == name)
                return &items[i];
        return nullptr;
    }
};

// The root is at depth 0, so a value at depth 16 is still read and one at 17 is refused. This
// bounds the recursion of parse().
constexpr int DEPTH_MAX = 16;  // the index nests four deep

// A recursive descent over s: at only moves forward, line follows it, and a method that returns
// false has left its message in error. A failed reader is not resumed.
struct reader {
    // A reference, so the text has to outlive the reader.
    const std::string& s;
    std::size_t at = 0;
    int line = 1;
    std::string error;

    // What an object or an array holds, each read by one(), from its opening
    // bracket (at) to its closing one: separated by commas, perhaps none.
    template <class Read>
    bool members(char close, const char* more, const char* ends, Read one)
    {
        at++;
        space();
        // An empty list is recognised only here, before the first item. After a comma another item
        // is required, so in [1,] the closing bracket reaches parse() as the start of a value and
        // is refused.
        if (at < s.size() && s[at] == close)
            return at++, true;
        for (;;) {
            if (!one())
                return false;
            space();
            if (at < s.size() && s[at] == ',') {
                at++;
                continue;
            }
            if (at < s.size() && s[at] == close)
                return at++, true;
            // With text left, the wrong character stands here and more is the message; at the end
            // of the text it is ends.
            return fail(at < s.size() ? more : ends);
        }
    }

    bool fail(const std::string& what)
    {
        // The first message wins. A bad digit in the second half of a surrogate pair fails in
        // hex4() and again in string(), and the more exact message is the one kept.
        if (error.empty())
            error = text_printf(tr("line %d: %s"), line, what.c_str());
        return false;
    }

    void space()
    {
        // Just the four blanks JSON allows; isspace() would let a form feed through too. Line
        // feeds are counted nowhere else, which is enough because a raw one inside a string is
        // refused.
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) {
            if (s[at] == '\n')
                line++;
            at++;
        }
    }

    bool literal(const char* word)
    {
        std::size_t n = std::strlen(word);
        // Near the end of the text compare() takes the shorter rest, which then differs from the
        // word. Letters straight after the word, as in truex, are left for the caller, which finds
        // no comma, bracket or end there.
        if (s.compare(at, n, word) != 0)
            return fail(tr("not a JSON value"));
        at += n;
        return true;
    }

    // Appends one code point as one to four bytes. For 0x20AC the third branch gives 0xE0|0x2,
    // 0x80|0x02 and 0x80|0x2C, that is E2 82 AC. The caller has already joined or refused
    // surrogates.
    static void utf8(std::string& out, std::uint32_t c)
    {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }

    bool hex4(std::uint32_t* c)
    {
        *c = 0;
        for (int k = 0; k < 4; k++, at++) {
            if (at >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[at])))
                return fail(tr("\\u should be followed by four hexadecimal digits"));
            // Setting bit 0x20 turns a capital into its small letter, so A and a both give 10. The
            // digits 00e9 build up as 0, 0, 14 and 14 * 16 + 9 = 233.
            char d = s[at];
            *c = *c * 16 + std::uint32_t(d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
        }
        return true;
    }

    // Appends the decoded text to out, which callers pass empty, and expects at on the opening
    // quote. On success at is just behind the closing one.
    bool string(std::string& out)
    {
        at++;  // the opening quote
        for (;;) {
            if (at >= s.size())
                return fail(tr("a string without its end"));
            // Unsigned, because where char is signed the bytes of a non-ASCII letter would be
            // negative and be taken for control characters below.
            unsigned char c = static_cast<unsigned char>(s[at]);
            if (c == '"') {
                at++;
                break;
            }
            if (c < 0x20)
                return fail(tr("a control character in a string (a line feed is written \\n)"));
            if (c != '\\') {
                out += char(c);
                at++;
                continue;
            }
            if (++at >= s.size())
                return fail(tr("a string without its end"));
            char e = s[at++];
            const char* plain = std::strchr("\"\\/bfnrt", e);
            // strchr() also finds the terminating zero of its list, so a zero byte after the
            // backslash needs its own test. The message shows a question mark for a character that
            // cannot be printed.
            if (e != 'u' && (!plain || e == 0))
                return fail(
                    text_printf(tr("an unknown escape \\%c"), e >= 0x20 && e < 0x7F ? e : '?'));
            if (e != 'u') {
                out += "\"\\/\b\f\n\r\t"[plain - "\"\\/bfnrt"];
                continue;
            }
            std::uint32_t u;
            if (!hex4(&u))
                return false;
            if (u >= 0xD800 && u < 0xDC00) {
                std::uint32_t low;
                if (s.compare(at, 2, "\\u") != 0 || (at += 2, !hex4(&low)) || low < 0xDC00 ||
                    low >= 0xE000)
                    return fail(tr("half of a \\u surrogate pair"));
                // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            } else if (u >= 0xDC00 && u < 0xE000) {
                return fail(tr("half of a \\u surrogate pair"));
            }
            utf8(out, u);
        }
        // Checked on the finished text, since bytes outside escapes were copied as they came.
        const auto* b = reinterpret_cast<const unsigned char*>(out.data());
        for (std::size_t k = 0; k < out.size();) {
            int n = text_utf8_len(b + k, out.size() - k);
            if (n == 0)
                return fail(tr("a string that is not valid UTF-8"));
            k += std::size_t(n);
        }
        return true;
    }

    // The caller has seen a minus or a digit at at, so the first access is within the text.
    bool number(value& v)
    {
        std::size_t from = at;
        if (s[at] == '-')
            at++;
        std::size_t digits = at;
        while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])))
            at++;
        // Refuses a lone minus, a tenth digit and a leading zero such as 07, while 0 and -0 pass.
        // Nine digits also keep stoll() in range and let a tick be stored as an int unchanged.
        if (at == digits || at - digits > 9 || (s[digits] == '0' && at - digits > 1))
            return fail(tr("a number should be a whole number of at most nine digits"));
        if (at < s.size() && (s[at] == '.' || s[at] == 'e' || s[at] == 'E'))
            return fail(tr("a number should be a whole number"));
        v.type = value::NUMBER;
        v.number = std::stoll(s.substr(from, at - from));
        return true;
    }

    // Fills v, which has to be fresh, and leaves at just behind the value. Blanks after it are the
    // caller's to skip.
    bool parse(value& v, int depth)
    {
        space();
        // Taken after the blanks, so that it is the value's own line and not that of the comma or
        // colon before it.
        v.line = line;
        if (at >= s.size())
            return fail(tr("the file ends before a value"));
        if (depth > DEPTH_MAX)
            return fail(tr("nested too deep"));
        char c = s[at];
        if (c == '{') {
            v.type = value::OBJECT;
            return members(
                '}', tr("a comma or } should be here"), tr("the file ends before }"), [&] {
                    // members() skips blanks before the first member but not after a comma, so it
                    // is done here.
                    space();
                    if (at >= s.size() || s[at] != '"')
                        return fail(tr("a name (a string in double quotes) should be here"));
                    std::string key;
                    if (!string(key))
                        return false;
                    if (v.get(key.c_str()))
                        return fail(text_printf(tr("the name %s comes twice"),
                                                text_quoted(key.c_str()).c_str()));
                    space();
                    if (at >= s.size() || s[at] != ':')
                        return fail(tr("a colon should follow the name"));
                    at++;
                    // names and items grow together: names[i] belongs to items[i], which get() and
                    // only() rely on.
                    v.names.push_back(key);
                    v.items.emplace_back();
                    // The reference to the last item stays good during the call, because the
                    // nested parse() adds to that item's own vectors and not to this one.
                    return parse(v.items.back(), depth + 1);
                });
        }
        if (c == '[') {
            v.type = value::ARRAY;
            return members(']', tr("a comma or ] should be here"), tr("the file ends before ]"),
                           [&] {
                               v.items.emplace_back();
                               return parse(v.items.back(), depth + 1);
                           });
        }
        if (c == '"') {
            v.type = value::STRING;
            return string(v.text);
        }
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c)))
            return number(v);
        if (c == 't' || c == 'f') {
            v.type = value::BOOL;
            v.number = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        if (c == 'n')
            return literal("null");
        return fail(tr("not a JSON value"));
    }
};

// Only marked for translation here; need() passes the chosen one through tr() when it writes a
// message.
const char* const KIND_NAME[] = {tr_mark("null"),     tr_mark("true or false"),
                                 tr_mark("a number"), tr_mark("a string"),
                                 tr_mark("an array"), tr_mark("an object")};

// The shape, checked field by field.
struct shape {
    std::string error;

    bool fail(const value& at, const std::string& what)
    {
        if (error.empty())
            error = text_printf(tr("line %d: %s"), at.line, what.c_str());
        return false;
    }

    // Gives the member if it is there with the right type, otherwise nullptr with the message
    // recorded. A missing member is reported at the line of its object, a wrong type at the line
    // of the member. in is the holder's name for the message.
    const value* need(const value& obj, const char* name, value::kind kind, const std::string& in)
    {
        const value* v = obj.get(name);
        if (!v) {
            fail(obj, text_printf(tr("%s lacks “%s”"), in.c_str(), name));
            return nullptr;
        }
        if (v->type != kind) {
            fail(*v,
                 text_printf(tr("“%s” of %s should be %s"), name, in.c_str(), tr(KIND_NAME[kind])));
            return nullptr;
        }
        return v;
    }

    // Called before need(), so that a misspelt “titel” is reported as unknown and not as a missing
    // “title”.
    bool only(const value& obj, std::initializer_list<const char*> names, const std::string& in)
    {
        for (size_t i = 0; i < obj.names.size(); i++) {
            const std::string& k = obj.names[i];
            const value& v = obj.items[i];
            bool known = false;
            for (const char* n : names)
                known |= k == n;
            if (!known)
                return fail(v, text_printf(tr("%s has an unknown name %s"), in.c_str(),
                                           text_quoted(k.c_str()).c_str()));
        }
        return true;
    }

    // Reads a {"zh": ..., "en": ...} pair; *out is set only when both texts are there and not
    // empty.
    bool words(const value& obj, const char* name, scenario_text* out, const std::string& in)
    {
        const value* t = need(obj, name, value::OBJECT, in);
        std::string of = text_printf(tr("“%s” of %s"), name, in.c_str());
        if (!t || !only(*t, {"zh", "en"}, of))
            return false;
        const value* zh = need(*t, "zh", value::STRING, of);
        const value* en = need(*t, "en", value::STRING, of);
        if (!zh || !en)
            return false;
        if (zh->text.empty() || en->text.empty())
            return fail(*t, text_printf(tr("%s cannot be empty"), of.c_str()));
        *out = {zh->text, en->text};
        return true;
    }

    static bool one_of(const std::string& s, const char* const* list, std::size_t n)
    {
        for (std::size_t k = 0; k < n; k++)
            if (s == list[k])
                return true;
        return false;
    }

    // A name is also a file name and a page's address: letters, digits, '-'.
    static bool plain_name(const std::string& s)
    {
        // With no slash or dot allowed, the name can be put between the folder and .txt and still
        // be a single file name.
        if (s.empty() || s.size() > 40)
            return false;
        for (char c : s)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
                return false;
        return true;
    }

    // Checks one scenario and appends it only when everything in it holds. k counts from 0 and the
    // messages from 1; *out holds the scenarios before it, against which the name is compared.
    bool one(const value& v, int k, std::vector<scenario>* out)
    {
        std::string in = text_printf(tr("scenario %d"), k + 1);
        if (v.type != value::OBJECT)
            return fail(v, text_printf(tr("%s should be an object"), in.c_str()));
        if (!only(v, {"name", "title", "watch", "end", "bookmarks"}, in))
            return false;
        scenario sc;
        const value* name = need(v, "name", value::STRING, in);
        if (!name)
            return false;
        if (!plain_name(name->text))
            return fail(*name, text_printf(tr("the name %s of %s should be 1 to 40 small letters, "
                                              "digits or -"),
                                           text_quoted(name->text.c_str()).c_str(), in.c_str()));
        for (const scenario& other : *out)
            if (other.name == name->text)
                return fail(*name,
                            text_printf(tr("the name %s of %s is taken already"),
                                        text_quoted(name->text.c_str()).c_str(), in.c_str()));
        sc.name = name->text;
        in = text_printf(tr("scenario %d (%s)"), k + 1, sc.name.c_str());
        if (!words(v, "title", &sc.title, in) || !words(v, "watch", &sc.watch, in))
            return false;
        const value* end = need(v, "end", value::STRING, in);
        if (!end)
            return false;
        // The message spells the allowed words out, so a change to the list needs a change there
        // too. The same goes for BOOKMARK_KINDS below.
        if (!one_of(end->text, SCENARIO_ENDS, std::size(SCENARIO_ENDS)))
            return fail(*end, text_printf(tr("“end” of %s is %s: it should be normal, bankrupt or "
                                             "revoked"),
                                          in.c_str(), text_quoted(end->text.c_str()).c_str()));
        sc.end = end->text;
        const value* marks = need(v, "bookmarks", value::ARRAY, in);
        if (!marks)
            return false;
        // An empty array is accepted: a scenario may have no bookmarks.
        for (std::size_t b = 0; b < marks->items.size(); b++) {
            const value& m = marks->items[b];
            std::string at = text_printf(tr("bookmark %d of %s"), int(b + 1), in.c_str());
            if (m.type != value::OBJECT)
                return fail(m, text_printf(tr("%s should be an object"), at.c_str()));
            if (!only(m, {"tick", "what", "zh", "en"}, at))
                return false;
            const value* tick = need(m, "tick", value::NUMBER, at);
            const value* what = need(m, "what", value::STRING, at);
            const value* zh = need(m, "zh", value::STRING, at);
            const value* en = need(m, "en", value::STRING, at);
            if (!tick || !what || !zh || !en)
                return false;
            if (tick->number < 0)
                return fail(*tick, text_printf(tr("“tick” of %s should be 0 or more"), at.c_str()));
            if (!one_of(what->text, BOOKMARK_KINDS, std::size(BOOKMARK_KINDS)))
                return fail(*what,
                            text_printf(tr("“what” of %s is %s: it should be hire, fine, "
                                           "delivery or end"),
                                        at.c_str(), text_quoted(what->text.c_str()).c_str()));
            if (zh->text.empty() || en->text.empty())
                return fail(m, text_printf(tr("“zh” and “en” of %s cannot be empty"), at.c_str()));
            sc.bookmarks.push_back({int(tick->number), what->text, {zh->text, en->text}});
        }
        out->push_back(std::move(sc));
        return true;
    }
};

}  // namespace

// *out is filled only on success and is empty after any failure; *error is written only on
// failure. Syntax is read in full first, then the shape is checked on the finished tree.
bool scenarios_parse(const std::string& text, const std::string& file, std::vector<scenario>* out,
                     std::string* error)
{
    out->clear();
    reader r{text, 0, 1, {}};
    value root;
    bool ok = r.parse(root, 0);
    if (ok) {
        // parse() stops behind the root value, so only blanks may follow it.
        r.space();
        if (r.at < text.size())
            ok = r.fail(tr("something more after the value"));
    }
    if (!ok) {
        *error = file + " " + r.error;
        return false;
    }
    shape sh;
    const value* list = nullptr;
    // Each step runs only if the one before it held. list stays nullptr unless “scenarios” is an
    // array, and an empty array leaves the loop below nothing to do.
    if (root.type != value::OBJECT)
        sh.fail(root, tr("the whole file should be an object: {\"scenarios\": [...]}"));
    else if (sh.only(root, {"scenarios"}, tr("the file")) &&
             (list = sh.need(root, "scenarios", value::ARRAY, tr("the file"))) &&
             list->items.empty())
        sh.fail(*list, tr("“scenarios” holds no scenario"));
    if (list)
        for (std::size_t k = 0; k < list->items.size() && sh.error.empty(); k++)
            sh.one(list->items[k], int(k), out);
    if (!sh.error.empty()) {
        *error = file + " " + sh.error;
        // Drops the scenarios accepted before the faulty one, so no caller sees half a gallery.
        out->clear();
        return false;
    }
    return true;
}

namespace {

std::string gallery_folder()
{
    return app_data_folder() + "/scenarios";
}

// The gallery's index, read and checked; false after a message.
bool load(std::vector<scenario>* list, std::string* index_name)
{
    // The shown name is set before the file is opened, because the messages below and the caller's
    // own use it.
    std::string path = gallery_folder() + "/index.json";
    *index_name = text_shown(path.c_str());
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        con_err(text_printf(tr("cannot read the gallery's index %s: %s"), index_name->c_str(),
                            con_reason(errno))
                    .c_str());
        return false;
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        con_err(
            text_printf(tr("cannot read the gallery's index %s to its end"), index_name->c_str())
                .c_str());
        return false;
    }
    std::string error;
    if (!scenarios_parse(text, *index_name, list, &error)) {
        con_err(text_printf(tr("the gallery's index breaks a rule: %s"), error.c_str()).c_str());
        return false;
    }
    return true;
}

}  // namespace

// Prints a line per scenario: the name, a tab, then both titles. The whole index is checked first,
// so a broken one prints no part of the list.
int app_list_scenarios()
{
    std::vector<scenario> list;
    std::string index;
    if (!load(&list, &index))
        return EXIT_FAILED;
    std::string text;
    for (const scenario& s : list)
        text += s.name + "\t" + s.title.zh + " / " + s.title.en + "\n";
    con_out(text.c_str());
    con_flush();
    return 0;
}

// Sets *path only when the name is found in the index; whether the order file itself can be opened
// is not looked at here.
bool app_scenario_file(const char* name, std::string* path)
{
    std::vector<scenario> list;
    std::string index;
    if (!load(&list, &index))
        return false;
    std::string names;
    for (const scenario& s : list) {
        if (s.name == name) {
            *path = gallery_folder() + "/" + s.name + ".txt";
            return true;
        }
        // Collected on the way for the message below, which is reached only after the whole list
        // has been passed without a match.
        names += (names.empty() ? "" : tr(", ")) + s.name;
    }
    con_err(text_printf(tr("the gallery has no scenario %s (%s); it has %s, which --scenarios "
                           "lists"),
                        text_quoted(name).c_str(), index.c_str(), names.c_str())
                .c_str());
    return false;
}
