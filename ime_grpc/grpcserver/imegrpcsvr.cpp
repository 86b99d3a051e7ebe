#include "imegrpcsvr.h"

#include <grpc/grpc.h>
#include <grpcpp/resource_quota.h>
#include <grpcpp/server_posix.h>

#include <string>

#include "dongle_log.h"

ImeGrpcSvr::ImeGrpcSvr(StreamStatusNotify* notify, std::function<void(int)> portChanged)
    : service_(notify),
      portChanged_(std::move(portChanged)),
      listener_([this](int fd) { serve(fd); }, [this](int port) { moved(port); }) {}

ImeGrpcSvr::~ImeGrpcSvr() {
    listener_.stop();
    if (server_) server_->Shutdown();
}

void ImeGrpcSvr::serve(int fd) { grpc::AddInsecureChannelFromFd(server_.get(), fd); }

void ImeGrpcSvr::moved(int port) {
    service_.setServerPort(port);
    if (portChanged_) portChanged_(port);
}

int ImeGrpcSvr::startGrpcServer(int port, int thdCnt) {
    DONGLELOG_FUNC_TRACE("ImeGrpcSvr::startGrpcServer");
    if (server_) return 0;
    const std::string address = std::string(RouteGuideImpl::kListenAddress) + ":" + std::to_string(port);
    DONGLELOG_INFO("ImeGrpcSvr::startGrpcServer | ip_port:%s", address.c_str());

    grpc::ServerBuilder builder;  // one per attempt: a failed build cannot be reused
    grpc::ResourceQuota quota("ime_grpc_server");
    quota.SetMaxThreads(thdCnt);
    builder.SetResourceQuota(quota);
    // Each stream's receive window stays small: a panel that sends faster than
    // the dispatchers take its messages waits in its own socket, instead of
    // gRPC growing the window and holding megabytes of each stream in the server.
    builder.AddChannelArgument(GRPC_ARG_HTTP2_BDP_PROBE, 0);
    // No listening port of gRPC's own: the listener hands it the connections
    // that passed the peer check.
    service_.setServerPort(port);
    builder.RegisterService(&service_);
    server_ = builder.BuildAndStart();
    if (!server_ || listener_.start(port) != 0) {
        DONGLELOG_ERROR("ImeGrpcSvr::startGrpcServer | %s not started", address.c_str());
        if (server_) server_->Shutdown();
        server_.reset();
        return -1;
    }
    return 0;
}
