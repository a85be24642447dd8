// The messages' language, chosen as gettext chooses it, and the table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/words.h"

namespace {

TEST(Words, TheLanguageComesAsGettextChoosesIt)
{
    const struct {
        const char *language, *lc_all, *lc_messages, *lang;
        const char* chosen;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, nullptr, "zh_CN.UTF-8", "zh"},
        {nullptr, nullptr, nullptr, "zh_TW.Big5", "zh"},
        {nullptr, nullptr, nullptr, "zh", "zh"},
        {nullptr, nullptr, nullptr, "zh_CN.GBK@stroke", "zh"},
        {nullptr, nullptr, nullptr, "en_US.UTF-8", ""},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", ""},
        {nullptr, nullptr, nullptr, "zhx_CN", ""},
        // LC_ALL before LC_MESSAGES before LANG; an empty one is unset.
        {nullptr, "en_GB.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", ""},
        {nullptr, "", "zh_CN.UTF-8", "en_US.UTF-8", "zh"},
        {nullptr, "", "", "zh_SG.UTF-8", "zh"},
        // LANGUAGE's list first, the first language of ours in it wins...
        {"zh_CN:en", nullptr, nullptr, "en_US.UTF-8", "zh"},
        {"fr:de:zh", nullptr, nullptr, "en_US.UTF-8", "zh"},
        {"en:zh", nullptr, nullptr, "zh_CN.UTF-8", ""},
        {"fr", nullptr, nullptr, "zh_CN.UTF-8", "zh"},
        {"::zh::", nullptr, nullptr, "en_US.UTF-8", "zh"},
        // ...except under the C locale, where it is not read.
        {"zh", "C", nullptr, nullptr, ""},
        {"zh", nullptr, nullptr, "POSIX", ""},
        {"zh", "C.UTF-8", nullptr, "zh_CN.UTF-8", ""},
        {"zh", nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(words_pick(c.language, c.lc_all, c.lc_messages, c.lang), c.chosen)
            << (c.language ? c.language : "-") << " " << (c.lc_all ? c.lc_all : "-") << " "
            << (c.lc_messages ? c.lc_messages : "-") << " " << (c.lang ? c.lang : "-");
}

TEST(Words, TheTableFindsEveryTextAndOnlyItsOwn)
{
    words_use("zh");
    EXPECT_STREQ(words_language(), "zh");
    EXPECT_STREQ(tr("does not exist"), "不存在");
    EXPECT_STREQ(tr("writing to standard output failed"), "写入标准输出失败");
    // A text the table lacks is shown as it is, in English.
    EXPECT_STREQ(tr("does not exist!"), "does not exist!");
    EXPECT_STREQ(tr(""), "");
    words_use("");
    EXPECT_STREQ(words_language(), "");
    EXPECT_STREQ(tr("does not exist"), "does not exist");
}

}  // namespace
