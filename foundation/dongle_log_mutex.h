// Locks of the logging library. The engine serialises file writes, rotation
// and flushes under one plain (non-recursive) thread mutex.
#pragma once

#include <pthread.h>

class DongleLog_Mutex {
public:
    virtual int open(const char* name) = 0;
    virtual int close(bool force) = 0;
    virtual int acquire(int time_out) = 0;
    virtual int release() = 0;
    virtual const char* name() = 0;

protected:
    // Never deleted through this interface.
    ~DongleLog_Mutex() = default;
};

class DongleLog_Thread_Mutex : public DongleLog_Mutex {
public:
    explicit DongleLog_Thread_Mutex(bool open_now = false);
    virtual ~DongleLog_Thread_Mutex();
    DongleLog_Thread_Mutex(const DongleLog_Thread_Mutex&) = delete;
    DongleLog_Thread_Mutex& operator=(const DongleLog_Thread_Mutex&) = delete;

    // Replaces a held mutex by a new one; the name is not used.
    int open(const char* name) override;
    int close(bool force = false) override;
    // Waits until the mutex is free; the time-out is not used.
    int acquire(int time_out = -1) override;
    int release() override;
    const char* name() override { return nullptr; }

private:
    pthread_mutex_t* mutex_;
};

// Locks between the threads of one process only; kept for completeness.
class DongleLog_Unix_Process_Mutex : public DongleLog_Thread_Mutex {
public:
    explicit DongleLog_Unix_Process_Mutex(bool open_now = false) : DongleLog_Thread_Mutex(open_now) {}
    int open(const char* name) override { return DongleLog_Thread_Mutex::open(name); }
    int close(bool force = false) override { return DongleLog_Thread_Mutex::close(force); }
    int acquire(int time_out = -1) override { return DongleLog_Thread_Mutex::acquire(time_out); }
    int release() override { return DongleLog_Thread_Mutex::release(); }
    const char* name() override { return nullptr; }
};

// A named lock that does nothing on this platform.
class DongleLog_Win32_Process_Mutex : public DongleLog_Mutex {
public:
    explicit DongleLog_Win32_Process_Mutex(const char* name = nullptr, bool open_now = false);
    virtual ~DongleLog_Win32_Process_Mutex() = default;

    int open(const char*) override { return 0; }
    int close(bool = false) override { return 0; }
    int acquire(int = -1) override { return 0; }
    int release() override { return 0; }
    const char* name() override { return name_; }

private:
    void* mutex_;
    char name_[252];
};

// Holds a lock, which may be null, for the extent of a scope.
template <typename LOCK = DongleLog_Mutex>
class DongleLog_Mutex_Guard {
public:
    explicit DongleLog_Mutex_Guard(LOCK* lock) : lock_(lock) {
        if (lock_) lock_->acquire(-1);
    }
    ~DongleLog_Mutex_Guard() {
        if (lock_) lock_->release();
    }
    DongleLog_Mutex_Guard(const DongleLog_Mutex_Guard&) = delete;
    DongleLog_Mutex_Guard& operator=(const DongleLog_Mutex_Guard&) = delete;

private:
    LOCK* lock_;
};
