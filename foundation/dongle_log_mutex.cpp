/*
 * Backs the thread lock with a heap-allocated pthread mutex made by open and destroyed by close.
 * acquire and release do nothing while no mutex exists, so a lock built without open_now
 * serialises nothing until it is opened.
 */
#include "dongle_log_mutex.h"

#include <cstdio>
#include <new>

DongleLog_Thread_Mutex::DongleLog_Thread_Mutex(bool open_now) : mutex_(nullptr) {
    if (open_now) open(nullptr);
}

DongleLog_Thread_Mutex::~DongleLog_Thread_Mutex() { close(false); }

int DongleLog_Thread_Mutex::open(const char*) {
    close(false);
    // Allocation failure returns -1 and a failed init returns the pthread error; either way mutex_
    // stays null.
    pthread_mutex_t* m = new (std::nothrow) pthread_mutex_t;
    if (!m) return -1;
    int rc = pthread_mutex_init(m, nullptr);
    if (rc != 0) {
        delete m;
        return rc;
    }
    mutex_ = m;
    return 0;
}

int DongleLog_Thread_Mutex::close(bool) {
    if (mutex_) {
        pthread_mutex_destroy(mutex_);
        delete mutex_;
        mutex_ = nullptr;
    }
    return 0;
}

int DongleLog_Thread_Mutex::acquire(int) {
    if (mutex_) pthread_mutex_lock(mutex_);
    return 0;
}

int DongleLog_Thread_Mutex::release() {
    if (mutex_) pthread_mutex_unlock(mutex_);
    return 0;
}

DongleLog_Win32_Process_Mutex::DongleLog_Win32_Process_Mutex(const char* name, bool open_now)
    : mutex_(nullptr), name_{} {
    if (name) snprintf(name_, sizeof(name_), "%s", name);
    if (open_now) open(name_);
}
