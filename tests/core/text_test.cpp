// Names and tokens shown safely, and the reasons of failed calls.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/text.h"
#include "base/words.h"

namespace {

// Cases sit on both sides of a limit where they can: U+009F is escaped and U+00A1 is kept, U+D7FF
// is kept and U+D800 escaped, U+10FFFF kept and the next value escaped. An escape is written per
// byte, not per character, so a malformed sequence shows exactly the bytes it had. The backslash
// is escaped too; otherwise a name that spells out \x41 would look the same as an escaped byte.
TEST(Text, EscapesWhatATerminalWouldObey)
{
    // Some literals are split in two because a hex escape in C++ takes every hex digit that
    // follows: "\x9b2J" in one piece would read the 2 as part of the escape.
    struct Case {
        const char* what;
        // Strings rather than char pointers, so that the input with a byte 0 inside keeps its full
        // length of 3.
        std::string in, out;
    } cases[] = {
        {"plain text", "sales.txt 订单", "sales.txt 订单"},
        {"C0 controls and DEL", "a\x1b]0;x\a\n\t\x7f", "a\\x1B]0;x\\x07\\x0A\\x09\\x7F"},
        {"C1: CSI and NEL",
         "\xc2\x9b"
         "2J\xc2\x85",
         "\\xC2\\x9B2J\\xC2\\x85"},
        {"the last C1 control", "\xc2\x9f", "\\xC2\\x9F"},
        {"a no-break space",
         "2\xc2\xa0"
         "4",
         "2\\xC2\\xA0"
         "4"},
        {"just past the no-break space", "\xc2\xa1", "\xc2\xa1"},
        {"other spaces", "\xe2\x80\x80\xe2\x80\x8a\xe3\x80\x80",
         "\\xE2\\x80\\x80\\xE2\\x80\\x8A\\xE3\\x80\\x80"},
        {"zero-width and directional marks", "\xe2\x80\x8b\xe2\x80\x8e\xe2\x80\x8f",
         "\\xE2\\x80\\x8B\\xE2\\x80\\x8E\\xE2\\x80\\x8F"},
        {"line and paragraph separators", "\xe2\x80\xa8\xe2\x80\xa9",
         "\\xE2\\x80\\xA8\\xE2\\x80\\xA9"},
        {"a byte-order mark",
         "\xef\xbb\xbf"
         "1",
         "\\xEF\\xBB\\xBF"
         "1"},
        {"the soft hyphen and the word joiner", "\xc2\xad\xe2\x81\xa0",
         "\\xC2\\xAD\\xE2\\x81\\xA0"},
        {"the backslash", "a\\x41", "a\\x5Cx41"},
        {"beside what is hidden", "\xe2\x80\x90\xe2\x80\xa7\xe2\x81\xa5\xe2\x81\xb0\xef\xbb\xbc",
         "\xe2\x80\x90\xe2\x80\xa7\xe2\x81\xa5\xe2\x81\xb0\xef\xbb\xbc"},
        {"bidi overrides",
         "\xe2\x80\xae"
         "txt\xe2\x80\xaa",
         "\\xE2\\x80\\xAEtxt\\xE2\\x80\\xAA"},
        {"bidi isolates", "\xe2\x81\xa6\xe2\x81\xa9", "\\xE2\\x81\\xA6\\xE2\\x81\\xA9"},
        {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"the last before the surrogates", "\xed\x9f\xbf", "\xed\x9f\xbf"},
        {"overlong forms", "\xc0\xaf\xc1\xbf\xe0\x80\xaf\xf0\x80\x80\xaf",
         "\\xC0\\xAF\\xC1\\xBF\\xE0\\x80\\xAF\\xF0\\x80\\x80\\xAF"},
        {"the shortest of each length", "\xc2\x80x\xe0\xa0\x80\xf0\x90\x80\x80",
         "\\xC2\\x80x\xe0\xa0\x80\xf0\x90\x80\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80\xf5\x80", "\\xF4\\x90\\x80\\x80\\xF5\\x80"},
        {"U+10FFFF", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        {"cut short", "ab\xe4\xb8", "ab\\xE4\\xB8"},
        {"a bad third byte",
         "\xe4\xb8"
         "A",
         "\\xE4\\xB8"
         "A"},
        {"a bad fourth byte",
         "\xf0\x9f\x98"
         "A",
         "\\xF0\\x9F\\x98"
         "A"},
        {"a lead before text",
         "\xe4"
         "A\xe4\xb8\xad",
         "\\xE4A\xe4\xb8\xad"},
        {"lone continuation bytes", "\x80\xbf", "\\x80\\xBF"},
        {"a byte 0", std::string("a\0b", 3), "a\\x00b"},
    };
    for (const Case& c : cases) {
        char out[256];
        // The result counts input bytes taken, not output bytes written, so equality with the
        // input's size means nothing was left over for lack of room.
        EXPECT_EQ(text_escape(c.in.data(), c.in.size(), out, sizeof out), c.in.size()) << c.what;
        EXPECT_EQ(std::string(out), c.out) << c.what;
    }
    EXPECT_EQ(text_shown("evil\x1b[2J\nfake"), "evil\\x1B[2J\\x0Afake");
}

TEST(Text, StopsBeforeWhatDoesNotFitWhole)
{
    // room for "ab" and one escape (4 bytes) but not the second, nor half a character
    const std::string in = "ab\x1b\x1b";
    char out[8];
    // "ab" and one escape take 6 bytes, 7 with the terminator; a second escape would need 11. The
    // 3 is a, b and the first ESC, which tells a caller where to go on.
    EXPECT_EQ(text_escape(in.data(), in.size(), out, sizeof out), 3u);
    EXPECT_STREQ(out, "ab\\x1B");
    const std::string han = "a\xe4\xb8\xad";
    char small[4];
    // The a, the three bytes of the character and the terminator need 5 bytes, one more than there
    // is.
    EXPECT_EQ(text_escape(han.data(), han.size(), small, sizeof small), 1u);
    EXPECT_STREQ(small, "a");
}

// A name keeps its beginning and its end, each at most half of the room,
// cut only at a character's or an escape's edge.
TEST(Text, ALongNameLosesItsMiddle)
{
    const std::string e_acute = "\xc3\xa9";
    std::string two_byte;
    for (int i = 0; i < 141; i++)
        two_byte += e_acute;
    // Fifty of these are exactly the 100 bytes the tail may keep. The head shares its half with a
    // three-byte character, so substr(4) drops two of them and leaves 48.
    std::string fifty;
    for (int i = 0; i < 50; i++)
        fifty += e_acute;
    const struct {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"as long as the room", std::string(TEXT_SHOWN_MAX, 'n'), std::string(TEXT_SHOWN_MAX, 'n')},
        {"one byte longer", std::string(TEXT_SHOWN_MAX + 1, 'n'),
         std::string(100, 'n') + "…" + std::string(100, 'n')},
        // 中 and 48 é are 99 bytes: a 49th would pass the half
        {"two-byte characters", "\xe4\xb8\xad" + two_byte,
         "\xe4\xb8\xad" + fifty.substr(4) + "…" + fifty},
        {"escapes", std::string(1000, '\x1b'),
         [] {
             std::string quarter;
             // The halves are measured in bytes as shown, not as given: each ESC grows to 4 bytes,
             // so 25 of them fill 100.
             for (int i = 0; i < 25; i++)
                 quarter += "\\x1B";
             return quarter + "…" + quarter;
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_shown(c.in.c_str()), c.out) << c.what;
}

// A library's reason is shown escaped and whole, and an empty one as nothing.
TEST(Text, AReasonFromElsewhereIsEscapedWhole)
{
    // The 300 letters are more than text_shown would keep, so a cut in the middle would show here.
    std::string long_reason = "evil\x1b]0;x\a " + std::string(300, 'r');
    EXPECT_EQ(text_escaped(long_reason.c_str()), "evil\\x1B]0;x\\x07 " + std::string(300, 'r'));
    EXPECT_EQ(text_escaped(""), "");
}

TEST(Text, AnEmptyNameIsNamedAsEmpty)
{
    // The language is global and outlasts a test, so a test that depends on it sets it first.
    words_use("zh");
    EXPECT_EQ(text_shown(""), "（空的名字）");
    words_use("");
    EXPECT_EQ(text_shown(""), "(empty name)");
}

TEST(Text, MessagesOfAnyLength)
{
    std::string name(5000, 'n');
    std::string line = text_printf("%s: %s", name.c_str(), "no space left on the device");
    // The 2 is the colon and space, the 27 the reason's length.
    EXPECT_EQ(line.size(), 5000u + 2 + 27);
    // Numbered arguments are a POSIX addition to printf; they let a translated format put its
    // words in another order.
    EXPECT_EQ(text_printf("%2$s %1$s", "b", "a"), "a b");
}

TEST(Text, EveryReasonIsInWordsOfOurs)
{
    words_use("");
    EXPECT_STREQ(text_reason(ENOSPC), "no space left on the device");
    EXPECT_STREQ(text_reason(4000), "system error (error number 4000)");
    words_use("zh");
    EXPECT_STREQ(text_reason(EINVAL), "不接受这个操作或参数");
    EXPECT_STREQ(text_reason(ENOENT), "不存在");
    // Linux's named errors end at 133, so the range also covers a few numbers without a name.
    for (int err = 1; err < 140; err++) {
        std::string r = text_reason(err);
        EXPECT_FALSE(r.empty()) << err;
        // A text missing from the table comes back in English, so a single ASCII letter gives away
        // an untranslated reason. The bytes of a Chinese character in UTF-8 are all outside ASCII
        // and cannot match by chance.
        for (char c : r)
            EXPECT_FALSE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) << err << ": " << r;
    }
    EXPECT_NE(std::string(text_reason(4000)).find("4000"), std::string::npos);
}

}  // namespace
