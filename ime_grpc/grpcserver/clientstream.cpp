#include "clientstream.h"

#include "dongle_log.h"

constexpr size_t ClientStream::kMaxPending;
constexpr std::chrono::seconds ClientStream::kStuckWriteGrace;

ClientStream::ClientStream(grpc::ServerContext* context, ReaderWriter* stream)
    : context_(context), stream_(stream) {}

ClientStream::~ClientStream() { shutdown(); }

void ClientStream::start() { writer_ = std::thread(&ClientStream::writeLoop, this); }

int ClientStream::post(std::unique_ptr<Ime::ImeParam> message, const std::string& name) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (closed_) return 1;
        if (pending_.size() >= kMaxPending) {
            DONGLELOG_ERROR("ClientStream::post | clientname:%s, %zu messages waiting, dropped", name.c_str(),
                            pending_.size());
            return -1;
        }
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
        cv_.notify_all();
        if (!cv_.wait_for(lock, kStuckWriteGrace, [this] { return !writing_; })) {
            DONGLELOG_WARN("ClientStream::shutdown | write stuck, cancelling the call");
            context_->TryCancel();
        }
    }
    if (writer_.joinable()) writer_.join();
}
