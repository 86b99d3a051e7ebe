// Writes snapshots of the user dictionary on a thread of its own, so that the
// disk (and its sync) never holds up typing. One write at a time; a snapshot
// handed in while another is written replaces any still waiting, so the newest
// always lands last. Each file is replaced atomically.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "kestime_cfg.h"

class UserdictWriter {
public:
    UserdictWriter() = default;
    UserdictWriter(const UserdictWriter&) = delete;
    UserdictWriter& operator=(const UserdictWriter&) = delete;
    // Writes what is still waiting, then ends the thread.
    ~UserdictWriter();

    // Queues the bytes for `path`, dropping a snapshot not yet started.
    void submit(const std::string& path, std::string bytes);
    // Waits until nothing is waiting or being written; the last write's result:
    // 0, -3 (writing failed) or -4 (no file could be created beside it).
    int waitIdle();
    // A snapshot is waiting or being written.
    bool busy() const;
    // The file at `path` is the one our last write left there.
    bool isOwnWrite(const std::string& path) const;
    // The last finished write failed (its words are on disk only after a later one).
    bool lastWriteFailed() const;

private:
    void run();
    void writeOne(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::thread thread_;  // started by the first snapshot
    bool pending_ = false;
    bool writing_ = false;
    bool stop_ = false;
    std::string pendingPath_;
    std::string pendingBytes_;
    KestimeCfg::FileStamp written_;
    int lastResult_ = 0;
};
