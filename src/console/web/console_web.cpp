// The console in a browser page: text stays UTF-8 and goes through the
// standard streams, which the page shows (standard output in its report
// panel); the key-press wait is a promise of the page, kept by a key or a
// click there.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"

namespace {

// The page's Module.waitKey() resolves at the first key or click after the
// prompt; Asyncify keeps the program's stack meanwhile.
EM_ASYNC_JS(void, wait_key, (), { await Module.waitKey(); });

// One turn of the page's event loop (a message to itself, which no timer
// clamps): its microtasks show the output so far, then the program goes on.
// A tick that ends less than a display's interval (as the kit measured it)
// after the one before (no waits, or a speed near it) takes none: the
// program's own turn at its next put shows it, and more turns would only slow
// such a run down.
EM_ASYNC_JS(void, page_turn, (), {
    const now = performance.now(), gap = now - (Module.lastTickEnd || -Infinity);
    Module.lastTickEnd = now;
    if (gap < Module.displayInterval())
        return;
    await new Promise(function(resolve) {
        var ch = new MessageChannel();
        ch.port1.onmessage = function()
        {
            ch.port1.close();
            resolve();
        };
        ch.port2.postMessage(0);
    });
});

EM_JS(void, dispatch_record, (const char* json), {
    const detail = JSON.parse(UTF8ToString(json));
    window.dispatchEvent(new CustomEvent('takeaway-tick', {detail : detail}));
});

EM_JS(void, dispatch_shown, (const char* json), {
    const detail = JSON.parse(UTF8ToString(json));
    window.dispatchEvent(new CustomEvent('takeaway-shown', {detail : detail}));
});

EM_JS(void, dispatch_drag, (const char* json), {
    const detail = JSON.parse(UTF8ToString(json));
    window.dispatchEvent(new CustomEvent('takeaway-drag', {detail : detail}));
});

}  // namespace

namespace {
bool muted = false;
}

// The page's standard streams are always open: nothing to guard.
void con_guard_streams() {}

void con_init() {}

bool con_utf8()
{
    return true;
}

// The page takes every byte: a write to its standard output cannot fail.
void con_out(const char* text, std::size_t len)
{
    if (!muted)
        std::fwrite(text, 1, len, stdout);
}

// UTF-8 is the page's only encoding: fixed texts stay as they are.
con_bytes con_fixed(const char* text, std::size_t len)
{
    return con_bytes{text, len};
}

void con_out_encoded(const char* bytes, std::size_t len)
{
    con_out(bytes, len);
}

void con_mute(bool m)
{
    muted = m;
}

// After the tick's report, which has reached the page already: standard
// output is unbuffered. The page gets its turn at once, so that the report
// is in the panel when its tick ends: otherwise it would wait for the
// program's next wait, which a run behind its pace (a slow machine) may
// not come to for a display interval or more. The page's readers of the
// record (the chart, the statistics) come after it.
void con_record(const std::string& json)
{
    std::fflush(stdout);
    page_turn();
    dispatch_record(json.c_str());
}

// Within a frame's turn: nothing waits here.
void con_shown(const std::string& json)
{
    dispatch_shown(json.c_str());
}

// Within the frame that took the release: nothing waits here.
void con_drag(const std::string& json)
{
    dispatch_drag(json.c_str());
}

// The page ends the program by exit or by returning from main.
void con_at_end(void (*f)())
{
    std::atexit(f);
}

void con_fail(const char* what, int err)
{
    con_err(con_failure(what, err).c_str());
    std::_Exit(CON_FAILED);  // the page sees the status
}

void con_out(const char* text)
{
    con_out(text, std::strlen(text));
}

// One message, one line: the page takes standard error line by line.
void con_err(const char* text)
{
    std::size_t n = std::strlen(text);
    bool ends_line = n > 0 && text[n - 1] == '\n';
    std::fprintf(stderr, ends_line ? "%s" : "%s\n", text);
    std::fflush(stderr);
}

// The page's own waitKey takes every key and click on the canvas already.
void con_answer() {}

// The prompt stays on its line until the key; the page shows it at once.
void con_pause()
{
    std::fputs(CON_PROMPT, stdout);
    std::fflush(stdout);
    wait_key();
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void con_flush()
{
    std::fflush(stdout);
}
