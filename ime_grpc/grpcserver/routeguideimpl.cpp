/*
 * Serves the two-way createRec stream of the panel IPC. Each stream first has its peer checked to
 * be our own user, then is admitted to a bounded list of open streams, and its messages are read
 * until the client ends. Heartbeats and logins go straight to the StreamStatusNotify; other
 * messages become bodies queued with ImeGrpcSvrRstMgr. open_, guarded by openMutex_, records each
 * stream and the client names it logged in with. admit and noteLogin use it to cancel older
 * streams when a limit is reached, and forget removes a stream once its read loop ends.
 */
#include "routeguideimpl.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "dongle_log.h"
#include "imegrpcsvrrstmgr.h"
#include "imeipccommands.h"
#include "imeparamconvert.h"
#include "peercheck.h"
#include "procnettcp.h"

RouteGuideImpl::RouteGuideImpl(StreamStatusNotify* notify) : notify(notify) {}

RouteGuideImpl::~RouteGuideImpl() {}

namespace {

// The endpoints of a connection the listener handed to gRPC, whose peer text
// names its descriptor ("fd:12"); false for any other text.
bool endpointsOfDescriptor(const std::string& peer, procnet::Endpoint* client, procnet::Endpoint* server) {
    if (peer.compare(0, 3, "fd:") != 0) return false;
    const std::string digits = peer.substr(3);
    // Nine digits at most keeps atoi within int.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int fd = std::atoi(digits.c_str());
    sockaddr_storage remote{}, local{};
    socklen_t remoteLen = sizeof remote, localLen = sizeof local;
    // getpeername gives the client's end and getsockname the server's end; either fails when fd is
    // not a connected socket.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteLen) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0) {
        return false;
    }
    return procnet::endpointOf(reinterpret_cast<const sockaddr*>(&remote), client) &&
           procnet::endpointOf(reinterpret_cast<const sockaddr*>(&local), server);
}

}  // namespace

bool RouteGuideImpl::isPeerOurUser(grpc::ServerContext* context, SocketTable::Clock::time_point since) {
    const std::string peer = context->peer();
    procnet::Endpoint client, server;
    // The endpoints come from the descriptor where the peer text names one; otherwise the client
    // end comes from gRPC's URI text, and the server end is taken to be kListenAddress at the
    // current serverPort_.
    const bool named = endpointsOfDescriptor(peer, &client, &server) ||
                       (procnet::parsePeerUri(peer, &client) &&
                        procnet::makeEndpoint(kListenAddress, serverPort_.load(), &server));
    if (!named) {
        DONGLELOG_WARN("RouteGuideImpl::createRec | peer:%s unreadable, refused", peer.c_str());
        return false;
    }
    const peercheck::Verdict verdict = peercheck::judgeConnection(
        client, server, [&] { return SocketTable::shared().rowsSince(since, server.port); });
    if (!verdict.served) RefusalLog::shared().note("RouteGuideImpl::createRec", peer, verdict);
    return verdict.served;
}

constexpr int RouteGuideImpl::kMaxStreams;
constexpr int RouteGuideImpl::kMaxStreamsPerName;

bool RouteGuideImpl::admit(const GRPC_STREAM& stream) {
    std::lock_guard<std::mutex> guard(openMutex_);
    // open_ only grows at the back, so find_if returns the oldest stream with no login name. That
    // stream is cancelled to make room; when every stream has logged in, the new one is refused
    // instead.
    if (open_.size() >= static_cast<size_t>(kMaxStreams)) {
        auto idle =
            std::find_if(open_.begin(), open_.end(), [](const OpenStream& s) { return s.names.empty(); });
        if (idle == open_.end()) {
            DONGLELOG_ERROR("RouteGuideImpl::createRec | %zu streams open, refused", open_.size());
            return false;
        }
        DONGLELOG_WARN("RouteGuideImpl::createRec | %zu streams open, ending the oldest without login",
                       open_.size());
        idle->stream->cancel();
        open_.erase(idle);
    }
    open_.push_back(OpenStream{stream, {}});
    return true;
}

void RouteGuideImpl::noteLogin(const std::string& name, const GRPC_STREAM& stream) {
    std::lock_guard<std::mutex> guard(openMutex_);
    int count = 0;
    // One pass both adds name to this stream and counts the streams under name, this one included.
    for (OpenStream& s : open_) {
        if (s.stream == stream) s.names.insert(name);
        if (s.names.count(name)) ++count;
    }
    // Older streams under name, other than the calling one, are cancelled oldest first until the
    // count is back at kMaxStreamsPerName. Example: with a limit of 2 and three streams under a
    // name, only the oldest other one ends.
    for (auto it = open_.begin(); it != open_.end() && count > kMaxStreamsPerName;) {
        if (it->stream != stream && it->names.count(name)) {
            DONGLELOG_WARN(
                "RouteGuideImpl::createRec | clientname:%s, more than %d streams, ending the oldest",
                name.c_str(), kMaxStreamsPerName);
            it->stream->cancel();
            it = open_.erase(it);
            --count;
        } else {
            ++it;
        }
    }
}

void RouteGuideImpl::forget(const GRPC_STREAM& stream) {
    std::lock_guard<std::mutex> guard(openMutex_);
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        if (it->stream == stream) {
            // Only the first match is removed; a stream that admit or noteLogin already erased is
            // not found, and nothing changes.
            open_.erase(it);
            return;
        }
    }
}

void RouteGuideImpl::handleMessage(Ime::ImeParam& message, const GRPC_STREAM& stream) {
    if (message.command() == imeipc::kCmdHeartbeat) {
        notify->onHeartbeat(message.clientname(), stream);
        DONGLELOG_INFO("RouteGuideImpl::createRec | heartbeat");
        return;
    }
    if (message.command() == imeipc::kCmdLogin) {
        DONGLELOG_INFO("RouteGuideImpl::createRec | clientname:%s, command:%s,", message.clientname().c_str(),
                       message.command().c_str());
        noteLogin(message.clientname(), stream);
        notify->onStreamConnected(message.clientname(), stream);
        return;
    }
    ImeParamsBodyPtr body = imeparam::wireToBody(message);
    // The body is the one copy from here on: the reused message would keep its
    // buffers, as large as the largest message this stream ever sent.
    Ime::ImeParam().Swap(&message);
    auto str = body->params.find(imeipc::kParamStr);
    if (str != body->params.end()) {
        // The text is what the user typed or picked: log its size only.
        DONGLELOG_INFO("RouteGuideImpl::createRec | str length:%zu", str->second.size());
    }
    // Waits while the stream, or all streams together, hold too much unhandled.
    if (!ImeGrpcSvrRstMgr::instance()->push(body, stream)) return;
    DONGLELOG_INFO("RouteGuideImpl::createRec | clientname:%s, command:%s,", body->clientname.c_str(),
                   body->command.c_str());
}

grpc::Status RouteGuideImpl::createRec(grpc::ServerContext* context,
                                       grpc::ServerReaderWriter<Ime::ImeParam, Ime::ImeParam>* stream) {
    DONGLELOG_FUNC_TRACE("RouteGuideImpl::createRec");
    // The connection existed before this moment: a table read after it shows its row.
    if (!isPeerOurUser(context, SocketTable::Clock::now())) {
        return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "peer refused");
    }
    GRPC_STREAM client = std::make_shared<ClientStream>(context, stream);
    // activeStreams_ counts only streams that passed both the peer check and admission.
    if (!admit(client)) return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "too many streams");
    ++activeStreams_;
    client->start();
    Ime::ImeParam message;
    // Read returns false once the client finishes or the stream breaks. An exception from one
    // message is logged, and reading goes on with the next.
    while (stream->Read(&message)) {
        try {
            handleMessage(message, client);
        } catch (const std::out_of_range& ex) {
            DONGLELOG_ERROR("RouteGuideImpl::createRec | out_of_range ex:%s,", ex.what());
        } catch (const std::exception& ex) {
            DONGLELOG_ERROR("RouteGuideImpl::createRec | exception ex:%s,", ex.what());
        }
    }
    // This cleanup runs for every admitted stream once reading stops: the stream leaves open_, the
    // notify is told, then the stream is shut down and uncounted.
    forget(client);
    notify->onStreamClosed(client);
    client->shutdown();
    --activeStreams_;
    DONGLELOG_WARN("RouteGuideImpl::createRec | exit");
    return grpc::Status::OK;
}
