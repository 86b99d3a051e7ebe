// Writes snapshots of the user dictionary on a thread of its own, so that the
// disk (and its sync) never holds up typing. One write at a time; a snapshot
// handed in while another is written replaces any still waiting, so the newest
// always lands last. Each file is replaced atomically.
//
// The writer also keeps what it knows of the file the engine's dictionary is
// in step with: the file last loaded, then each of our own writes. A snapshot
// lands only over that file (or one holding its bytes), judged by exchanging
// it with the file in place: a dictionary another program put in place (an
// account restore), even one renamed there at the last moment, goes back and
// is read before anything is written over it, and a snapshot of the
// dictionary before a reload never lands after it. Its lock is never held
// across a call to the file system, so that typing never waits for the disk.
// A write that fails (no descriptor, no room) keeps its snapshot, which is
// tried again later.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "kestime_cfg.h"
#include "known_file.h"
#include "latest_job_thread.h"
#include "retry_delay.h"

class UserdictWriter {
public:
    // The file was replaced by another program after the dictionary was read
    // from it (or written): not written over.
    static constexpr int kReplaced = -5;  // replaceFileAtomically's "given up"
    // A failed write is tried again no sooner than this after the last try,
    // and the wait doubles with each failure up to kRetryMax.
    static constexpr std::chrono::milliseconds kRetryFirst = RetryDelay::kFirst;
    static constexpr std::chrono::milliseconds kRetryMax = RetryDelay::kMax;

    UserdictWriter() = default;
    UserdictWriter(const UserdictWriter&) = delete;
    UserdictWriter& operator=(const UserdictWriter&) = delete;

    // The engine's dictionary is now the one read from this file (its stamp
    // taken before the read; "no file" when there was none): snapshots of
    // what it held before are dropped, their words no longer counted.
    void rebase(const KnownFile& loaded);
    void rebase(const KestimeCfg::FileStamp& loaded) { rebase(KnownFile{loaded}); }
    // The file `was` (what the writer knew) turned out to hold the same bytes
    // under a new stamp: it is known as `now`, the words unsaved kept. False
    // when the writer knows another file by now.
    bool adopt(const KnownFile& was, const KnownFile& now);
    // What the writer knows of the file the dictionary is in step with.
    KnownFile known() const;
    KestimeCfg::FileStamp base() const { return known().stamp; }
    // The file at `path` is that file (looked at before the lock is taken).
    bool inStep(const std::string& path) const;

    // Queues the bytes for `path`, dropping a snapshot not yet started; `words`
    // were learned since the snapshot handed in before.
    void submit(const std::string& path, std::string bytes, int words = 0);
    // Makes a snapshot's bytes on the writer's thread: 0, or the failure's code.
    using Producer = std::function<int(std::string* bytes)>;
    // The same for bytes that `produce` makes on the writer's thread, so that
    // whoever hands a large snapshot in does not wait for its serialisation.
    void submit(const std::string& path, Producer produce, int words = 0);
    // Waits until nothing is waiting or being written; the last write's result:
    // 0, -3 (writing failed), -4 (no file could be created beside it),
    // kReplaced, or the producer's code when it made no bytes.
    int waitIdle();
    // A snapshot is waiting or being written.
    bool busy() const;
    // Words handed in whose snapshot has not landed yet.
    int unwritten() const;
    // Hands the snapshot of a failed write in again once its wait is over and
    // nothing newer is under way; true when it did.
    bool retryFailed();

private:
    struct Snapshot {
        std::string path;
        std::string bytes;
        unsigned generation = 0;  // of the dictionary it was taken from
        long long words = 0;      // handed-in words it holds, counted from the rebase
        unsigned long long serial = 0;
    };
    // A snapshot stamped with the dictionary it is taken from, its words and serial.
    std::shared_ptr<Snapshot> stamped(const std::string& path, int words);
    void write(const std::shared_ptr<const Snapshot>& snapshot);
    // The snapshot's dictionary is the engine's and the file found in place
    // is the one it is in step with.
    bool mayReplace(const Snapshot& snapshot, const std::string& found, const struct stat* status) const;
    void landed(const Snapshot& snapshot, const KnownFile& written);
    // Keeps a failed snapshot to try again; the wait before that.
    std::chrono::milliseconds failed(const std::shared_ptr<const Snapshot>& snapshot);

    mutable std::mutex mutex_;  // guards everything below but the thread; held across no file call
    KnownFile base_;
    unsigned generation_ = 0;
    long long handedIn_ = 0;            // words handed in since the rebase
    long long landed_ = 0;              // of these, those on disk
    unsigned long long submitted_ = 0;  // serial of the newest snapshot handed in
    int lastResult_ = 0;
    std::shared_ptr<const Snapshot> failed_;  // to try again
    std::chrono::steady_clock::time_point retryAt_;
    RetryDelay retryDelay_;
    // Declared last, so ended first: what is still waiting is written, then
    // the thread ends before the state its writes record.
    LatestJobThread thread_;
};
