// The gRPC service of the panel IPC: one read loop per panel stream.
#pragma once

#include <grpcpp/grpcpp.h>

#include <atomic>

#include "ime.grpc.pb.h"
#include "streamstatusnotify.h"

class RouteGuideImpl : public Ime::Ime::Service {
public:
    explicit RouteGuideImpl(StreamStatusNotify* notify);
    virtual ~RouteGuideImpl();

    // The port the server listens on; needed to recognise a peer's socket.
    void setServerPort(int port) { serverPort_ = port; }
    // Streams whose read loop is running.
    int activeStreams() const { return activeStreams_.load(); }

    grpc::Status createRec(grpc::ServerContext* context,
                           grpc::ServerReaderWriter<Ime::ImeParam, Ime::ImeParam>* stream) override;

private:
    // Any local user can reach 127.0.0.1: only processes of our own user may talk.
    bool isPeerOurUser(grpc::ServerContext* context);
    void handleMessage(const Ime::ImeParam& message, const GRPC_STREAM& stream);

    StreamStatusNotify* notify;
    std::atomic<int> serverPort_{0};
    std::atomic<int> activeStreams_{0};
};
