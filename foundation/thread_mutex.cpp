/*
 * Keeps a recursive pthread mutex on the heap behind a pointer that may be null: the constructor
 * builds it through open, the destructor drops it through close, and acquire, tryAcquire and
 * release skip the pthread call while it is null. Since open calls close first, every open
 * replaces any existing mutex with a fresh unlocked one.
 */
#include "thread_mutex.h"

#include <cerrno>
#include <new>

thread_mutex::thread_mutex() : mutex_(nullptr) {
    // A failed creation leaves mutex_ null; acquire and release then do nothing
    // rather than touch an invalid mutex.
    open(nullptr);
}

thread_mutex::~thread_mutex() { close(); }

int thread_mutex::open(const char* /*name*/) {
    close();
    pthread_mutexattr_t attr;
    int rc = pthread_mutexattr_init(&attr);
    if (rc != 0) return rc;
    rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    if (rc == 0) {
        pthread_mutex_t* m = new (std::nothrow) pthread_mutex_t;
        if (!m) {
            rc = ENOMEM;
        } else if ((rc = pthread_mutex_init(m, &attr)) != 0) {
            delete m;
        } else {
            mutex_ = m;
        }
    }
    pthread_mutexattr_destroy(&attr);
    return rc;
}

int thread_mutex::close(bool /*force*/) {
    if (mutex_) {
        pthread_mutex_destroy(mutex_);
        delete mutex_;
        mutex_ = nullptr;
    }
    return 0;
}

int thread_mutex::acquire(int /*time_out*/) {
    if (mutex_) pthread_mutex_lock(mutex_);
    return 0;
}

// With no mutex there is nothing to wait for, so this reports success.
bool thread_mutex::tryAcquire() { return !mutex_ || pthread_mutex_trylock(mutex_) == 0; }

int thread_mutex::release() {
    if (mutex_) pthread_mutex_unlock(mutex_);
    return 0;
}
