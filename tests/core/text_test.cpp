// Names and tokens shown safely, and the reasons of failed calls.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/text.h"

namespace {

// The return value counts the input bytes taken, not the characters written, so a fully escaped
// input must still return its own size.
TEST(Text, EscapesWhatATerminalWouldObey)
{
    // Some literals are split after a hex escape because the escape takes every hex digit that
    // follows: "\x9b2J" in one piece would read 9b2 as a single value.
    struct Case {
        const char* what;
        // Strings with a length, so that the byte 0 case keeps all 3 of its bytes.
        std::string in, out;
    } cases[] = {
        {"plain text", "sales.txt 订单", "sales.txt 订单"},
        {"C0 controls and DEL", "a\x1b]0;x\a\n\t\x7f", "a\\x1B]0;x\\x07\\x0A\\x09\\x7F"},
        {"C1: CSI and NEL",
         "\xc2\x9b"
         "2J\xc2\x85",
         "\\xC2\\x9B2J\\xC2\\x85"},
        {"just past C1", "\xc2\xa0", "\xc2\xa0"},
        {"bidi overrides",
         "\xe2\x80\xae"
         "txt\xe2\x80\xaa",
         "\\xE2\\x80\\xAEtxt\\xE2\\x80\\xAA"},
        {"bidi isolates", "\xe2\x81\xa6\xe2\x81\xa9", "\\xE2\\x81\\xA6\\xE2\\x81\\xA9"},
        {"beside the bidi controls", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
         "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
        {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"the last before the surrogates", "\xed\x9f\xbf", "\xed\x9f\xbf"},
        {"overlong forms", "\xc0\xaf\xc1\xbf\xe0\x80\xaf\xf0\x80\x80\xaf",
         "\\xC0\\xAF\\xC1\\xBF\\xE0\\x80\\xAF\\xF0\\x80\\x80\\xAF"},
        {"the shortest of each length", "\xc2\x80x\xe0\xa0\x80\xf0\x90\x80\x80",
         "\\xC2\\x80x\xe0\xa0\x80\xf0\x90\x80\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80\xf5\x80", "\\xF4\\x90\\x80\\x80\\xF5\\x80"},
        {"U+10FFFF", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        {"cut short", "ab\xe4\xb8", "ab\\xE4\\xB8"},
        {"a lead before text",
         "\xe4"
         "A\xe4\xb8\xad",
         "\\xE4A\xe4\xb8\xad"},
        {"lone continuation bytes", "\x80\xbf", "\\x80\\xBF"},
        {"a byte 0", std::string("a\0b", 3), "a\\x00b"},
    };
    for (const Case& c : cases) {
        char out[256];
        EXPECT_EQ(text_escape(c.in.data(), c.in.size(), out, sizeof out), c.in.size()) << c.what;
        // Built from a plain char pointer, this ends at the first zero byte, so the output must be
        // terminated and an input byte 0 must have become \x00 in text.
        EXPECT_EQ(std::string(out), c.out) << c.what;
    }
    EXPECT_EQ(text_shown("evil\x1b[2J\nfake"), "evil\\x1B[2J\\x0Afake");
}

TEST(Text, StopsBeforeWhatDoesNotFitWhole)
{
    // room for "ab" and one escape (4 bytes) but not the second, nor half a character
    const std::string in = "ab\x1b\x1b";
    // "ab" and one 4-character escape take 6 bytes and the terminator a seventh. The byte left
    // cannot hold the second escape, so 3 of the 4 input bytes are taken.
    char out[8];
    EXPECT_EQ(text_escape(in.data(), in.size(), out, sizeof out), 3u);
    EXPECT_STREQ(out, "ab\\x1B");
    const std::string han = "a\xe4\xb8\xad";
    // "a", the 3-byte character and the terminator would need 5 bytes, so only "a" is taken.
    char small[4];
    EXPECT_EQ(text_escape(han.data(), han.size(), small, sizeof small), 1u);
    EXPECT_STREQ(small, "a");
    // A long name is shown whole.
    std::string name(1000, '\x1b');
    // 1000 escapes of 4 characters each.
    EXPECT_EQ(text_shown(name.c_str()).size(), 4000u);
}

TEST(Text, EveryReasonIsInWordsOfOurs)
{
    EXPECT_STREQ(text_reason(EINVAL), "不接受这个操作或参数");
    EXPECT_STREQ(text_reason(ENOENT), "不存在");
    for (int err = 1; err < 140; err++) {
        std::string r = text_reason(err);
        EXPECT_FALSE(r.empty()) << err;
        // An ASCII letter would mean that English wording, such as strerror gives, had come
        // through.
        for (char c : r)
            EXPECT_FALSE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) << err << ": " << r;
    }
    // An error number without wording of its own must still show its number.
    EXPECT_NE(std::string(text_reason(4000)).find("4000"), std::string::npos);
}

}  // namespace
