/*
 * Queues outgoing messages for one server-side stream and writes them from the stream's own
 * thread. post appends under mutex_ and wakes writeLoop, which takes one message at a time, sets
 * writing_, writes outside the lock and clears writing_ afterwards. end and shutdown both set
 * closed_ and drop the backlog. end only cancels the call, while shutdown waits up to
 * kStuckWriteGrace for writing_ to clear, cancels if it does not, and joins the writer.
 */
#include "clientstream.h"

#include <utility>

#include "dongle_log.h"

// Out-of-class definitions for the constexpr members, needed before C++17 when they are odr-used.
constexpr size_t ClientStream::kMaxPending;
constexpr std::chrono::seconds ClientStream::kStuckWriteGrace;

namespace {
std::atomic<uint64_t> nextStreamId{1};
}  // namespace

ClientStream::ClientStream(grpc::ServerContext* context, ReaderWriter* stream)
    : id_(nextStreamId.fetch_add(1)), context_(context), stream_(stream) {}

ClientStream::~ClientStream() { shutdown(); }

void ClientStream::start() { writer_ = std::thread(&ClientStream::writeLoop, this); }

int ClientStream::post(std::unique_ptr<Ime::ImeParam> message, const std::string& name,
                       StreamBudget::Charge charge) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (closed_) return 1;
        // With 10000 messages already waiting, the next one is refused with -1 and is not queued.
        if (pending_.size() >= kMaxPending) {
            DONGLELOG_ERROR("ClientStream::post | clientname:%s, %zu messages waiting, dropped", name.c_str(),
                            pending_.size());
            return -1;
        }
        pending_.push_back(Pending{name, std::move(message), std::move(charge)});
    }
    cv_.notify_all();
    return 0;
}

bool ClientStream::accepting() {
    std::lock_guard<std::mutex> guard(mutex_);
    return !closed_;
}

bool ClientStream::takeNext(Pending* next) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return closed_ || !pending_.empty(); });
    // Returns false once closed, which ends the writer thread.
    if (closed_) return false;
    *next = std::move(pending_.front());
    pending_.pop_front();
    writing_ = true;
    return true;
}

void ClientStream::writeLoop() {
    for (;;) {
        // Emptied outside the lock: giving its bytes back takes the budget's lock.
        Pending next;
        if (!takeNext(&next)) return;
        const bool ok = stream_->Write(*next.message);
        if (ok) {
            DONGLELOG_INFO("ImeGrpcSvrRstMgr::SyncSendData | clientname:%s, write succ", next.name.c_str());
        } else {
            DONGLELOG_ERROR("ImeGrpcSvrRstMgr::SyncSendData | clientname:%s, write false", next.name.c_str());
        }
        next = Pending();
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // writing_ is cleared under the lock and then notified; shutdown's wait_for watches
            // for exactly this.
            writing_ = false;
        }
        cv_.notify_all();
    }
}

void ClientStream::end() {
    std::deque<Pending> dropped;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (closed_) return;
        closed_ = true;
        dropped.swap(pending_);
        // The read loop still runs (it sets closed_ itself before it returns), so
        // the context is valid; a write in progress fails at once.
        context_->TryCancel();
    }
    cv_.notify_all();
    DONGLELOG_WARN("ClientStream::end | stream:%p ended, %zu messages dropped", static_cast<void*>(this),
                   dropped.size());
}

void ClientStream::shutdown() {
    std::deque<Pending> dropped;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Returns early only once the writer has been joined; after end() alone a later shutdown
        // still joins the thread.
        if (closed_ && !writer_.joinable()) return;
        closed_ = true;
        dropped.swap(pending_);
        cv_.notify_all();
        // If the write ends within the grace period no cancel is needed; otherwise cancelling
        // makes the blocked Write fail so the join below can complete.
        if (!cv_.wait_for(lock, kStuckWriteGrace, [this] { return !writing_; })) {
            DONGLELOG_WARN("ClientStream::shutdown | write stuck, cancelling the call");
            context_->TryCancel();
        }
    }
    if (writer_.joinable()) writer_.join();
}
