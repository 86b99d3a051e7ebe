// Writes snapshots of the user dictionary on a thread of its own, so that the
// disk (and its sync) never holds up typing. One write at a time; a snapshot
// handed in while another is written replaces any still waiting, so the newest
// always lands last. Each file is replaced atomically.
#pragma once

#include <mutex>
#include <string>

#include "kestime_cfg.h"
#include "latest_job_thread.h"

class UserdictWriter {
public:
    UserdictWriter() = default;
    UserdictWriter(const UserdictWriter&) = delete;
    UserdictWriter& operator=(const UserdictWriter&) = delete;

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
    void write(const std::string& path, const std::string& bytes);

    mutable std::mutex mutex_;  // guards the two below
    KestimeCfg::FileStamp written_;
    int lastResult_ = 0;
    // Declared last, so ended first: what is still waiting is written, then
    // the thread ends before the state its writes record.
    LatestJobThread thread_;
};
