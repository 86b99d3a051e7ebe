#include "userdict_writer.h"

#include "atomic_file.h"
#include "dongle_log.h"

UserdictWriter::~UserdictWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void UserdictWriter::submit(const std::string& path, std::string bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pendingPath_ = path;
        pendingBytes_ = std::move(bytes);
        pending_ = true;
        if (!thread_.joinable()) thread_ = std::thread(&UserdictWriter::run, this);
    }
    wake_.notify_all();
}

int UserdictWriter::waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !writing_; });
    return lastResult_;
}

bool UserdictWriter::busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_ || writing_;
}

bool UserdictWriter::isOwnWrite(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_.exists && KestimeCfg::stampOf(path) == written_;
}

bool UserdictWriter::lastWriteFailed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastResult_ != 0;
}

void UserdictWriter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stop_; });
        // What is waiting is written before the end: it holds learned words.
        if (pending_) {
            writeOne(lock);
            continue;
        }
        return;
    }
}

void UserdictWriter::writeOne(std::unique_lock<std::mutex>& lock) {
    const std::string path = std::move(pendingPath_);
    const std::string bytes = std::move(pendingBytes_);
    pending_ = false;
    writing_ = true;
    lock.unlock();
    const int rc = replaceFileAtomically(path, bytes.data(), bytes.size());
    const KestimeCfg::FileStamp stamp = KestimeCfg::stampOf(path);
    if (rc != 0) DONGLELOG_ERROR("UserdictWriter | %s not written, ret:%d", path.c_str(), rc);
    lock.lock();
    if (rc == 0) written_ = stamp;
    lastResult_ = rc;
    writing_ = false;
    if (!pending_) idle_.notify_all();
}
