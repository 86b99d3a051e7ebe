// One connected panel stream on the server side: the gRPC reader-writer of
// its createRec call and the stream's own writer thread. Writing on a thread
// per stream means a panel that stops reading stalls only its own messages,
// never the server's sender, the registry or other panels.
#pragma once

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ime.grpc.pb.h"
#include "streambudget.h"

class ClientStream {
public:
    typedef grpc::ServerReaderWriter<Ime::ImeParam, Ime::ImeParam> ReaderWriter;

    // Both pointers belong to gRPC and stay valid until the read loop returns,
    // which calls shutdown() first.
    ClientStream(grpc::ServerContext* context, ReaderWriter* stream);
    ~ClientStream();
    ClientStream(const ClientStream&) = delete;
    ClientStream& operator=(const ClientStream&) = delete;

    // Unique for the life of the process, unlike the object's address.
    uint64_t id() const { return id_; }

    void start();
    // Queues a message for the writer, with the bytes it holds in the server;
    // `name` is only for the log. 0 queued, 1 the stream is closed, -1 too many
    // messages already waiting.
    int post(std::unique_ptr<Ime::ImeParam> message, const std::string& name, StreamBudget::Charge charge);
    // False once the stream is ending: it takes no more messages.
    bool accepting();
    // Refuses further messages, lets a write in progress end (cancelling the
    // call when the panel does not take it within kStuckWriteGrace) and joins
    // the writer. After it returns the reader-writer is never touched again.
    void shutdown();
    // Ends the call from the server side: the backlog is dropped now, a write in
    // progress fails and the read loop returns soon after. Does nothing once the
    // stream is closed.
    void end();
    // Ends the call from the server side: the read loop returns soon after.
    // Only while the read loop runs (the context is gRPC's until then).
    void cancel() { context_->TryCancel(); }
    // The call was cancelled (by either side). Only while the read loop runs.
    bool cancelled() { return context_->IsCancelled(); }

    // A panel that reads nothing cannot pile up messages without bound (their
    // bytes are bounded by the server's budget).
    static constexpr size_t kMaxPending = 10000;
    static constexpr std::chrono::seconds kStuckWriteGrace{2};

private:
    struct Pending {
        std::string name;
        std::unique_ptr<Ime::ImeParam> message;
        StreamBudget::Charge charge;
    };

    void writeLoop();
    bool takeNext(Pending* next);

    const uint64_t id_;
    grpc::ServerContext* context_;
    ReaderWriter* stream_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Pending> pending_;
    bool closed_ = false;
    bool writing_ = false;
    std::thread writer_;
};

// How the read loop and the registry refer to a stream.
typedef std::shared_ptr<ClientStream> GRPC_STREAM;
