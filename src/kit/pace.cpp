// The pace: the speed factor, the pause, a step or seek, kit state that
// changes while the program runs (the window's keys arrive on the platform's
// thread, a page calls in from its buttons), and the frames' waits, all kept
// in one Clock (kit/clock.h) under the pace lock. The clock decides; this
// file reads the platform's time, waits and shows.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "base/text.h"
#include "base/words.h"
#include "kit/clock.h"
#include "kit/kit_internal.h"

namespace kit {
namespace {

// The keys' range: doubling and halving stop here.
constexpr double KEY_MIN = KEY_SPEED_MIN;
constexpr double KEY_MAX = KEY_SPEED_MAX;
// A span in the title is cut to this many seconds (some thirty million
// years), so that it always fits its number.
constexpr double LONGEST_SPAN_S = 1e15;

std::mutex& mu = *new std::mutex;  // outlives main: the platform's thread may call in late
Clock& pace = *new Clock;          // under mu
bool chosen = false;               // kit_set_speed came before initgraph
bool titled = false;               // the window is open: set its title
// The strings outlive main too: a key after the end still sets the title.
std::string& title_base = *new std::string;  // the program's, from kit_set_title
// The program's note after the pace, with a span of time at 1 x shown at
// the current pace (none when negative).
std::string& note = *new std::string;
double note_span = -1;
// The note given for the frames to come, shown with the next one put: the
// title tells what the window shows, also while a step's pause holds the
// next tick's first frame back.
std::string& note_next = *new std::string;
double note_next_span = -1;
bool note_due = false;
// The signs the program gave, and the help's state.
void (*pause_sign)() = nullptr;
void (*help_sign)() = nullptr;
void (*model_view)() = nullptr;
bool model_on = false;         // I turned it on
bool sign_with_model = false;  // the sign shown was drawn while model_on held
bool help_open = false;
bool paused_before_help = false;
unsigned swallow_release = 0;  // the buttons whose press closed the help
long long frame_no = 0;        // delay_fps calls so far (the program's thread)

// The title lock is held while the title is set, so that two changes of the
// pace from two threads cannot leave the older title on the window.
std::mutex& title_mu = *new std::mutex;

// The program's title alone at 1 x and with no waits at all (a demo and test
// aid), else the pace after a dash; a seek says where it goes.
std::string pace_title(double s, bool p)
{
    bool seeking = pace.seeking();
    std::string shown = p         ? "暂停"
                        : seeking ? "跳到时间 " + std::to_string(pace.seek_to())
                                  : kit_speed_text(s) + " ×";
    if (!p && !seeking && (s == 1 || s == 0))
        return title_base;
    return title_base.empty() ? shown : title_base + " — " + shown;
}

// A span of seconds as m:ss, or h:mm:ss from an hour on.
std::string clock_text(double seconds)
{
    long long t = std::llround(std::clamp(seconds, 0.0, LONGEST_SPAN_S));
    char buf[48];
    if (t >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", t / 3600, t / 60 % 60, t % 60);
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", t / 60, t % 60);
    return buf;
}

std::string title_for(double s, bool p)
{
    std::string title = pace_title(s, p);
    if (note.empty())
        return title;
    title += (title.empty() ? "" : " — ") + note;
    if (note_span >= 0)
        title += clock_text(s > 0 && !pace.seeking() ? note_span / s : 0);
    return title;
}

void retitle()
{
    std::lock_guard<std::mutex> t(title_mu);
    std::string title;
    {
        std::lock_guard<std::mutex> lock(mu);
        if (!titled)
            return;
        title = title_for(pace.speed(), pace.paused());
    }
    platform::set_title(title.c_str());
}

// Goes on (out of a pause too) until a tick's end: the next one for a step,
// the end of tick `to` for a seek.
void resume_to_tick_end(bool seek, long long to)
{
    std::int64_t now = platform::now_ns();
    {
        std::lock_guard<std::mutex> lock(mu);
        pace.resume_to_tick_end(seek, to, now);
    }
    retitle();
}

// What a setting may ask for: 0, or within the range.
double in_range(double f)
{
    if (!(f > 0))
        return 0;
    return std::clamp(f, SPEED_MIN, SPEED_MAX);
}

// On the program's thread, while a pause holds it: the window shows the
// help or the pause sign while they are due, and the frame alone after. A
// page shows its own signs, but the model view is drawn on its canvas.
void follow_signs()
{
    void (*due)();
    bool with_model;
    {
        std::lock_guard<std::mutex> lock(mu);
        with_model = model_on && model_view;
        bool signs = platform::SHOWS_SIGNS;
        due = signs && help_open       ? help_sign
              : signs && pace.paused() ? pause_sign
              : with_model             ? model_view
                                       : nullptr;
    }
    // A sign drawn before I changed the model view is drawn again.
    if (due && due == overlay_shown() && with_model != sign_with_model)
        overlay(nullptr);
    if (due != overlay_shown()) {
        overlay(due);
        sign_with_model = with_model;
    }
}

// Waits until the frame clock reaches t, holding through any pause.
void wait_pace(std::int64_t t)
{
    for (;;) {
        follow_signs();
        std::int64_t now = platform::now_ns();
        Clock::Look look;
        {
            std::lock_guard<std::mutex> lock(mu);
            look = pace.look(t, now);
        }
        if (look.done)
            return;
        if (look.paused)
            show_waiting();  // a pause shows the newest frame
        platform::sleep_until(look.sleep_until);
    }
}

// Waits for the slot of a frame that went on without waiting for it (it put
// nothing), if any: before anything the program shows that is not a frame.
void wait_owed()
{
    std::int64_t until;
    bool owed;
    {
        std::lock_guard<std::mutex> lock(mu);
        owed = pace.take_owed(&until);
    }
    if (owed)
        wait_pace(until);
}

}  // namespace

std::int64_t slot_ns(double fps)
{
    std::lock_guard<std::mutex> lock(mu);
    return pace.slot_ns(fps);
}

// Closes the help; the lock is held.
void close_help_locked(std::int64_t now)
{
    help_open = false;
    if (!paused_before_help && pace.paused())
        pace.set_paused(false, now);
}

bool pace_click(const mouse_msg& m)
{
    {
        std::lock_guard<std::mutex> lock(mu);
        if (m.kind == MOUSE_UP && (swallow_release & m.flags) != 0) {
            swallow_release &= ~m.flags;
            return true;
        }
        if (m.kind != MOUSE_DOWN || !help_open)
            return false;
        swallow_release |= m.flags;
        close_help_locked(platform::now_ns());
    }
    retitle();
    return true;
}

void pace_key(Key k)
{
    {
        std::int64_t now = platform::now_ns();
        std::unique_lock<std::mutex> lock(mu);
        if (help_open || (k == Key::help && help_sign)) {
            if (help_open) {
                close_help_locked(now);  // any key closes it, and does no more
            } else {
                paused_before_help = pace.paused();
                if (!paused_before_help)
                    pace.set_paused(true, now);
                help_open = true;
            }
            lock.unlock();
            retitle();
            return;
        }
    }
    if (k == Key::step) {
        kit_step();
        return;
    }
    if (k == Key::model) {
        std::lock_guard<std::mutex> lock(mu);
        model_on = !model_on && model_view;
        return;  // shown at the next frame, or by the wait of a pause
    }
    if (k == Key::pause) {
        bool p;
        {
            std::lock_guard<std::mutex> lock(mu);
            p = !pace.paused();
        }
        kit_set_paused(p);
        return;
    }
    if (k != Key::faster && k != Key::slower)
        return;
    double next;
    {
        std::lock_guard<std::mutex> lock(mu);
        // No waits is the fastest pace: only slower leaves it, to the
        // fastest the keys give. A key never moves the pace the wrong way.
        double s = pace.speed() == 0 ? (k == Key::slower ? 2 * KEY_MAX : 0) : pace.speed();
        if (s == 0)
            return;
        next = std::clamp(k == Key::faster ? s * 2 : s / 2, KEY_MIN, KEY_MAX);
        if (k == Key::faster ? next <= s : next >= s)
            return;
    }
    kit_set_speed(next);
}

void pace_opened()
{
    {
        std::lock_guard<std::mutex> lock(mu);
        titled = true;
    }
    retitle();
}

// The pace from TAKEAWAY_SPEED, unless a call chose it first.
void pace_read_setting()
{
    const char* v = std::getenv("TAKEAWAY_SPEED");
    {
        std::lock_guard<std::mutex> lock(mu);
        if (chosen || !v)
            return;
    }
    double f = 1.0;
    if (!kit_parse_speed(v, &f)) {
        message(text_printf(tr("the value %s of TAKEAWAY_SPEED should be 0 or a number from %g "
                               "to %g; the run goes at the normal speed"),
                            text_quoted(v).c_str(), SPEED_MIN, SPEED_MAX)
                    .c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(mu);
    pace.set_speed(f);
}

std::string title_now()
{
    std::lock_guard<std::mutex> lock(mu);
    return title_for(pace.speed(), pace.paused());
}

}  // namespace kit

using namespace kit;

// A factor outside the range is taken at the nearer end of it (anything not
// above 0, NaN too, as 0).
void kit_set_speed(double factor)
{
    {
        std::lock_guard<std::mutex> lock(mu);
        pace.set_speed(in_range(factor));
        if (!titled)
            chosen = true;
    }
    retitle();
}

void kit_set_title(const char* utf8)
{
    {
        std::lock_guard<std::mutex> lock(mu);
        title_base = utf8 ? utf8 : "";
    }
    retitle();
}

double kit_speed()
{
    std::lock_guard<std::mutex> lock(mu);
    return pace.speed();
}

void kit_set_paused(bool p)
{
    std::int64_t now = platform::now_ns();
    {
        std::lock_guard<std::mutex> lock(mu);
        if (p == pace.paused())
            return;
        pace.set_paused(p, now);
    }
    retitle();
}

bool kit_paused()
{
    std::lock_guard<std::mutex> lock(mu);
    return pace.paused();
}

void kit_step()
{
    resume_to_tick_end(false, 0);
}

void kit_seek(long long tick)
{
    resume_to_tick_end(true, tick);
}

void kit_set_title_note(const char* text, double span_s)
{
    if (!platform::SHOWS_SIGNS)
        return;
    std::lock_guard<std::mutex> lock(mu);
    note_next = text ? text : "";
    note_next_span = span_s;
    note_due = true;
}

namespace kit {

void note_shown()
{
    {
        std::lock_guard<std::mutex> lock(mu);
        if (!note_due)
            return;
        note_due = false;
        if (note_next == note && note_next_span == note_span)
            return;
        note = note_next;
        note_span = note_next_span;
    }
    retitle();
}

}  // namespace kit

void kit_set_pause_sign(void (*draw)())
{
    std::lock_guard<std::mutex> lock(mu);
    pause_sign = draw;
}

void kit_set_help(void (*draw)())
{
    std::lock_guard<std::mutex> lock(mu);
    help_sign = draw;
}

// Each frame waits for its slot as the clock says (kit/clock.h: absolute
// deadlines, caught up at no more than half a slot per frame, afresh after a
// stall), holding through a pause, and is then shown.
void kit_set_model_view(void (*draw)())
{
    std::lock_guard<std::mutex> lock(mu);
    model_view = draw;
    if (!draw)
        model_on = false;
}

// Shown at the next frame, or by the wait of a pause; asked for before the
// program gives its drawing, from its first frame after that.
void kit_set_model_on(bool on)
{
    std::lock_guard<std::mutex> lock(mu);
    model_on = on;
}

bool kit_model_view()
{
    std::lock_guard<std::mutex> lock(mu);
    return model_on && model_view;
}

void delay_fps(int fps)
{
    if (fps > 0)
        program_slot_ns = 1'000'000'000 / fps;
    std::int64_t interval = display_interval();
    std::int64_t now = platform::now_ns();
    std::int64_t slot;
    Clock::Frame f;
    {
        std::lock_guard<std::mutex> lock(mu);
        slot = pace.slot_ns(fps);
        f = pace.frame(slot, now, interval, platform::WAKES_FOR_CHANGES,
                       [] { return frame_unchanged() && !mousemsg(); });
    }
    if (f.wait) {
        wait_pace(f.until);
        platform::yield(f.late);
    }
    long long n = frame_no++;
    if (!opened)
        return;
    note_shown();
    present(slot);
    if (kit_model_view()) {
        show_waiting();  // the model view goes over this frame, not the one before
        follow_signs();
    }  // the model view over the frame just shown
    aids_shown(n);
}

void kit_intro_frame(double fps)
{
    std::int64_t now = platform::now_ns();
    std::int64_t slot, until;
    {
        std::lock_guard<std::mutex> lock(mu);
        // The speed is read at every frame: the pace may change meanwhile.
        slot = pace.slot_ns(fps);
        until = pace.intro_frame(slot, now);
    }
    wait_pace(until);
    // With no waits (a jump from the start) the intro's frames have no
    // sleep: the platform gets its turns as in a run's frames.
    if (slot <= 0)
        platform::yield(false);
    present(slot);
}

void kit_tick_ended(long long tick)
{
    wait_owed();  // the tick ends at its last frame's slot
    std::int64_t now = platform::now_ns();
    {
        std::lock_guard<std::mutex> lock(mu);
        if (!pace.tick_ended(tick, now))
            return;
    }
    retitle();
}
