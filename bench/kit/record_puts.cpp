// Records the rectangles the program puts, frame by frame, in a run of an
// order file at the real pace's frames (every frame put), for frame_cost.py's
// demo floor. Runs the program's own ticks in the kit with the dummy video
// driver and no waits:
//     kit_record_puts FOLDER OUT
// FOLDER holds sales.txt and the pictures. OUT gets one line per frame:
// the number of rectangles, then x y w h of each.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kit/kit_internal.h"
#include "sim/sim.h"
#include "tick.h"
#include "view/view.h"

namespace {

std::FILE* out = nullptr;

void record(long long, std::int64_t, const std::vector<kit::Rect>& rects)
{
    std::fprintf(out, "%zu", rects.size());
    for (const kit::Rect& r : rects)
        std::fprintf(out, " %d %d %d %d", r.x, r.y, r.w, r.h);
    std::fputc('\n', out);
}

}  // namespace

using namespace sim;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kit_record_puts FOLDER OUT\n");
        return 2;
    }
    out = std::fopen(argv[2], "w");
    if (!out || chdir(argv[1]) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("TAKEAWAY_SPEED", "0", 1);
    static kit::Watch watch{.shown = record, .interval_ns = 0};  // every frame put
    kit::watch = &watch;
    int null = open("/dev/null", O_WRONLY);  // the reports go nowhere
    dup2(null, 1);
    init();
    get_fileInput();
    init_draw();
    while (run_tick(update_draw)) {
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
