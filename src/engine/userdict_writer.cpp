#include "userdict_writer.h"

#include <memory>

#include "atomic_file.h"
#include "dongle_log.h"

void UserdictWriter::submit(const std::string& path, std::string bytes) {
    auto snapshot = std::make_shared<const std::string>(std::move(bytes));
    thread_.submit([this, path, snapshot] { write(path, *snapshot); });
}

int UserdictWriter::waitIdle() {
    thread_.waitIdle();
    std::lock_guard<std::mutex> lock(mutex_);
    return lastResult_;
}

bool UserdictWriter::busy() const { return thread_.busy(); }

bool UserdictWriter::isOwnWrite(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_.exists && KestimeCfg::stampOf(path) == written_;
}

bool UserdictWriter::lastWriteFailed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastResult_ != 0;
}

void UserdictWriter::write(const std::string& path, const std::string& bytes) {
    const int rc = replaceFileAtomically(path, bytes.data(), bytes.size());
    const KestimeCfg::FileStamp stamp = KestimeCfg::stampOf(path);
    if (rc != 0) DONGLELOG_ERROR("UserdictWriter | %s not written, ret:%d", path.c_str(), rc);
    std::lock_guard<std::mutex> lock(mutex_);
    if (rc == 0) written_ = stamp;
    lastResult_ = rc;
}
