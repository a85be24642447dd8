// Words for the user that every layer shares, below the console and the kit:
// names and tokens made safe to show, the reasons of failed system calls,
// and messages of any length.
#pragma once

#include <cstddef>
#include <string>

// Length of the well-formed UTF-8 sequence at s (at most n bytes), or 0: a
// lead byte, continuation bytes in its range, no overlong form, no surrogate,
// nothing above U+10FFFF.
int text_utf8_len(const unsigned char* s, std::size_t n);

// Copies the n bytes at s to out as a terminal may show them: printable text
// as it is; as \xNN, one for each byte: control characters (C0, DEL, C1),
// every space but U+0020 (U+00A0, U+2000 to U+200A, U+3000, ...), the
// characters that draw nothing or move the text (U+00AD, U+200B to U+200F,
// U+2028 to U+202E, U+2060 to U+2064, U+2066 to U+206F, U+FEFF, ...), the
// backslash (so that a shown \x is always an escape) and every byte that is
// not part of valid UTF-8. Writes only whole characters and escapes, at most
// size - 1 bytes and a terminating 0; returns how many bytes of s it took.
std::size_t text_escape(const char* s, std::size_t n, char* out, std::size_t size);

// The most bytes of a name that a message shows: a longer name keeps its
// beginning and its end, each cut at a character's (or an escape's) edge,
// with "…" between.
constexpr std::size_t TEXT_SHOWN_MAX = 200;
// A whole name (a file, a folder, a word of the command line, an
// environment variable's value), escaped and shortened to TEXT_SHOWN_MAX;
// an empty one is named as empty.
std::string text_shown(const char* name);
std::string text_shown(const char* s, std::size_t n);
// A text from elsewhere (a library's reason, which may quote an environment
// variable) escaped as a name is, and whole.
std::string text_escaped(const char* text);
// A value (an option's, an environment variable's) in quotes, “...”, shown as
// a name is; an empty one is the quotes alone.
std::string text_quoted(const char* value);

// The reason an errno value gives, in words for the user, in the user's
// language: a value without words of its own is named by its number.
const char* text_reason(int err);

// printf into a string as long as the text needs.
[[gnu::format(printf, 1, 2)]] std::string text_printf(const char* format, ...);
