// The terminal: every text the program prints passes through here.
//
// Texts are held in UTF-8. They reach the terminal in GBK, unless the user's
// locale uses UTF-8, when they pass unchanged.
#pragma once

#include <cstddef>

// Chooses the output encoding from the locale. Call once, before any output.
void con_init();
bool con_utf8();  // true when output stays UTF-8

// Writes UTF-8 text to standard output or standard error, converted.
void con_out(const char* text, std::size_t len);
void con_out(const char* text);
void con_err(const char* text);
void con_flush();

// Prints the key-press prompt and waits for one key (one byte when standard
// input is not a terminal), then a line feed.
void con_pause();
