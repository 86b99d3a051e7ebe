#include "routeguideimpl.h"

#include <unistd.h>

#include <stdexcept>

#include "dongle_log.h"
#include "imegrpcsvrrstmgr.h"
#include "imeipccommands.h"
#include "imeparamconvert.h"
#include "procnettcp.h"

RouteGuideImpl::RouteGuideImpl(StreamStatusNotify* notify) : notify(notify) {}

RouteGuideImpl::~RouteGuideImpl() {}

bool RouteGuideImpl::isPeerOurUser(grpc::ServerContext* context) {
    const std::string peer = context->peer();
    const int peerPort = procnet::peerUriPort(peer);
    uid_t uid = 0;
    if (peerPort < 0 || !procnet::findPeerUid(procnet::readTcpTables(), peerPort, serverPort_.load(), &uid)) {
        DONGLELOG_WARN("RouteGuideImpl::createRec | peer:%s not found, refused", peer.c_str());
        return false;
    }
    if (uid != ::geteuid()) {
        DONGLELOG_WARN("RouteGuideImpl::createRec | peer:%s of uid:%u refused", peer.c_str(),
                       static_cast<unsigned>(uid));
        return false;
    }
    return true;
}

void RouteGuideImpl::handleMessage(const Ime::ImeParam& message, const GRPC_STREAM& stream) {
    if (message.command() == imeipc::kCmdHeartbeat) {
        notify->onHeartbeat(message.clientname(), stream);
        DONGLELOG_INFO("RouteGuideImpl::createRec | heartbeat");
        return;
    }
    if (message.command() == imeipc::kCmdLogin) {
        DONGLELOG_INFO("RouteGuideImpl::createRec | clientname:%s, command:%s,", message.clientname().c_str(),
                       message.command().c_str());
        notify->onStreamConnected(message.clientname(), stream);
        return;
    }
    ImeParamsBodyPtr body = imeparam::wireToBody(message);
    auto str = body->params.find(imeipc::kParamStr);
    if (str != body->params.end()) {
        // The text is what the user typed or picked: log its size only.
        DONGLELOG_INFO("RouteGuideImpl::createRec | str length:%zu", str->second.size());
    }
    ImeGrpcSvrRstMgr::instance()->push(body);
    DONGLELOG_INFO("RouteGuideImpl::createRec | clientname:%s, command:%s,", message.clientname().c_str(),
                   message.command().c_str());
}

grpc::Status RouteGuideImpl::createRec(grpc::ServerContext* context,
                                       grpc::ServerReaderWriter<Ime::ImeParam, Ime::ImeParam>* stream) {
    DONGLELOG_FUNC_TRACE("RouteGuideImpl::createRec");
    if (!isPeerOurUser(context)) {
        return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "peer refused");
    }
    ++activeStreams_;
    GRPC_STREAM client = std::make_shared<ClientStream>(context, stream);
    client->start();
    Ime::ImeParam message;
    while (stream->Read(&message)) {
        try {
            handleMessage(message, client);
        } catch (const std::out_of_range& ex) {
            DONGLELOG_ERROR("RouteGuideImpl::createRec | out_of_range ex:%s,", ex.what());
        } catch (const std::exception& ex) {
            DONGLELOG_ERROR("RouteGuideImpl::createRec | exception ex:%s,", ex.what());
        }
    }
    notify->onStreamClosed(client);
    client->shutdown();
    --activeStreams_;
    DONGLELOG_WARN("RouteGuideImpl::createRec | exit");
    return grpc::Status::OK;
}
