// The pace's clock: the speed, the pause, a step or seek and the frame
// schedule, as plain state with pure decisions. Every decision is handed the
// platform's time; the kit acts on what it is told (wait until when, show or
// go on), so that each rule can be tried against a clock of a test's own. No
// lock here: the kit keeps the clock under its pace lock.
#pragma once

#include <cstdint>

namespace kit {

// More than this many slots behind, the schedule starts afresh rather than
// race to catch up.
constexpr int STALL_SLOTS = 4;
// Frames shorter than the display's interval are not shown one by one, so
// catching up on them is not seen: a stall up to this long (a browser's
// garbage collection or a slow paint) is caught up in full.
constexpr std::int64_t SHORT_SLOTS_STALL_NS = 250'000'000;
// On a platform that wakes for changes: how many frames in a row may go on
// without waiting for their slot.
constexpr int FRAMES_AHEAD_MAX = 2;
// How often a pause looks whether it has ended, and a long wait whether a
// sign is due.
constexpr std::int64_t LOOK_NS = 5'000'000;
constexpr std::int64_t SIGN_LOOK_NS = 50'000'000;

class Clock {
public:
    // --- the settings ---------------------------------------------------------
    // The speed factor divides every slot; 0 removes the waits.
    void set_speed(double s)
    {
        speed_ = s;
    }
    double speed() const
    {
        return speed_;
    }
    bool paused() const
    {
        return paused_;
    }
    bool seeking() const
    {
        return seeking_;
    }
    long long seek_to() const
    {
        return seek_to_;
    }
    // Starts or ends a pause at now; either ends a step or seek.
    void set_paused(bool p, std::int64_t now);
    // Goes on (out of a pause too) until a tick's end: the next one for a
    // step, the end of tick `to` for a seek (played with no waits).
    void resume_to_tick_end(bool seek, long long to, std::int64_t now);
    // The program's tick `tick` has ended at now: true when the pause that a
    // step or seek asked for begins here.
    bool tick_ended(long long tick, std::int64_t now);

    // --- time -------------------------------------------------------------------
    // The frame clock: now with every pause left out; it stands still while
    // paused, so that on resume the tick goes on where it stopped.
    std::int64_t frame_time(std::int64_t now) const;
    // One slot of 1/fps second at the speed, in nanoseconds, or 0 for no
    // waits (no speed, or a seek); never overflows.
    std::int64_t slot_ns(double fps) const;

    // --- a frame ----------------------------------------------------------------
    // What a frame does before it is shown.
    struct Frame {
        // Wait until `until` on the frame clock, holding through any pause
        // (a time already past holds only while paused), then give the
        // platform control as platform::yield says, with late: the frame was
        // behind its slot. A wait that slept has just given it; one whose
        // time had passed (no pace, a frame behind, or the clock moved on
        // while it was decided) has not, and a page must still get its turn.
        // false: the frame goes on at once, without either, and its slot is
        // owed (see take_owed).
        bool wait = true;
        std::int64_t until = 0;
        bool late = false;
    };
    // The frame of delay_fps whose slot is `slot` (slot_ns), at now, on a
    // display that shows a picture every interval nanoseconds. Slots are
    // absolute deadlines: a late frame is caught up so that the average rate
    // holds, at no more than half a slot per frame (an overrun is followed
    // by a few shorter frames, not by a burst shown at once), except that
    // slots shorter than the interval, which are not shown one by one, catch
    // up at once; more than STALL_SLOTS slots behind (SHORT_SLOTS_STALL_NS
    // for short slots) the schedule starts afresh. When wakes_for_changes
    // (platform::WAKES_FOR_CHANGES), a frame ahead of its slot that shows
    // nothing new (nothing_new(): it puts nothing and no input waits) goes on
    // at once, at most FRAMES_AHEAD_MAX in a row and never while paused;
    // nothing_new is asked only then.
    Frame frame(std::int64_t slot, std::int64_t now, std::int64_t interval, bool wakes_for_changes,
                bool (*nothing_new)());
    // The slot owed by frames that went on without waiting, if any: waited
    // for before anything the program shows that is not a frame (the end of
    // a tick). False when none is owed.
    bool take_owed(std::int64_t* until);
    // A frame of the intro before the program's first (a logo): its deadline,
    // a slot after the intro's previous frame, on the frame clock.
    std::int64_t intro_frame(std::int64_t slot, std::int64_t now);

    // --- a wait -----------------------------------------------------------------
    // While waiting for `until` on the frame clock, at now: done, or sleep
    // until sleep_until (platform clock), showing the newest frame first
    // when paused.
    struct Look {
        bool done = false;
        bool paused = false;
        std::int64_t sleep_until = 0;
    };
    Look look(std::int64_t until, std::int64_t now) const;

private:
    double speed_ = 1.0;
    bool paused_ = false;
    std::int64_t pause_start_ = 0;   // when the pause began
    std::int64_t paused_total_ = 0;  // the pauses before it, left out of the frame clock
    bool step_due_ = false;          // pause when the tick in progress ends
    bool seeking_ = false;           // no waits until seek_to_ has ended, then pause
    long long seek_to_ = 0;

    bool paced_ = false;           // a frame has set the schedule: the next slot follows it
    std::int64_t next_slot_ = 0;   // on the frame clock
    std::int64_t last_shown_ = 0;  // when the last frame's wait ended, on the frame clock
    int ahead_ = 0;                // frames in a row gone on without waiting
    std::int64_t owed_slot_ = 0;   // the slot of the last of them
    bool intro_started_ = false;
    std::int64_t intro_next_ = 0;
};

// One put per display interval: when frames come faster than the display
// shows them, a frame is put only once the last put is nearly an interval
// old; the others wait for a later put, the newest in place of the older.
class PutRate {
public:
    // Whether a frame due every slot nanoseconds (0: no waits) is put now,
    // on a display that shows a picture every interval nanoseconds.
    bool due(std::int64_t slot, std::int64_t interval, std::int64_t now) const
    {
        return !(slot < interval && put_once_ && now - last_put_ < interval - slot / 2);
    }
    void put(std::int64_t now)
    {
        last_put_ = now;
        put_once_ = true;
    }

private:
    std::int64_t last_put_ = 0;
    bool put_once_ = false;
};

}  // namespace kit
