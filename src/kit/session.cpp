// The kit's session: opening the window through the platform, and the
// events the platform hands back.
#include <atomic>
#include <string>

#include "base/text.h"
#include "base/words.h"
#include "kit/kit_internal.h"

namespace kit {
namespace {

// Read once, when initgraph opens the window, so a later kit_set_scale leaves an open window as it
// is.
int scale = 1;
std::atomic<void (*)()> prompt{nullptr};  // kit_set_prompt's

}  // namespace

void deliver(const Event& e)
{
    // Loaded once into answer, so a prompt cleared meanwhile cannot turn null between the test and
    // the call. Close passes through, so the window can still be closed during a prompt.
    if (void (*answer)() = prompt; answer && e.kind != Event::Kind::close) {
        // Mouse events other than a press are swallowed without answering.
        if (e.kind == Event::Kind::key || e.mouse.kind == MOUSE_DOWN)
            answer();
        return;
    }
    switch (e.kind) {
        case Event::Kind::mouse:
            // A click that pace_click takes is not queued as well.
            if (!pace_click(e.mouse))
                queue_mouse(e.mouse);
            break;
        case Event::Kind::key:
            pace_key(e.key);
            break;
        case Event::Kind::close:
            end_process(0);
    }
}

}  // namespace kit

using namespace kit;

void kit_set_prompt(void (*answer)())
{
    prompt = answer;
}

void kit_set_scale(int n)
{
    // Out of range means 1, not the nearest limit: SCALE_MAX + 1 gives 1.
    scale = n >= 1 && n <= SCALE_MAX ? n : 1;
}

void initgraph(int width, int height, int)
{
    // Comes before the size check, so a repeated call is ignored even with a bad size.
    if (opened)
        return;
    if (width <= 0 || height <= 0) {
        message(text_printf(tr("cannot open the graphics window: the size %d × %d is not positive"),
                            width, height)
                    .c_str());
        end_process(1);
    }
    pace_read_setting();
    aids_read();
    frames_open(width, height);  // before the window: its pixels are the kit's own
    std::string why;
    if (!platform::open(width, height, scale, title_now().c_str(), &why)) {
        message(text_printf(tr("cannot open the graphics window: %s"), why.c_str()).c_str());
        end_process(1);
    }
    opened = true;
    pace_opened();
}
