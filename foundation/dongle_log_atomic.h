// A value that threads read without the engine lock while another thread may
// change it (level, output, style, time of the last configuration check).
// Unlike std::atomic it copies, so the configuration stays a plain value.
#pragma once

#include <atomic>

template <typename T>
class DongleLog_Atomic {
public:
    DongleLog_Atomic(T v = T()) : value_(v) {}
    DongleLog_Atomic(const DongleLog_Atomic& other) : value_(other.load()) {}
    DongleLog_Atomic& operator=(const DongleLog_Atomic& other) {
        store(other.load());
        return *this;
    }
    DongleLog_Atomic& operator=(T v) {
        store(v);
        return *this;
    }
    operator T() const { return load(); }

    // Each value stands alone: no ordering with other memory is needed.
    T load() const { return value_.load(std::memory_order_relaxed); }
    void store(T v) { value_.store(v, std::memory_order_relaxed); }

private:
    std::atomic<T> value_;
};
