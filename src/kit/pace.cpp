// The pace: the speed factor and the pause, kit state that changes while
// the program runs (the window's keys arrive on the platform's thread, a page
// calls in from its buttons), and the frame clock that a pause holds.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "base/text.h"
#include "kit/kit_internal.h"

namespace kit {
namespace {

// The keys' range: doubling and halving stop here.
constexpr double KEY_MIN = KEY_SPEED_MIN;
constexpr double KEY_MAX = KEY_SPEED_MAX;
// A slot longer than this (a day) is cut to it, so that no sum of deadlines
// can overflow; the range of speeds keeps every real slot far below it.
constexpr double LONGEST_NS = 8.64e13;
// A span in the title is cut to this many seconds (some thirty million
// years), so that it always fits its number.
constexpr double LONGEST_SPAN_S = 1e15;
// How often a pause looks whether it has ended, and a long wait whether a
// sign is due.
constexpr std::int64_t LOOK_NS = 5'000'000;
constexpr std::int64_t SIGN_LOOK_NS = 50'000'000;

std::mutex& mu = *new std::mutex;  // outlives main: the platform's thread may call in late
double speed = 1.0;
bool chosen = false;  // kit_set_speed came before initgraph
bool paused = false;
std::int64_t pause_start = 0;   // platform clock when the pause began
std::int64_t paused_total = 0;  // the pauses before it, left out of the frame clock
bool titled = false;            // the window is open: set its title
// The strings outlive main too: a key after the end still sets the title.
std::string& title_base = *new std::string;  // the program's, from kit_set_title
// A step or a seek: the pause that comes at the end of a tick. The program
// says where its ticks end (kit_tick_ended); the pace knows no more of them.
bool step_due = false;  // pause when the tick in progress ends
bool seeking = false;   // no waits until seek_to has ended, then pause
long long seek_to = 0;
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
bool help_open = false;
bool paused_before_help = false;
unsigned swallow_release = 0;  // the buttons whose press closed the help

// The title lock is held while the title is set, so that two changes of the
// pace from two threads cannot leave the older title on the window.
std::mutex& title_mu = *new std::mutex;

// The program's title alone at 1 x and with no waits at all (a demo and test
// aid), else the pace after a dash; a seek says where it goes.
std::string pace_title(double s, bool p)
{
    std::string pace = p         ? "暂停"
                       : seeking ? "跳到时间 " + std::to_string(seek_to)
                                 : kit_speed_text(s) + " ×";
    if (!p && !seeking && (s == 1 || s == 0))
        return title_base;
    return title_base.empty() ? pace : title_base + " — " + pace;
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
        title += clock_text(s > 0 && !seeking ? note_span / s : 0);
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
        title = title_for(speed, paused);
    }
    platform::set_title(title.c_str());
}

// Starts or ends a pause; the lock is held. Either ends a step or seek.
void set_paused_locked(bool p, std::int64_t now)
{
    if (p)
        pause_start = now;
    else
        paused_total += now - pause_start;
    paused = p;
    step_due = false;
    seeking = false;
}

// Goes on (out of a pause too) until a tick's end: the next one for a step,
// the end of tick `to` for a seek.
void resume_to_tick_end(bool seek, long long to)
{
    std::int64_t now = platform::now_ns();
    {
        std::lock_guard<std::mutex> lock(mu);
        if (paused)
            set_paused_locked(false, now);
        step_due = !seek;
        seeking = seek;
        seek_to = to;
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

}  // namespace

std::int64_t pace_clock()
{
    std::int64_t now = platform::now_ns();
    std::lock_guard<std::mutex> lock(mu);
    return (paused ? pause_start : now) - paused_total;
}

void follow_signs()
{
    void (*due)();
    {
        std::lock_guard<std::mutex> lock(mu);
        due = help_open ? help_sign : paused ? pause_sign : nullptr;
    }
    if (due != overlay_shown())
        overlay(due);
}

void wait_pace(std::int64_t t)
{
    for (;;) {
        follow_signs();
        std::int64_t now = platform::now_ns(), left;
        bool p;
        {
            std::lock_guard<std::mutex> lock(mu);
            p = paused;
            left = t - (now - paused_total);
        }
        if (!p && left <= 0)
            return;
        if (p)
            show_waiting();  // a pause shows the newest frame
        // Paused: look again soon; the clock stands still meanwhile. A long
        // wait looks again too, so that a pause's sign is not late.
        platform::sleep_until(now + (p ? LOOK_NS : std::min(left, SIGN_LOOK_NS)));
    }
}

void wait_unpaused()
{
    for (;;) {
        follow_signs();
        if (!kit_paused())
            return;
        show_waiting();  // a pause shows the newest frame
        platform::sleep_until(platform::now_ns() + LOOK_NS);
    }
}

std::int64_t slot_ns(double fps)
{
    double s;
    {
        std::lock_guard<std::mutex> lock(mu);
        s = seeking ? 0 : speed;
    }
    if (!(fps > 0) || s <= 0)
        return 0;
    double ns = 1e9 / (fps * s);
    return std::llround(std::min(ns, LONGEST_NS));
}

// Closes the help; the lock is held.
void close_help_locked(std::int64_t now)
{
    help_open = false;
    if (!paused_before_help && paused)
        set_paused_locked(false, now);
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
                paused_before_help = paused;
                if (!paused)
                    set_paused_locked(true, now);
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
    if (k == Key::pause) {
        bool p;
        {
            std::lock_guard<std::mutex> lock(mu);
            p = !paused;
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
        double s = speed == 0 ? (k == Key::slower ? 2 * KEY_MAX : 0) : speed;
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
        char range[160];
        std::snprintf(range, sizeof range, "” 应为 0 或 %g 到 %g 之间的数，按正常速度运行",
                      SPEED_MIN, SPEED_MAX);
        message((std::string("TAKEAWAY_SPEED 的值 “") + text_shown(v) + range).c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(mu);
    speed = f;
}

std::string title_now()
{
    std::lock_guard<std::mutex> lock(mu);
    return title_for(speed, paused);
}

}  // namespace kit

using namespace kit;

bool kit_parse_speed(const char* text, double* factor)
{
    if (!text)
        return false;
    // A plain decimal number: digits with at most one point, and perhaps an
    // exponent (0.5e2). strtod alone would also take leading spaces, a sign,
    // "inf", "nan" and hexadecimal.
    const char* c = text;
    int digits = 0;
    for (bool point = false; (*c >= '0' && *c <= '9') || (*c == '.' && !point); c++) {
        if (*c == '.')
            point = true;
        else
            digits++;
    }
    if (digits == 0)
        return false;
    if (*c == 'e' || *c == 'E') {
        c++;
        if (*c == '+' || *c == '-')
            c++;
        if (*c < '0' || *c > '9')
            return false;
        while (*c >= '0' && *c <= '9')
            c++;
    }
    if (*c != '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(text, &end);
    if (*end != '\0' || errno != 0 || !std::isfinite(d))
        return false;
    if (d != 0 && (d < SPEED_MIN || d > SPEED_MAX))
        return false;
    *factor = d;
    return true;
}

std::string kit_speed_text(double s)
{
    if (s == 0.25)
        return "¼";
    if (s == 0.5)
        return "½";
    // The shortest fixed form that reads back as s: the number as it was set.
    char buf[400];
    for (int places = 0; places <= 17; places++) {
        std::snprintf(buf, sizeof buf, "%.*f", places, s);
        if (std::strtod(buf, nullptr) == s)
            break;
    }
    std::string d = buf;
    std::size_t point = d.find('.');
    if (point == std::string::npos)
        return d;
    std::size_t first = d.find_first_not_of("0.");
    if (first == std::string::npos)
        return "0";
    // Digits kept: two significant ones, or the whole part when it is longer;
    // the point goes with them.
    std::size_t keep = std::max<std::size_t>(2, first < point ? point - first : 0);
    std::size_t cut = first;
    for (std::size_t kept = 0; cut < d.size() && kept < keep; cut++)
        if (d[cut] != '.')
            kept++;
    if (cut < d.size() && d[cut] == '.')
        cut++;
    bool up = cut < d.size() && d[cut] >= '5';
    d.resize(cut);
    for (std::size_t i = d.size(); up && i-- > 0;) {
        if (d[i] == '.')
            continue;
        up = d[i] == '9';
        d[i] = up ? '0' : char(d[i] + 1);
    }
    if (up)
        d.insert(0, "1");
    // The whole part is always kept, so the point is still there.
    while (d.back() == '0')
        d.pop_back();
    if (d.back() == '.')
        d.pop_back();
    return d;
}

// A factor outside the range is taken at the nearer end of it (anything not
// above 0, NaN too, as 0).
void kit_set_speed(double factor)
{
    {
        std::lock_guard<std::mutex> lock(mu);
        speed = in_range(factor);
        if (!opened)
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
    return speed;
}

void kit_set_paused(bool p)
{
    std::int64_t now = platform::now_ns();
    {
        std::lock_guard<std::mutex> lock(mu);
        if (p == paused)
            return;
        set_paused_locked(p, now);
    }
    retitle();
}

bool kit_paused()
{
    std::lock_guard<std::mutex> lock(mu);
    return paused;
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

void kit_tick_ended(long long tick)
{
    wait_owed();  // the tick ends at its last frame's slot
    std::int64_t now = platform::now_ns();
    {
        std::lock_guard<std::mutex> lock(mu);
        if (!step_due && !(seeking && tick >= seek_to))
            return;
        set_paused_locked(true, now);
    }
    retitle();
}
