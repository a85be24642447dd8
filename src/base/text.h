// Words for the user that every layer shares, below the console and the kit:
// names and tokens made safe to show, and the reasons of failed system calls.
#pragma once

#include <cstddef>
#include <string>

// Length of the well-formed UTF-8 sequence at s (at most n bytes), or 0: a
// lead byte, continuation bytes in its range, no overlong form, no surrogate,
// nothing above U+10FFFF.
int text_utf8_len(const unsigned char* s, std::size_t n);

// Copies the n bytes at s to out as a terminal may show them: printable text
// as it is; control characters (C0, DEL, C1), the bidirectional controls that
// reorder a line and every byte that is not part of valid UTF-8 as \xNN, one
// for each byte. Writes only whole characters and escapes, at most size - 1
// bytes and a terminating 0; returns how many bytes of s it took.
std::size_t text_escape(const char* s, std::size_t n, char* out, std::size_t size);
// A whole name (a file, a folder, a word of the command line), escaped.
std::string text_shown(const char* name);

// The reason an errno value gives, in words for the user. Always Chinese:
// a value without words of its own is named by its number.
const char* text_reason(int err);
