// One connected panel stream on the server side: the gRPC reader-writer of
// its createRec call and the stream's own writer thread. Writing on a thread
// per stream means a panel that stops reading stalls only its own messages,
// never the server's sender, the registry or other panels.
#pragma once

#include <grpcpp/grpcpp.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "ime.grpc.pb.h"

class ClientStream {
public:
    typedef grpc::ServerReaderWriter<Ime::ImeParam, Ime::ImeParam> ReaderWriter;

    // Both pointers belong to gRPC and stay valid until the read loop returns,
    // which calls shutdown() first.
    ClientStream(grpc::ServerContext* context, ReaderWriter* stream);
    ~ClientStream();
    ClientStream(const ClientStream&) = delete;
    ClientStream& operator=(const ClientStream&) = delete;

    void start();
    // Queues a message for the writer; `name` is only for the log.
    // 0 queued, 1 the stream is closed, -1 too many messages or bytes already waiting.
    int post(std::unique_ptr<Ime::ImeParam> message, const std::string& name);
    // Refuses further messages, lets a write in progress end (cancelling the
    // call when the panel does not take it within kStuckWriteGrace) and joins
    // the writer. After it returns the reader-writer is never touched again.
    void shutdown();
    // Ends the call from the server side: the read loop returns soon after.
    // Only while the read loop runs (the context is gRPC's until then).
    void cancel() { context_->TryCancel(); }

    struct Backlog {
        size_t count = 0;
        size_t bytes = 0;
    };
    // The messages waiting for the writer and their encoded size.
    Backlog backlog();

    // A panel that reads nothing cannot pile up memory without bound.
    static constexpr size_t kMaxPending = 10000;
    static constexpr size_t kMaxPendingBytes = 32u << 20;
    static constexpr std::chrono::seconds kStuckWriteGrace{2};

private:
    typedef std::pair<std::string, std::unique_ptr<Ime::ImeParam>> Pending;

    void writeLoop();
    bool takeNext(Pending* next);

    grpc::ServerContext* context_;
    ReaderWriter* stream_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Pending> pending_;
    size_t pendingBytes_ = 0;  // encoded size of pending_
    bool closed_ = false;
    bool writing_ = false;
    std::thread writer_;
};

// How the read loop and the registry refer to a stream.
typedef std::shared_ptr<ClientStream> GRPC_STREAM;
