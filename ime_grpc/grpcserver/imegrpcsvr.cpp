#include "imegrpcsvr.h"

#include <grpc/grpc.h>
#include <grpcpp/resource_quota.h>

#include <string>

#include "dongle_log.h"

ImeGrpcSvr::ImeGrpcSvr(StreamStatusNotify* notify) : service_(notify) {}

ImeGrpcSvr::~ImeGrpcSvr() {
    if (server_) server_->Shutdown();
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
    // gRPC shares ports by default; another process must not listen beside us.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    // Each stream's receive window stays small: a panel that sends faster than
    // the dispatchers take its messages waits in its own socket, instead of
    // gRPC growing the window and holding megabytes of each stream in the server.
    builder.AddChannelArgument(GRPC_ARG_HTTP2_BDP_PROBE, 0);
    int selectedPort = 0;
    builder.AddListeningPort(address, grpc::InsecureServerCredentials(), &selectedPort);
    service_.setServerPort(port);
    builder.RegisterService(&service_);
    std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    if (!server || selectedPort != port) {
        DONGLELOG_ERROR("ImeGrpcSvr::startGrpcServer | %s not started, selected port:%d", address.c_str(),
                        selectedPort);
        if (server) server->Shutdown();
        return -1;
    }
    server_ = std::move(server);
    port_ = port;
    return 0;
}
