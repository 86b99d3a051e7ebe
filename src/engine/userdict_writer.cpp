#include "userdict_writer.h"

#include <sys/stat.h>

#include <algorithm>

#include "atomic_file.h"
#include "dongle_log.h"

constexpr std::chrono::milliseconds UserdictWriter::kRetryFirst;
constexpr std::chrono::milliseconds UserdictWriter::kRetryMax;

void UserdictWriter::rebase(const KestimeCfg::FileStamp& loaded) {
    std::lock_guard<std::mutex> lock(mutex_);
    base_ = loaded;
    ++generation_;
    handedIn_ = 0;
    landed_ = 0;
    lastResult_ = 0;
    failed_.reset();
    retryWait_ = kRetryFirst;
}

KestimeCfg::FileStamp UserdictWriter::base() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return base_;
}

bool UserdictWriter::inStep(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return KestimeCfg::stampOf(path) == base_;
}

std::shared_ptr<UserdictWriter::Snapshot> UserdictWriter::stamped(const std::string& path, int words) {
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->path = path;
    std::lock_guard<std::mutex> lock(mutex_);
    handedIn_ += words;
    snapshot->generation = generation_;
    snapshot->words = handedIn_;
    snapshot->serial = ++submitted_;
    failed_.reset();  // this one holds its words too
    return snapshot;
}

void UserdictWriter::submit(const std::string& path, std::string bytes, int words) {
    std::shared_ptr<Snapshot> snapshot = stamped(path, words);
    snapshot->bytes = std::move(bytes);
    std::shared_ptr<const Snapshot> job = std::move(snapshot);
    thread_.submit([this, job] { write(job); });
}

void UserdictWriter::submit(const std::string& path, Producer produce, int words) {
    std::shared_ptr<Snapshot> job = stamped(path, words);
    thread_.submit([this, job, produce] {
        const int rc = produce(&job->bytes);
        if (rc == 0) {
            write(job);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (job->generation != generation_) return;  // of a dictionary read over since
        // The words stay in the engine: the next save or the flush at the end holds them.
        DONGLELOG_ERROR("UserdictWriter | %s: the engine gave no bytes, ret:%d", job->path.c_str(), rc);
        lastResult_ = rc;
    });
}

int UserdictWriter::waitIdle() {
    thread_.waitIdle();
    std::lock_guard<std::mutex> lock(mutex_);
    return lastResult_;
}

bool UserdictWriter::busy() const { return thread_.busy(); }

int UserdictWriter::unwritten() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(handedIn_ - landed_);
}

bool UserdictWriter::retryFailed() {
    std::shared_ptr<const Snapshot> job;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failed_ || std::chrono::steady_clock::now() < retryAt_) return false;
        job.swap(failed_);
    }
    DONGLELOG_INFO("UserdictWriter | %s: trying again after a failed write", job->path.c_str());
    thread_.submit([this, job] { write(job); });
    return true;
}

bool UserdictWriter::mayLand(const Snapshot& snapshot) const {
    return snapshot.generation == generation_ && KestimeCfg::stampOf(snapshot.path) == base_;
}

void UserdictWriter::write(const std::shared_ptr<const Snapshot>& snapshot) {
    const Snapshot& s = *snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (s.generation != generation_) return;  // of a dictionary read over since
    }
    // Held from the last look at the file through the rename, so that the
    // stamp kept is always the file's.
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    KestimeCfg::FileStamp written;
    const int rc =
        replaceFileAtomically(s.path, s.bytes.data(), s.bytes.size(), [&](const struct stat& temp) {
            lock.lock();
            written = KestimeCfg::stampOf(temp);  // the file renamed into place
            return mayLand(s);
        });
    if (!lock.owns_lock()) lock.lock();
    if (rc == 0) {
        landed(s, written);
    } else if (rc == kReplaced) {
        if (s.generation != generation_) return;  // a snapshot of a dictionary read over since
        // Not ours to write over: the next check reads it.
        lastResult_ = rc;
        DONGLELOG_WARN("UserdictWriter | %s was replaced by another program, not written", s.path.c_str());
    } else {
        failed(snapshot, rc);
    }
}

void UserdictWriter::landed(const Snapshot& snapshot, const KestimeCfg::FileStamp& written) {
    base_ = written;
    landed_ = std::max(landed_, snapshot.words);
    lastResult_ = 0;
    retryWait_ = kRetryFirst;
}

void UserdictWriter::failed(const std::shared_ptr<const Snapshot>& snapshot, int rc) {
    DONGLELOG_ERROR("UserdictWriter | %s not written, ret:%d; tried again in %lld ms", snapshot->path.c_str(),
                    rc, static_cast<long long>(retryWait_.count()));
    lastResult_ = rc;
    // The words stay in the engine; a newer snapshot handed in meanwhile holds them too.
    if (snapshot->serial == submitted_ && snapshot->generation == generation_) failed_ = snapshot;
    retryAt_ = std::chrono::steady_clock::now() + retryWait_;
    retryWait_ = std::min(retryWait_ * 2, kRetryMax);
}
