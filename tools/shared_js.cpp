// Writes shared.js: every number and name that the page's JavaScript, the
// kit's web backend and the tests' harness must agree on with the C++ code,
// taken from the headers that define them. The build runs it; nothing else
// writes these values a second time.
//
//     shared_js FILE
#include <cstdio>
#include <iterator>
#include <string>

#include "console/console.h"
#include "kit/kit.h"
#include "kit/web/web_keys.h"
#include "sim/sim.h"
#include "view/geometry.h"
#include "view/view.h"

namespace {

std::string quoted(const char* s)
{
    std::string q = "\"";
    for (; *s; s++) {
        if (*s == '"' || *s == '\\')
            q += '\\';
        q += *s;
    }
    return q + '"';
}

std::string entry(const char* name, const std::string& value)
{
    return std::string("  ") + quoted(name) + ": " + value;
}

std::string entry(const char* name, long long value)
{
    return entry(name, std::to_string(value));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: shared_js FILE\n");
        return 2;
    }
    std::string pictures = "[";
    for (int i = 0; i < PICTURE_COUNT; i++)
        pictures += (i ? ", " : "") + quoted(PICTURE_FILES[i]);
    pictures += "]";
    const std::string fields[] = {
        entry("width", WINDOW_W),
        entry("height", WINDOW_H),
        entry("mouse_down", MOUSE_DOWN),
        entry("mouse_up", MOUSE_UP),
        entry("mouse_move", MOUSE_MOVE),
        entry("mouse_wheel", MOUSE_WHEEL),
        entry("button_left", MOUSE_LEFT),
        entry("button_right", MOUSE_RIGHT),
        entry("button_middle", MOUSE_MIDDLE),
        entry("button_back", MOUSE_BACK),
        entry("button_forward", MOUSE_FORWARD),
        entry("key_pause", WEB_KEY_PAUSE),
        entry("key_faster", WEB_KEY_FASTER),
        entry("key_slower", WEB_KEY_SLOWER),
        entry("pictures", pictures),
        entry("frames_per_phase", FRAMES),
        entry("phases", PHASES),
        entry("prompt", quoted(CON_PROMPT)),
        entry("title", quoted(TITLE)),
        entry("book_max", sim::BOOK_MAX),
    };
    std::string text =
        "// Made by the build from the C++ headers (tools/shared_js.cpp): do not edit.\n"
        "var TAKEAWAY_SHARED = {\n";
    for (const std::string& f : fields)
        text += f + (&f == &fields[std::size(fields) - 1] ? "\n" : ",\n");
    text += "};\n";

    std::FILE* out = std::fopen(argv[1], "w");
    bool written = out && std::fputs(text.c_str(), out) >= 0;
    if (out && std::fclose(out) != 0)
        written = false;
    if (!written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
