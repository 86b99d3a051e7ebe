#include "clientstream.h"

#include <algorithm>

#include "dongle_log.h"

constexpr size_t ClientStream::kMaxPending;
constexpr size_t ClientStream::kMaxPendingBytes;
constexpr std::chrono::seconds ClientStream::kStuckWriteGrace;

ClientStream::ClientStream(grpc::ServerContext* context, ReaderWriter* stream)
    : context_(context), stream_(stream) {}

ClientStream::~ClientStream() { shutdown(); }

void ClientStream::start() { writer_ = std::thread(&ClientStream::writeLoop, this); }

int ClientStream::post(std::unique_ptr<Ime::ImeParam> message, const std::string& name) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (closed_) return 1;
        const size_t bytes = message->ByteSizeLong();
        // One message always fits an empty backlog, however large it is.
        if (pending_.size() >= kMaxPending ||
            (!pending_.empty() && pendingBytes_ + bytes > kMaxPendingBytes)) {
            DONGLELOG_ERROR("ClientStream::post | clientname:%s, %zu messages of %zu bytes waiting, dropped",
                            name.c_str(), pending_.size(), pendingBytes_);
            return -1;
        }
        pendingBytes_ += bytes;
        pending_.emplace_back(name, std::move(message));
    }
    cv_.notify_all();
    return 0;
}

bool ClientStream::takeNext(Pending* next) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return closed_ || !pending_.empty(); });
    if (closed_) return false;
    *next = std::move(pending_.front());
    pending_.pop_front();
    pendingBytes_ -= std::min(pendingBytes_, next->second->ByteSizeLong());
    writing_ = true;
    return true;
}

void ClientStream::writeLoop() {
    Pending next;
    while (takeNext(&next)) {
        const bool ok = stream_->Write(*next.second);
        if (ok) {
            DONGLELOG_INFO("ImeGrpcSvrRstMgr::SyncSendData | clientname:%s, write succ", next.first.c_str());
        } else {
            DONGLELOG_ERROR("ImeGrpcSvrRstMgr::SyncSendData | clientname:%s, write false",
                            next.first.c_str());
        }
        {
            std::lock_guard<std::mutex> guard(mutex_);
            writing_ = false;
        }
        cv_.notify_all();
    }
}

void ClientStream::shutdown() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (closed_ && !writer_.joinable()) return;
        closed_ = true;
        pending_.clear();
        pendingBytes_ = 0;
        cv_.notify_all();
        if (!cv_.wait_for(lock, kStuckWriteGrace, [this] { return !writing_; })) {
            DONGLELOG_WARN("ClientStream::shutdown | write stuck, cancelling the call");
            context_->TryCancel();
        }
    }
    if (writer_.joinable()) writer_.join();
}

ClientStream::Backlog ClientStream::backlog() {
    std::lock_guard<std::mutex> guard(mutex_);
    Backlog backlog;
    backlog.count = pending_.size();
    for (const Pending& p : pending_) backlog.bytes += p.second->ByteSizeLong();
    return backlog;
}
