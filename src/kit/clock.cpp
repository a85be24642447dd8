// The pace's clock: its rules, in kit/clock.h, as pure decisions.
#include "kit/clock.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

// A slot longer than this (a day) is cut to it, so that no sum of deadlines
// can overflow; the range of speeds keeps every real slot far below it.
constexpr double LONGEST_NS = 8.64e13;

}  // namespace

void Clock::set_paused(bool p, std::int64_t now)
{
    if (p)
        pause_start_ = now;
    else
        paused_total_ += now - pause_start_;
    paused_ = p;
    step_due_ = false;
    seeking_ = false;
}

void Clock::resume_to_tick_end(bool seek, long long to, std::int64_t now)
{
    if (paused_)
        set_paused(false, now);
    step_due_ = !seek;
    seeking_ = seek;
    seek_to_ = to;
}

bool Clock::tick_ended(long long tick, std::int64_t now)
{
    if (!step_due_ && !(seeking_ && tick >= seek_to_))
        return false;
    set_paused(true, now);
    return true;
}

std::int64_t Clock::frame_time(std::int64_t now) const
{
    return (paused_ ? pause_start_ : now) - paused_total_;
}

std::int64_t Clock::slot_ns(double fps) const
{
    double s = seeking_ ? 0 : speed_;
    if (!(fps > 0) || s <= 0)
        return 0;
    double ns = 1e9 / (fps * s);
    return std::llround(std::min(ns, LONGEST_NS));
}

Clock::Frame Clock::frame(std::int64_t slot, std::int64_t now, std::int64_t interval,
                          bool wakes_for_changes, bool (*nothing_new)())
{
    if (slot <= 0) {
        paced_ = false;  // a pace set later starts from its first frame
        ahead_ = 0;
        return Frame{.wait = true, .until = frame_time(now), .late = false};
    }
    std::int64_t t = frame_time(now);
    bool short_slot = slot < interval;
    if (!paced_) {
        next_slot_ = t + slot;
        paced_ = true;
    } else {
        next_slot_ += slot;
        if (t - next_slot_ > (short_slot ? SHORT_SLOTS_STALL_NS : STALL_SLOTS * slot))
            next_slot_ = t;  // a long stall: start afresh rather than race
    }
    std::int64_t wake = short_slot ? next_slot_ : std::max(next_slot_, last_shown_ + slot / 2);
    last_shown_ = std::max(wake, t);
    if (wake > t && wakes_for_changes && ahead_ < FRAMES_AHEAD_MAX && !paused_ && nothing_new()) {
        // Nothing to show at this slot: the next frame is drawn now and
        // waits for its own, or the end of the tick waits for this one.
        ++ahead_;
        owed_slot_ = wake;
        return Frame{.wait = false};
    }
    ahead_ = 0;
    bool late = wake <= t;  // a frame behind its slot still takes a pause
    return Frame{.wait = true, .until = wake, .late = late};
}

bool Clock::take_owed(std::int64_t* until)
{
    if (ahead_ == 0)
        return false;
    ahead_ = 0;
    *until = owed_slot_;
    return true;
}

std::int64_t Clock::intro_frame(std::int64_t slot, std::int64_t now)
{
    if (!intro_started_) {
        intro_next_ = frame_time(now);  // from the intro's first frame
        intro_started_ = true;
    }
    intro_next_ += slot;
    return intro_next_;
}

Clock::Look Clock::look(std::int64_t until, std::int64_t now) const
{
    std::int64_t left = until - (now - paused_total_);
    if (!paused_ && left <= 0)
        return Look{.done = true};
    // Paused: look again soon; the clock stands still meanwhile. A long
    // wait looks again too, so that a pause's sign is not late.
    return Look{.paused = paused_,
                .sleep_until = now + (paused_ ? LOOK_NS : std::min(left, SIGN_LOOK_NS))};
}

}  // namespace kit
