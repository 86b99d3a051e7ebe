// A recursive POSIX mutex and the scope guard that holds it.
// Recursive so that code already holding a lock can call code that takes the
// same lock (the IPC server and the dispatcher rely on this).
#pragma once

#include <pthread.h>

class thread_mutex {
public:
    thread_mutex();
    ~thread_mutex();
    thread_mutex(const thread_mutex&) = delete;
    thread_mutex& operator=(const thread_mutex&) = delete;

    // Replaces any held mutex by a new, unlocked recursive one; the name is unused.
    // Returns 0 or the error number of the creation.
    int open(const char* name);
    // Destroys the held mutex, if any; the flag is unused. Always 0.
    int close(bool force = false);
    // Waits until the mutex is free (the time-out is unused). Always 0.
    int acquire(int time_out = -1);
    // Takes the mutex only when it is free (or held by this thread already).
    bool tryAcquire();
    int release();

    // The names the rest of the system uses.
    void lock() { acquire(-1); }
    void unlock() { release(); }

private:
    pthread_mutex_t* mutex_;
};

// Holds a lock for the extent of a scope; a guard over no lock does nothing.
template <typename T>
class mutex_guard {
public:
    explicit mutex_guard(T& lock) : lock_(&lock) { lock_->acquire(-1); }
    explicit mutex_guard(T* lock) : lock_(lock) {
        if (lock_) lock_->acquire(-1);
    }
    ~mutex_guard() {
        if (lock_) lock_->release();
    }
    mutex_guard(const mutex_guard&) = delete;
    mutex_guard& operator=(const mutex_guard&) = delete;

private:
    T* lock_;
};
