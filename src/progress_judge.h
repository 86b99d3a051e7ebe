// Tells a thread that goes on from a stuck one, from its own signs of
// progress and from looks at it as the kernel keeps it (ThreadActivity). It
// goes on while it runs, and while it is ready to run for much of the time
// but waits for a CPU, as on a busy machine. It is stuck once it has neither
// given a sign nor been seen going on for the bound: asleep or blocked, also
// when it wakes up briefly now and then and each wake-up waits a few
// milliseconds for a CPU. Pure: the caller brings the looks and the time.
#pragma once

#include <chrono>

#include "thread_activity.h"

class ProgressJudge {
public:
    typedef std::chrono::steady_clock Clock;

    // `lookEvery`: how often a wait for the thread looks at it.
    explicit ProgressJudge(std::chrono::milliseconds lookEvery);

    // A sign of progress of the thread's own (a step begun, a piece of a file
    // read), with a look at it then.
    void progressed(const ThreadLook& look);
    // A look from another thread; true when the thread went on since the look
    // before, which then counts as progress. One that comes less than half of
    // lookEvery after the look before tells nothing and is passed over.
    bool look(const ThreadLook& look);
    // No progress for `bound` by `now`, and no look to come is to settle
    // whether the thread waited for a CPU all along (see unsettled).
    bool stuck(Clock::time_point now, std::chrono::milliseconds bound) const;
    Clock::time_point progressAt() const { return progressAt_; }
    // The last look saw the thread ready to run, and none just before it did:
    // ready all along, or caught in a short wake-up? The next look settles it.
    bool unsettled() const { return unsettled_; }
    std::chrono::milliseconds lookEvery() const { return lookEvery_; }

private:
    bool wentOn(const ThreadLook& look) const;

    std::chrono::milliseconds lookEvery_;
    Clock::time_point progressAt_;
    ThreadLook last_;  // the last sign of progress or look taken
    bool unsettled_ = false;
};
