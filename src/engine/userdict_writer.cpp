#include "userdict_writer.h"

#include <sys/stat.h>

#include <algorithm>

#include "atomic_file.h"
#include "dongle_log.h"

constexpr std::chrono::milliseconds UserdictWriter::kRetryFirst;
constexpr std::chrono::milliseconds UserdictWriter::kRetryMax;

namespace {

// `kept`: learned words not on disk after the write.
void logWrite(const std::string& path, int rc, const std::string& why, long long kept,
              std::chrono::milliseconds retryIn) {
    if (rc == kRefusedKeptAside) {
        DONGLELOG_ERROR(
            "UserdictWriter | %s written with the learned words; a file another program renamed onto it "
            "during the save could not be put back and is kept as %s: rename it to %s to use it instead",
            path.c_str(), why.c_str(), path.c_str());
    } else if (rc == UserdictWriter::kReplaced) {
        // Not ours to write over: the next check reads it, and says what that costs.
        DONGLELOG_WARN(
            "UserdictWriter | %s was replaced by another program, not written (%lld learned words not on "
            "disk); its dictionary is read at the next input",
            path.c_str(), kept);
    } else if (rc != 0) {
        DONGLELOG_ERROR(
            "UserdictWriter | %s not written (%s), ret:%d; %lld learned words kept, tried again in %lld ms",
            path.c_str(), why.c_str(), rc, kept, static_cast<long long>(retryIn.count()));
    }
}

}  // namespace

void UserdictWriter::rebase(const KnownFile& loaded) {
    std::lock_guard<std::mutex> lock(mutex_);
    base_ = loaded;
    ++generation_;
    handedIn_ = 0;
    landed_ = 0;
    lastResult_ = 0;
    failed_.reset();
    retryDelay_.reset();
}

bool UserdictWriter::adopt(const KnownFile& was, const KnownFile& now) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!(base_ == was)) return false;
    base_ = now;
    return true;
}

KnownFile UserdictWriter::known() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return base_;
}

bool UserdictWriter::inStep(const std::string& path) const {
    const KestimeCfg::FileStamp file = KestimeCfg::stampOf(path);
    return file == base();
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

bool UserdictWriter::mayReplace(const Snapshot& snapshot, const std::string& found,
                                const struct stat* status) const {
    KnownFile base;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (snapshot.generation != generation_) return false;  // of a dictionary read over since
        base = base_;
    }
    if (!status) return !base.stamp.exists;
    // Also a copy of that file with its time kept, or the same bytes written in place.
    return holdsKnownFile(found, KestimeCfg::stampOf(*status), base);
}

void UserdictWriter::write(const std::shared_ptr<const Snapshot>& snapshot) {
    const Snapshot& s = *snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (s.generation != generation_) return;  // of a dictionary read over since
    }
    struct stat status;
    std::string why;
    const int rc = replaceExpectedFile(
        s.path, s.bytes.data(), s.bytes.size(),
        [&](const std::string& found, const struct stat* st) { return mayReplace(s, found, st); }, &status,
        &why);
    // Ours is in place also when the file it refused could not go back.
    const bool inPlace = rc == 0 || rc == kRefusedKeptAside;
    const KnownFile written =
        inPlace ? knownFileOf(KestimeCfg::stampOf(status), s.bytes.data(), s.bytes.size()) : KnownFile();
    std::chrono::milliseconds retryIn{0};
    long long kept = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (s.generation != generation_) return;  // read over meanwhile: the next check reads what is there
        if (inPlace) {
            landed(s, written);
        } else {
            lastResult_ = rc;
            if (rc != kReplaced) retryIn = failed(snapshot);
        }
        kept = handedIn_ - landed_;
    }
    // Logged with no lock held: the log is a file too.
    logWrite(s.path, rc, why, kept, retryIn);
}

void UserdictWriter::landed(const Snapshot& snapshot, const KnownFile& written) {
    base_ = written;
    landed_ = std::max(landed_, snapshot.words);
    lastResult_ = 0;
    retryDelay_.reset();
}

std::chrono::milliseconds UserdictWriter::failed(const std::shared_ptr<const Snapshot>& snapshot) {
    const std::chrono::milliseconds wait = retryDelay_.next();
    // The words stay in the engine; a newer snapshot handed in meanwhile holds them too.
    if (snapshot->serial == submitted_ && snapshot->generation == generation_) failed_ = snapshot;
    retryAt_ = std::chrono::steady_clock::now() + wait;
    return wait;
}
