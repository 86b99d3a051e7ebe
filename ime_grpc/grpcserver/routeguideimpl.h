// The gRPC service of the panel IPC: one read loop per panel stream.
#pragma once

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <list>
#include <mutex>
#include <set>
#include <string>

#include "ime.grpc.pb.h"
#include "sockettable.h"
#include "streamstatusnotify.h"

class RouteGuideImpl : public Ime::Ime::Service {
public:
    explicit RouteGuideImpl(StreamStatusNotify* notify);
    virtual ~RouteGuideImpl();

    // The server listens here only; a peer's socket is connected to it.
    static constexpr const char* kListenAddress = "127.0.0.1";
    // The port the server listens on; needed to recognise a peer's socket.
    void setServerPort(int port) { serverPort_ = port; }
    // Open streams in all, and per client name (a panel restarting in a loop).
    static constexpr int kMaxStreams = 64;
    static constexpr int kMaxStreamsPerName = 4;

    // Streams whose read loop is running.
    int activeStreams() const { return activeStreams_.load(); }

    grpc::Status createRec(grpc::ServerContext* context,
                           grpc::ServerReaderWriter<Ime::ImeParam, Ime::ImeParam>* stream) override;

private:
    // Any local user can reach 127.0.0.1: only processes of our own user may talk.
    // `since`: a moment after the call's connection was made.
    bool isPeerOurUser(grpc::ServerContext* context, SocketTable::Clock::time_point since);
    // Hands the message on; leaves `message` empty.
    void handleMessage(Ime::ImeParam& message, const GRPC_STREAM& stream);
    // Registers a new stream; at the cap the oldest stream that never logged in
    // makes room. False when every open stream has logged in.
    bool admit(const GRPC_STREAM& stream);
    // Notes a login; streams of the name beyond its bound are ended, oldest first.
    void noteLogin(const std::string& name, const GRPC_STREAM& stream);
    void forget(const GRPC_STREAM& stream);

    struct OpenStream {
        GRPC_STREAM stream;
        std::set<std::string> names;  // every name it logged in under
    };

    StreamStatusNotify* notify;
    std::atomic<int> serverPort_{0};
    std::atomic<int> activeStreams_{0};
    std::mutex openMutex_;
    std::list<OpenStream> open_;  // in order of arrival
};
