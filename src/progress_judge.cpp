#include "progress_judge.h"

namespace {

// The CPU time the thread must have used since the look before for that alone
// to count: the engine parsing inside one call shows only there. Below it: the
// odd wake-up of a blocked thread.
constexpr std::chrono::milliseconds kRunProgress{10};

}  // namespace

ProgressJudge::ProgressJudge(std::chrono::milliseconds lookEvery)
    : lookEvery_(lookEvery), progressAt_(Clock::now()) {
    last_.at = progressAt_;
}

void ProgressJudge::progressed(const ThreadLook& look) {
    progressAt_ = look.at;
    last_ = look;
    unsettled_ = false;
}

bool ProgressJudge::look(const ThreadLook& look) {
    // Looks close together would catch the same short wake-up.
    if (look.at - last_.at < lookEvery_ / 2) return false;
    if (wentOn(look)) {
        progressed(look);
        return true;
    }
    last_ = look;
    unsettled_ = look.runnable;
    return false;
}

bool ProgressJudge::wentOn(const ThreadLook& look) const {
    const Clock::duration span = look.at - last_.at;
    const std::chrono::nanoseconds ran = look.ran - last_.ran;
    if (ran >= kRunProgress) return true;
    // The waits the kernel counted (once the thread got the CPU) fill much of the span.
    const std::chrono::nanoseconds ready = ran + (look.waited - last_.waited);
    if (ready > std::chrono::nanoseconds::zero() && 2 * ready >= span) return true;
    // Seen ready at both ends of a span no longer than two looks apart: ready
    // all along, starved of the CPU.
    return look.runnable && last_.runnable && span <= 2 * lookEvery_;
}

bool ProgressJudge::stuck(Clock::time_point now, std::chrono::milliseconds bound) const {
    return !unsettled_ && now >= progressAt_ + bound;
}
