// The wait before a failed write of the user's files is tried again: a second
// at first, doubling with each failure up to five minutes. A disk that is
// freed soon is seen soon; one that stays full costs a try every few minutes.
#pragma once

#include <algorithm>
#include <chrono>

class RetryDelay {
public:
    static constexpr std::chrono::milliseconds kFirst{1000};
    static constexpr std::chrono::milliseconds kMax{300000};

    // The wait before the next try; the one after it is twice as long.
    std::chrono::milliseconds next() {
        const std::chrono::milliseconds wait = wait_;
        wait_ = std::min(wait_ * 2, kMax);
        return wait;
    }
    // A write landed: the next failure waits kFirst again.
    void reset() { wait_ = kFirst; }

private:
    std::chrono::milliseconds wait_ = kFirst;
};
