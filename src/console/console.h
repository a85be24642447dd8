// The terminal: every text the program prints passes through here.
//
// Texts are held in UTF-8 and reach the terminal unchanged, unless the
// user's locale asks for GBK (its codeset is GBK, GB18030 or GB2312): then
// they are converted to GBK.
#pragma once

#include <cstddef>
#include <string>

#include "base/text.h"
#include "base/words.h"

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

// Hands the page the record of the tick just reported, as a JSON object (it
// becomes the detail of a takeaway-tick event). A terminal has no use for it.
void con_record(const std::string& json);
// Hands the page the counts of the tick the window shows from now on (the
// detail of a takeaway-shown event), once its first frame is out: the page's
// status then says what the canvas's panel says. A terminal has no use for it.
void con_shown(const std::string& json);
// Hands the page how a mouse release ended (the detail of a takeaway-drag
// event), as the program decides it. A terminal has no use for it.
void con_drag(const std::string& json);

// Runs f at every end of the program that leaves through its own code: a
// return from main or exit, and the quick_exit by which a failure or a
// closed window ends it. For files that must not be left half made.
void con_at_end(void (*f)());

// The status of a program that a failure ends: a refused file, a failed write.
constexpr int CON_FAILED = 1;

// Ends the program now with status CON_FAILED, after one line on standard error:
// "what: reason" (just "what" when err is negative). Every failed write of
// the program ends here.
[[noreturn]] void con_fail(const char* what, int err);
// The line con_fail writes, whatever its length: "what: reason" in the
// user's language.
inline std::string con_failure(const char* what, int err)
{
    return err < 0 ? std::string(what) : text_printf(tr("%s: %s"), what, text_reason(err));
}
// The reason an errno value gives, in words for the user: the one table of
// base/text.h, which the kit's messages use too.
inline const char* con_reason(int err)
{
    return text_reason(err);
}

// Prints the key-press prompt and waits for one key (one byte when standard
// input is not a terminal), or for con_answer, then a line feed.
constexpr const char* CON_PROMPT = "请按任意键继续. . .";
void con_pause();
// Answers the prompt as a key there would (a key or a click in the window):
// con_pause's wait ends the same way, the terminal left as it was. Any
// thread, and before the wait too: then the wait does not begin.
void con_answer();
