// Turns the translations in po/*.po (GNU gettext's format) into a table that
// is compiled into the programs, so that neither the page nor a test needs an
// installed catalogue. The build runs it; a .po file whose text would break a
// message (a printf conversion or an @MARK@ of the English lost or added, a
// text given twice) stops the build with its file and line.
//
//     po_table OUT.cpp PO...               writes the table
//     po_table --check PO... -- SOURCE...  says which English texts of the
//         sources (tr("...") and tr_mark("...")) a .po file lacks, and which
//         of its texts no source has any more
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct entry {
    std::string id, text;
    int line = 0;
    bool fuzzy = false;
};

struct catalogue {
    std::string file, language;  // po/zh.po -> "zh"
    std::vector<entry> entries;  // translated and not fuzzy, the header left out
};

int failures = 0;

void fail(const std::string& where, const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
    failures++;
}

std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        fail(path, "cannot be read");
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The C string literal that starts at s[at] (a '"'), unescaped; at moves past it.
bool literal(const std::string& s, std::size_t& at, std::string& out, std::string& error)
{
    at++;
    while (at < s.size() && s[at] != '"') {
        char c = s[at++];
        if (c == '\n') {
            error = "a line ends inside a string";
            return false;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (at >= s.size())
            break;
        char e = s[at++];
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case '"':
            case '\\':
            case '\'':
                out += e;
                break;
            default:
                error = std::string("an escape the table does not take: \\") + e;
                return false;
        }
    }
    if (at >= s.size()) {
        error = "a string that does not end";
        return false;
    }
    at++;
    return true;
}

std::string language_of(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return base.substr(0, base.rfind(".po"));
}

catalogue read_po(const std::string& path)
{
    catalogue c{path, language_of(path), {}};
    std::string text = slurp(path);
    entry e;
    std::string* into = nullptr;  // the field that continuation lines go on
    bool flags_fuzzy = false;
    auto finish = [&] {
        if (into && !e.id.empty() && !e.text.empty() && !e.fuzzy)
            c.entries.push_back(e);
        e = entry{};
        into = nullptr;
    };
    int line = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string l = text.substr(at, end - at);
        at = end + 1;
        line++;
        std::string where = path + ":" + std::to_string(line);
        if (l.empty()) {
            continue;
        } else if (l.rfind("#,", 0) == 0) {
            flags_fuzzy = l.find("fuzzy") != std::string::npos;
        } else if (l[0] == '#') {
        } else if (l.rfind("msgid ", 0) == 0 || l.rfind("msgstr ", 0) == 0 || l[0] == '"') {
            bool id = l.rfind("msgid ", 0) == 0;
            if (id) {
                finish();
                e.line = line;
                e.fuzzy = flags_fuzzy;
                flags_fuzzy = false;
                into = &e.id;
            } else if (l[0] != '"') {
                if (into != &e.id) {
                    fail(where, "msgstr without its msgid");
                    continue;
                }
                into = &e.text;
            } else if (!into) {
                fail(where, "a string that belongs to no msgid or msgstr");
                continue;
            }
            std::size_t q = l.find('"');
            std::string error;
            if (q == std::string::npos || !literal(l, q, *into, error) ||
                l.find_first_not_of(" \t", q) != std::string::npos)
                fail(where, error.empty() ? "not one string" : error);
        } else {
            fail(where,
                 "not a line of a .po file this table takes (msgctxt and plurals are not "
                 "used): " +
                     l);
        }
    }
    finish();
    return c;
}

// A text's printf conversions by argument ("%2$s" is argument 2), and its
// @MARK@s: a translation must keep both.
std::string shape(const std::string& s)
{
    std::map<int, std::string> args;
    std::multiset<std::string> marks;
    int next = 1;
    for (std::size_t i = 0; i < s.size(); i++) {
        if (s[i] == '@') {
            std::size_t j = s.find('@', i + 1);
            if (j != std::string::npos && j > i + 1 &&
                s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_", i + 1) == j) {
                marks.insert(s.substr(i, j - i + 1));
                i = j;
            }
            continue;
        }
        if (s[i] != '%')
            continue;
        std::size_t j = i + 1;
        if (j < s.size() && s[j] == '%') {
            i = j;
            continue;
        }
        int arg = next++;
        std::size_t digits = s.find_first_not_of("0123456789", j);
        if (digits != std::string::npos && digits > j && s[digits] == '$') {
            arg = std::stoi(s.substr(j, digits - j));
            j = digits + 1;
        }
        std::size_t conv = s.find_first_of("diouxXeEfgGcsp", j);
        if (conv == std::string::npos)
            return "a % with no conversion";
        args[arg] = s.substr(j, conv - j + 1);
        i = conv;
    }
    std::string out;
    for (const auto& [n, c] : args)
        out += std::to_string(n) + ":%" + c + " ";
    for (const std::string& m : marks)
        out += m + " ";
    return out;
}

void check_entries(const catalogue& c)
{
    std::set<std::string> seen;
    for (const entry& e : c.entries) {
        std::string where = c.file + ":" + std::to_string(e.line);
        if (!seen.insert(e.id).second)
            fail(where, "the English text is given twice: " + e.id);
        std::string want = shape(e.id), got = shape(e.text);
        if (got != want)
            fail(where, "the translation's conversions and marks (" + got +
                            ") are not the English text's (" + want + ")");
    }
}

std::string c_literal(const std::string& s)
{
    std::string q = "\"";
    for (char c : s) {
        auto ch = static_cast<unsigned char>(c);
        if (ch == '"' || ch == '\\') {
            q += '\\';
            q += c;
        } else if (ch == '\n') {
            q += "\\n\"\n    \"";
        } else if (ch < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\%03o", ch);
            q += b;
        } else {
            q += c;
        }
    }
    return q + '"';
}

int write_table(const std::string& out, const std::vector<catalogue>& cats)
{
    std::string s =
        "// Written by tools/po_table.cpp from po/*.po: do not edit.\n"
        "#include \"base/words_table.h\"\n\nnamespace {\n\n";
    std::string langs;
    for (const catalogue& c : cats) {
        std::vector<entry> sorted = c.entries;
        std::sort(sorted.begin(), sorted.end(),
                  [](const entry& a, const entry& b) { return a.id < b.id; });
        std::string name = "WORDS_";
        for (char ch : c.language)
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        s += "constexpr words_entry " + name + "[] = {\n";
        for (const entry& e : sorted)
            s += "  {" + c_literal(e.id) + ",\n   " + c_literal(e.text) + "},\n";
        if (sorted.empty())
            s += "  {\"\", \"\"},\n";
        s += "};\n\n";
        langs += "    {" + c_literal(c.language) + ", " + name + ", " +
                 std::to_string(sorted.size()) + "},\n";
    }
    s += "}  // namespace\n\nconst words_table WORDS_TABLES[] = {\n" + langs +
         "    {nullptr, nullptr, 0},\n};\n";
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (!f || std::fwrite(s.data(), 1, s.size(), f) != s.size() || std::fclose(f) != 0) {
        std::perror(out.c_str());
        return 1;
    }
    return 0;
}

bool word_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The English texts of a source: each tr(...) or tr_mark(...) whose argument
// is string literals alone (adjacent ones joined, as the compiler joins them).
void english_of(const std::string& path, std::map<std::string, std::string>& found)
{
    std::string s = slurp(path);
    for (const char* call : {"tr(", "tr_mark("}) {
        std::size_t n = std::strlen(call);
        for (std::size_t at = s.find(call); at != std::string::npos; at = s.find(call, at + 1)) {
            if (at > 0 && (word_char(s[at - 1]) || s[at - 1] == '.' || s[at - 1] == '>'))
                continue;
            std::size_t i = at + n;
            std::string id;
            bool any = false;
            for (;;) {
                i = s.find_first_not_of(" \t\n", i);
                if (i == std::string::npos || s[i] != '"')
                    break;
                std::string error;
                if (!literal(s, i, id, error)) {
                    fail(path, error);
                    break;
                }
                any = true;
            }
            if (any && i != std::string::npos && s[i] == ')') {
                int line = int(std::count(s.begin(), s.begin() + std::ptrdiff_t(at), '\n')) + 1;
                found.emplace(id, path + ":" + std::to_string(line));
            }
        }
    }
}

int check(const std::vector<catalogue>& cats, const std::vector<std::string>& sources)
{
    std::map<std::string, std::string> english;
    for (const std::string& src : sources)
        english_of(src, english);
    for (const catalogue& c : cats) {
        std::set<std::string> have;
        for (const entry& e : c.entries) {
            have.insert(e.id);
            if (!english.count(e.id))
                fail(c.file + ":" + std::to_string(e.line),
                     "no source has this English text any more: " + c_literal(e.id));
        }
        for (const auto& [id, where] : english)
            if (!have.count(id))
                fail(where, c.file + " has no translation of " + c_literal(id));
    }
    std::printf("%zu English texts in the sources, %zu catalogues\n", english.size(), cats.size());
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    bool checking = !args.empty() && args[0] == "--check";
    if (checking)
        args.erase(args.begin());
    if (args.size() < 2) {
        std::fprintf(stderr,
                     "usage: po_table OUT.cpp PO...\n"
                     "       po_table --check PO... -- SOURCE...\n");
        return 2;
    }
    std::vector<catalogue> cats;
    std::vector<std::string> sources;
    std::string out = checking ? "" : args[0];
    bool after = false;
    for (std::size_t i = checking ? 0 : 1; i < args.size(); i++) {
        if (checking && args[i] == "--")
            after = true;
        else if (after)
            sources.push_back(args[i]);
        else
            cats.push_back(read_po(args[i]));
    }
    for (const catalogue& c : cats)
        check_entries(c);
    if (checking)
        return check(cats, sources);
    if (failures)
        return 1;
    return write_table(out, cats);
}
