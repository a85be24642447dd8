// The terminal: every text the program prints passes through here.
//
// Texts are held in UTF-8. They reach the terminal in GBK, unless the user's
// locale uses UTF-8, when they pass unchanged.
#pragma once

#include <cstddef>

// Call first of all, before anything opens a file or a connection: opens
// /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that no
// later file takes its place. A closed standard output counts as a failed
// write: the report cannot be delivered.
void con_guard_streams();

// Chooses the output encoding from the locale. Call once, before any output.
void con_init();
bool con_utf8();  // true when output stays UTF-8

// Writes UTF-8 text to standard output or standard error, converted.
// Output that cannot be written to standard output ends the program through
// con_fail; so does a failed flush. Standard error is written as it can.
void con_out(const char* text, std::size_t len);
void con_out(const char* text);
// A fixed text (UTF-8 that stays at its address for the whole run, such as
// a label) in the output's encoding, converted once: for output built from
// fixed texts and ASCII in that encoding, written with con_out_encoded.
struct con_bytes {
    const char* data;
    std::size_t size;
};
con_bytes con_fixed(const char* text, std::size_t len);
// Writes bytes already in the output's encoding to standard output, with
// con_out's checks.
void con_out_encoded(const char* bytes, std::size_t len);
void con_err(const char* text);
void con_flush();
// While muted, text for standard output is dropped (a run summary replaces
// the report).
void con_mute(bool muted);

// Ends the program now with status 1, after one line on standard error:
// "what：reason" (just "what" when err is negative). Every failed write of
// the program ends here.
[[noreturn]] void con_fail(const char* what, int err);
// The reason an errno value gives, in words for the user.
const char* con_reason(int err);

// Prints the key-press prompt and waits for one key (one byte when standard
// input is not a terminal), then a line feed.
constexpr const char* CON_PROMPT = "请按任意键继续. . .";
void con_pause();
