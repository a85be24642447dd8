// The kit's session: opening the window through the platform, frame pacing,
// the mouse queue, events from the platform and the kit's messages.
#include <poll.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

#include "kit/kit_internal.h"

namespace kit {
namespace {

void default_sink(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}

void (*sink)(const char*) = default_sink;

// Mouse queue, in arrival order, holding at most RING messages while any of
// them is a movement or wheel message. Once full, a new movement is merged
// into the newest queued movement, or the oldest movement or wheel message
// gives way. Presses and releases are never dropped: they push out the
// oldest movement, and only when the queue holds nothing but presses and
// releases does it grow past RING, up to HARD (a million clicks that nobody
// reads; beyond that the newest is dropped).
constexpr std::size_t RING = 1024;
constexpr std::size_t HARD = std::size_t(1) << 20;
// Outlive main: the platform's thread may deliver until the process ends.
std::mutex& mouse_mu = *new std::mutex;
std::atomic<void (*)()> prompt{nullptr};  // kit_set_prompt's
std::deque<mouse_msg>& mouse_q = *new std::deque<mouse_msg>;
int mouse_x = 0, mouse_y = 0;

bool droppable(int kind)
{
    return kind == MOUSE_MOVE || kind == MOUSE_WHEEL;
}

bool drop_oldest_droppable()
{
    auto it = std::find_if(mouse_q.begin(), mouse_q.end(),
                           [](const mouse_msg& m) { return droppable(m.kind); });
    if (it == mouse_q.end())
        return false;
    mouse_q.erase(it);
    return true;
}

// Frames shorter than the display's interval are not shown one by one, so
// catching up on them is not seen: a stall up to this long (a browser's
// garbage collection or a slow paint) is caught up in full.
constexpr std::int64_t SHORT_SLOTS_STALL_NS = 250'000'000;

long long frame_no = 0;       // delay_fps calls so far
std::int64_t next_slot = 0;   // on the frame clock
std::int64_t last_shown = 0;  // when the last frame's wait ended, on the frame clock
bool paced = false;
int scale = 1;
// Frames in a row that went on without waiting for their slot (they put
// nothing), and the slot of the last of them.
int ahead = 0;
std::int64_t owed_slot = 0;
constexpr int FRAMES_AHEAD_MAX = 2;

}  // namespace

std::atomic<bool> opened{false};

void message(const char* utf8_line)
{
    sink(utf8_line);
}

// Called from the window's thread too, while the program's thread may be
// blocked in a write to standard output holding its lock (a reader that
// stalls, a paused terminal): the lock is only tried, and what is buffered
// goes out only when the descriptor takes bytes now (a pipe then has a page
// free, the size of stdio's own buffer). Otherwise it is lost; a program
// that must lose nothing writes unbuffered. Standard error is unbuffered and
// not touched.
[[noreturn]] void end_process(int status)
{
    if (ftrylockfile(stdout) == 0) {  // kept: nothing is written after this
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        if (__fpending(stdout) > 0 && poll(&out, 1, 0) == 1 && (out.revents & POLLOUT))
            std::fflush(stdout);
    }
    std::quick_exit(status);
}

[[noreturn]] void fail(const char* utf8_line)
{
    message(utf8_line);
    end_process(1);
}

void deliver(const Event& e)
{
    if (void (*answer)() = prompt; answer && e.kind != Event::Kind::close) {
        if (e.kind == Event::Kind::key || e.mouse.kind == MOUSE_DOWN)
            answer();
        return;
    }
    switch (e.kind) {
        case Event::Kind::mouse:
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

void queue_mouse(const mouse_msg& m)
{
    std::lock_guard<std::mutex> lock(mouse_mu);
    mouse_x = m.x;
    mouse_y = m.y;
    if (mouse_q.size() < RING) {
        mouse_q.push_back(m);
        return;
    }
    if (droppable(m.kind)) {
        if (m.kind == MOUSE_MOVE && mouse_q.back().kind == MOUSE_MOVE)
            mouse_q.back() = m;
        else if (drop_oldest_droppable())
            mouse_q.push_back(m);
        return;
    }
    if (drop_oldest_droppable() || mouse_q.size() < HARD)
        mouse_q.push_back(m);
}

void wait_owed()
{
    if (ahead == 0)
        return;
    ahead = 0;
    wait_pace(owed_slot);
}

}  // namespace kit

using namespace kit;

void kit_set_prompt(void (*answer)())
{
    prompt = answer;
}

void kit_set_message_sink(void (*s)(const char*))
{
    sink = s ? s : default_sink;
}

void kit_set_scale(int n)
{
    scale = n >= 1 && n <= SCALE_MAX ? n : 1;
}

void initgraph(int width, int height, int)
{
    if (opened)
        return;
    if (width <= 0 || height <= 0) {
        std::string m = "无法打开图形窗口：尺寸 " + std::to_string(width) + " × " +
                        std::to_string(height) + " 不是正数";
        message(m.c_str());
        end_process(1);
    }
    pace_read_setting();
    aids_read();
    frames_open(width, height);  // before the window: its pixels are the kit's own
    std::string why;
    if (!platform::open(width, height, scale, title_now().c_str(), &why)) {
        std::string m = "无法打开图形窗口：" + why;
        message(m.c_str());
        end_process(1);
    }
    opened = true;
    pace_opened();
}

// The frame waits for its slot of the frame clock. Slots are absolute
// deadlines: a late frame is caught up so that the average rate holds; more
// than four slots behind (a quarter of a second, for slots shorter than the
// display's interval), the count starts afresh.
void delay_fps(int fps)
{
    if (fps > 0)
        program_slot_ns = 1'000'000'000 / fps;
    std::int64_t period = slot_ns(fps);
    if (period > 0) {
        std::int64_t now = pace_clock();
        std::int64_t interval = display_interval();
        if (!paced) {
            next_slot = now + period;
            paced = true;
        } else {
            next_slot += period;
            if (now - next_slot > (period < interval ? SHORT_SLOTS_STALL_NS : 4 * period))
                next_slot = now;  // a long stall: start afresh rather than race
        }
        // A late schedule is caught up at no more than half a slot per frame,
        // so that an overrun is followed by a few shorter frames, not by a
        // burst of frames shown at once. Slots shorter than the display's
        // interval are not shown one by one: they catch up at once.
        std::int64_t wake =
            period < interval ? next_slot : std::max(next_slot, last_shown + period / 2);
        if (wake > now && platform::WAKES_FOR_CHANGES && ahead < FRAMES_AHEAD_MAX &&
            frame_unchanged() && !kit_paused() && !mousemsg()) {
            // Nothing to show at this slot: the next frame is drawn now and
            // waits for its own, or the end of the tick waits for this one.
            ++ahead;
            owed_slot = wake;
        } else {
            ahead = 0;
            if (wake > now) {
                wait_pace(wake);
            } else {
                wait_unpaused();  // a frame behind its slot still takes a pause
                platform::yield(true);
            }
        }
        last_shown = std::max(wake, now);
    } else {
        paced = false;  // a pace set later starts from its first frame
        ahead = 0;
        wait_unpaused();
        platform::yield(false);
    }
    long long n = frame_no++;
    if (!opened)
        return;
    note_shown();
    present(period);
    aids_shown(n);
}

void kit_flush()
{
    if (!opened)
        return;
    show_waiting();
    platform::flush();
}

void kit_intro_frame(double fps)
{
    static std::int64_t next = pace_clock();  // from the intro's first frame
    // The speed is read at every frame: the pace may change meanwhile.
    std::int64_t slot = slot_ns(fps);
    next += slot;
    wait_pace(next);
    present(slot);
}

int mousemsg()
{
    std::lock_guard<std::mutex> lock(mouse_mu);
    return mouse_q.empty() ? 0 : 1;
}

mouse_msg getmouse()
{
    std::lock_guard<std::mutex> lock(mouse_mu);
    if (mouse_q.empty())
        return mouse_msg{mouse_x, mouse_y, 0, 0};
    mouse_msg m = mouse_q.front();
    mouse_q.pop_front();
    return m;
}

void mousepos(int* x, int* y)
{
    std::lock_guard<std::mutex> lock(mouse_mu);
    if (x)
        *x = mouse_x;
    if (y)
        *y = mouse_y;
}
