// The program's own messages in the user's language. The texts in the code
// are English; each other language is a file po/LL.po (GNU gettext's
// format), which the build compiles in. What the program shows as its
// output proper (the report, the mouse lines, the prompt, the panel, the
// title) never goes through here: it is the same in every language.
#pragma once

// text in the user's language: its translation, or text itself when the
// language is English or lacks it. text is the English of the code, as
// written there (a format keeps its conversions; a translation may take
// them by number, %2$s).
[[gnu::format_arg(1)]] const char* tr(const char* text);
// text in the language named (a table's name, or "" for English), whatever
// the user's: for a page that shows both.
[[gnu::format_arg(2)]] const char* tr_in(const char* language, const char* text);
// Marks an English text that tr() is given later (a table of names).
constexpr const char* tr_mark(const char* text)
{
    return text;
}

// The language of the messages, as gettext chooses it from the values of
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG (nullptr for one unset): the first
// non-empty of LC_ALL, LC_MESSAGES and LANG is the locale; under C or POSIX
// (C.UTF-8 too) English, and LANGUAGE is not read; otherwise the first of
// LANGUAGE's entries and then the locale that names a language of ours, by
// language and country ("zh_TW") or by language alone ("zh"). Returns the
// table's name, or "" for English.
const char* words_pick(const char* language, const char* lc_all, const char* lc_messages,
                       const char* lang);
// The language chosen from the environment at the first message; a test
// may set another (a table's name, or "" for English) before any thread
// starts.
const char* words_language();
void words_use(const char* name);
