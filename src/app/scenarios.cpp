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
#include "console/console.h"

namespace {

// A JSON value; numbers are whole (the index has only ticks).
struct value {
    enum kind { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT } type = NUL;
    int line = 0;
    long long number = 0;
    std::string text;
    std::vector<value> items;
    std::vector<std::pair<std::string, value>> fields;

    const value* get(const char* name) const
    {
        for (const auto& [k, v] : fields)
            if (k == name)
                return &v;
        return nullptr;
    }
};

constexpr int DEPTH_MAX = 16;  // the index nests four deep

struct reader {
    const std::string& s;
    std::size_t at = 0;
    int line = 1;
    std::string error;

    bool fail(const std::string& what)
    {
        if (error.empty())
            error = "第 " + std::to_string(line) + " 行：" + what;
        return false;
    }

    void space()
    {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) {
            if (s[at] == '\n')
                line++;
            at++;
        }
    }

    bool literal(const char* word)
    {
        std::size_t n = std::strlen(word);
        if (s.compare(at, n, word) != 0)
            return fail("不是 JSON 的值");
        at += n;
        return true;
    }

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
                return fail("\\u 后面应有四个十六进制数字");
            char d = s[at];
            *c = *c * 16 + std::uint32_t(d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
        }
        return true;
    }

    bool string(std::string& out)
    {
        at++;  // the opening quote
        for (;;) {
            if (at >= s.size())
                return fail("字符串没有结束");
            unsigned char c = static_cast<unsigned char>(s[at]);
            if (c == '"') {
                at++;
                break;
            }
            if (c < 0x20)
                return fail("字符串里有控制字符（换行要写成 \\n）");
            if (c != '\\') {
                out += char(c);
                at++;
                continue;
            }
            if (++at >= s.size())
                return fail("字符串没有结束");
            char e = s[at++];
            const char* plain = std::strchr("\"\\/bfnrt", e);
            if (e != 'u' && (!plain || e == 0))
                return fail(std::string("未知的转义 \\") + (e >= 0x20 && e < 0x7F ? e : '?'));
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
                    return fail("\\u 代理对不完整");
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            } else if (u >= 0xDC00 && u < 0xE000) {
                return fail("\\u 代理对不完整");
            }
            utf8(out, u);
        }
        const auto* b = reinterpret_cast<const unsigned char*>(out.data());
        for (std::size_t k = 0; k < out.size();) {
            int n = text_utf8_len(b + k, out.size() - k);
            if (n == 0)
                return fail("字符串不是有效的 UTF-8");
            k += std::size_t(n);
        }
        return true;
    }

    bool number(value& v)
    {
        std::size_t from = at;
        if (s[at] == '-')
            at++;
        std::size_t digits = at;
        while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])))
            at++;
        if (at == digits || at - digits > 9 || (s[digits] == '0' && at - digits > 1))
            return fail("数应为不超过九位的整数");
        if (at < s.size() && (s[at] == '.' || s[at] == 'e' || s[at] == 'E'))
            return fail("数应为整数");
        v.type = value::NUMBER;
        v.number = std::stoll(s.substr(from, at - from));
        return true;
    }

    bool parse(value& v, int depth)
    {
        space();
        v.line = line;
        if (at >= s.size())
            return fail("文件在值之前结束");
        if (depth > DEPTH_MAX)
            return fail("嵌套太深");
        char c = s[at];
        if (c == '{') {
            v.type = value::OBJECT;
            at++;
            space();
            if (at < s.size() && s[at] == '}')
                return at++, true;
            for (;;) {
                space();
                if (at >= s.size() || s[at] != '"')
                    return fail("这里应是一个名字（带双引号的字符串）");
                std::string key;
                if (!string(key))
                    return false;
                if (v.get(key.c_str()))
                    return fail("名字 “" + text_shown(key.c_str()) + "” 出现了两次");
                space();
                if (at >= s.size() || s[at] != ':')
                    return fail("名字后面应是冒号");
                at++;
                v.fields.emplace_back(key, value{});
                if (!parse(v.fields.back().second, depth + 1))
                    return false;
                space();
                if (at < s.size() && s[at] == ',') {
                    at++;
                    continue;
                }
                if (at < s.size() && s[at] == '}')
                    return at++, true;
                return fail(at < s.size() ? "这里应是逗号或 }" : "文件在 } 之前结束");
            }
        }
        if (c == '[') {
            v.type = value::ARRAY;
            at++;
            space();
            if (at < s.size() && s[at] == ']')
                return at++, true;
            for (;;) {
                v.items.emplace_back();
                if (!parse(v.items.back(), depth + 1))
                    return false;
                space();
                if (at < s.size() && s[at] == ',') {
                    at++;
                    continue;
                }
                if (at < s.size() && s[at] == ']')
                    return at++, true;
                return fail(at < s.size() ? "这里应是逗号或 ]" : "文件在 ] 之前结束");
            }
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
        return fail("不是 JSON 的值");
    }
};

const char* const KIND_NAME[] = {"null", "true 或 false", "数", "字符串", "数组", "对象"};

// The shape, checked field by field.
struct shape {
    std::string error;

    bool fail(const value& at, const std::string& what)
    {
        if (error.empty())
            error = "第 " + std::to_string(at.line) + " 行：" + what;
        return false;
    }

    const value* need(const value& obj, const char* name, value::kind kind, const std::string& in)
    {
        const value* v = obj.get(name);
        if (!v) {
            fail(obj, in + "缺少 “" + name + "”");
            return nullptr;
        }
        if (v->type != kind) {
            fail(*v, in + "的 “" + name + "” 应是" + KIND_NAME[kind]);
            return nullptr;
        }
        return v;
    }

    bool only(const value& obj, std::initializer_list<const char*> names, const std::string& in)
    {
        for (const auto& [k, v] : obj.fields) {
            bool known = false;
            for (const char* n : names)
                known |= k == n;
            if (!known)
                return fail(v, in + "有未知的名字 “" + text_shown(k.c_str()) + "”");
        }
        return true;
    }

    bool words(const value& obj, const char* name, scenario_text* out, const std::string& in)
    {
        const value* t = need(obj, name, value::OBJECT, in);
        if (!t || !only(*t, {"zh", "en"}, in + "的 “" + name + "”"))
            return false;
        const value* zh = need(*t, "zh", value::STRING, in + "的 “" + std::string(name) + "”");
        const value* en = need(*t, "en", value::STRING, in + "的 “" + std::string(name) + "”");
        if (!zh || !en)
            return false;
        if (zh->text.empty() || en->text.empty())
            return fail(*t, in + "的 “" + name + "” 不能是空的");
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
        if (s.empty() || s.size() > 40)
            return false;
        for (char c : s)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
                return false;
        return true;
    }

    bool one(const value& v, int k, std::vector<scenario>* out)
    {
        std::string in = "第 " + std::to_string(k + 1) + " 个场景";
        if (v.type != value::OBJECT)
            return fail(v, in + "应是对象");
        if (!only(v, {"name", "title", "watch", "end", "bookmarks"}, in))
            return false;
        scenario sc;
        const value* name = need(v, "name", value::STRING, in);
        if (!name)
            return false;
        if (!plain_name(name->text))
            return fail(*name, in + "的名字 “" + text_shown(name->text.c_str()) +
                                   "” 应为 1 到 40 个小写字母、数字或 -");
        for (const scenario& other : *out)
            if (other.name == name->text)
                return fail(*name, in + "的名字 “" + name->text + "” 已经用过了");
        sc.name = name->text;
        in += "（" + sc.name + "）";
        if (!words(v, "title", &sc.title, in) || !words(v, "watch", &sc.watch, in))
            return false;
        const value* end = need(v, "end", value::STRING, in);
        if (!end)
            return false;
        if (!one_of(end->text, SCENARIO_ENDS, std::size(SCENARIO_ENDS)))
            return fail(*end, in + "的 “end” 是 “" + text_shown(end->text.c_str()) +
                                  "”，应为 normal、bankrupt 或 revoked");
        sc.end = end->text;
        const value* marks = need(v, "bookmarks", value::ARRAY, in);
        if (!marks)
            return false;
        for (std::size_t b = 0; b < marks->items.size(); b++) {
            const value& m = marks->items[b];
            std::string at = in + "的第 " + std::to_string(b + 1) + " 个书签";
            if (m.type != value::OBJECT)
                return fail(m, at + "应是对象");
            if (!only(m, {"tick", "what", "zh", "en"}, at))
                return false;
            const value* tick = need(m, "tick", value::NUMBER, at);
            const value* what = need(m, "what", value::STRING, at);
            const value* zh = need(m, "zh", value::STRING, at);
            const value* en = need(m, "en", value::STRING, at);
            if (!tick || !what || !zh || !en)
                return false;
            if (tick->number < 0)
                return fail(*tick, at + "的 “tick” 应不小于 0");
            if (!one_of(what->text, BOOKMARK_KINDS, std::size(BOOKMARK_KINDS)))
                return fail(*what, at + "的 “what” 是 “" + text_shown(what->text.c_str()) +
                                       "”，应为 hire、fine、delivery 或 end");
            if (zh->text.empty() || en->text.empty())
                return fail(m, at + "的 “zh” 和 “en” 不能是空的");
            sc.bookmarks.push_back({int(tick->number), what->text, {zh->text, en->text}});
        }
        out->push_back(std::move(sc));
        return true;
    }
};

}  // namespace

bool scenarios_parse(const std::string& text, const std::string& file, std::vector<scenario>* out,
                     std::string* error)
{
    out->clear();
    reader r{text, 0, 1, {}};
    value root;
    bool ok = r.parse(root, 0);
    if (ok) {
        r.space();
        if (r.at < text.size())
            ok = r.fail("值之后还有别的内容");
    }
    if (!ok) {
        *error = file + " " + r.error;
        return false;
    }
    shape sh;
    const value* list = nullptr;
    if (root.type != value::OBJECT)
        sh.fail(root, "整个文件应是一个对象：{\"scenarios\": [...]}");
    else if (sh.only(root, {"scenarios"}, "文件") &&
             (list = sh.need(root, "scenarios", value::ARRAY, "文件")) && list->items.empty())
        sh.fail(*list, "“scenarios” 里没有场景");
    if (list)
        for (std::size_t k = 0; k < list->items.size() && sh.error.empty(); k++)
            sh.one(list->items[k], int(k), out);
    if (!sh.error.empty()) {
        *error = file + " " + sh.error;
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
    std::string path = gallery_folder() + "/index.json";
    *index_name = text_shown(path.c_str());
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        con_err(("无法读取场景画廊的索引 " + *index_name + "：" + con_reason(errno)).c_str());
        return false;
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        con_err(("读取场景画廊的索引 " + *index_name + " 时出错").c_str());
        return false;
    }
    std::string error;
    if (!scenarios_parse(text, *index_name, list, &error)) {
        con_err(("场景画廊的索引不合规则：" + error).c_str());
        return false;
    }
    return true;
}

}  // namespace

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
        names += (names.empty() ? "" : "、") + s.name;
    }
    con_err(("画廊里没有场景 " + std::string("“") + text_shown(name) + "”（" + index + "）；有：" +
             names + "。--scenarios 列出它们")
                .c_str());
    return false;
}
