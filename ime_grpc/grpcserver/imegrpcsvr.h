// The gRPC server of the panel IPC, listening on 127.0.0.1 only.
#pragma once

#include <grpcpp/grpcpp.h>

#include <memory>

#include "routeguideimpl.h"

class ImeGrpcSvr {
public:
    explicit ImeGrpcSvr(StreamStatusNotify* notify);
    virtual ~ImeGrpcSvr();

    // 0 when the server listens on 127.0.0.1:port with at most thdCnt threads;
    // -1 when it could not be built or the port could not be bound.
    int startGrpcServer(int port, int thdCnt);
    bool isRunning() const { return server_ != nullptr; }
    int port() const { return port_; }
    int activeStreams() const { return service_.activeStreams(); }

private:
    RouteGuideImpl service_;
    std::unique_ptr<grpc::Server> server_;
    int port_ = 0;
};
