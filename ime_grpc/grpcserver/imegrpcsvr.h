// The gRPC server of the panel IPC, listening on 127.0.0.1 only.
#pragma once

#include <grpcpp/grpcpp.h>

#include <functional>
#include <memory>

#include "peerlistener.h"
#include "routeguideimpl.h"

class ImeGrpcSvr {
public:
    // `portChanged` is told the new port when a failed listener had to move.
    ImeGrpcSvr(StreamStatusNotify* notify, std::function<void(int)> portChanged);
    virtual ~ImeGrpcSvr();

    // 0 when the server listens on 127.0.0.1:port with at most thdCnt threads;
    // -1 when it could not be built or the port could not be bound.
    int startGrpcServer(int port, int thdCnt);
    bool isRunning() const { return server_ != nullptr; }
    int port() const { return listener_.port(); }
    int activeStreams() const { return service_.activeStreams(); }
    PeerListener& listener() { return listener_; }

private:
    void serve(int fd);
    void moved(int port);

    RouteGuideImpl service_;
    std::unique_ptr<grpc::Server> server_;
    std::function<void(int)> portChanged_;
    // Declared last: stopped first, while the server it feeds still exists.
    PeerListener listener_;
};
