/*
 * Opens one bidirectional createRec stream to the local module and runs a reader thread over it.
 * CreateGrpcSession first checks that this user owns the listener at the address. It then
 * connects, opens the stream, stamps m_start and starts AsyncCompleteRpc. AsyncSendData writes
 * under writeMutex_, while the reader passes each non-heartbeat message to the sink and refreshes
 * m_start; m_writeStart marks a write in flight for the manager's stall check. DestroyGrpcSession
 * cancels the context, which ends the reader's Read, and joins the thread. bRun is never set back
 * to true, so once it drops the object takes no more writes.
 */
#include "imegrpcclient.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "dongle_log.h"
#include "imeipccommands.h"
#include "imeparamconvert.h"
#include "listenercheck.h"

namespace {

// The endpoint of "host:port" ("[host]:port" for IPv6), read as gRPC names a peer.
bool addrEndpoint(const std::string& addr, procnet::Endpoint* endpoint) {
    const char* scheme = !addr.empty() && addr[0] == '[' ? "ipv6:" : "ipv4:";
    return procnet::parsePeerUri(scheme + addr, endpoint);
}

}  // namespace

// Wall-clock milliseconds since the epoch; m_start, m_writeStart and the manager's staleness check
// all compare values taken from this one clock.
long ImeGrpcClient::nowMs() {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count());
}

ImeGrpcClient::ImeGrpcClient(const std::string& clientname, ResultSink sink)
    : m_clientname(clientname), sink_(std::move(sink)) {
    DONGLELOG_FUNC_TRACE("ImeGrpcClient::ImeGrpcClient");
}

ImeGrpcClient::~ImeGrpcClient() {
    DONGLELOG_FUNC_TRACE("ImeGrpcClient::~ImeGrpcClient");
    // Cancelling and joining the reader first means the thread no longer touches cr or context
    // when those members are destroyed.
    DestroyGrpcSession();
    bRun = false;
    m_bConnected = false;
}

int ImeGrpcClient::CreateGrpcSession(const std::string& addr) {
    DONGLELOG_FUNC_TRACE("ImeGrpcClient::CreateGrpcSession");
    try {
        procnet::Endpoint target;
        // An address that does not parse is refused before any channel is made.
        if (!addrEndpoint(addr, &target)) return -1;
        // Only the socket this connection would reach decides.
        if (!isListenerOurs(target)) {
            DONGLELOG_WARN("ImeGrpcClient::CreateGrpcSession | %s not served by this user, refused",
                           addr.c_str());
            return -1;
        }
        // The channel is built only after the ownership check, so a port taken over by another
        // user's program is never dialled.
        _channel = grpc::CreateChannel(addr, grpc::InsecureChannelCredentials());
        // Blocks for up to 1 s; if no module is listening the result is -1 with no stream and no
        // reader thread.
        if (!_channel->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(1)))
            return -1;
        stub_ = Ime::Ime::NewStub(_channel);
        // Opens the single createRec call on this->context; a gRPC ClientContext serves one call
        // only, which is why every reconnect builds a new ImeGrpcClient.
        cr = stub_->createRec(&context);
        if (!cr) return -1;
        // m_start counts from the connection, so the manager's staleness check has a base before
        // the first message arrives.
        m_start = nowMs();
        m_bConnected = true;
        // The reader starts last, once cr is set, because AsyncCompleteRpc reads through cr
        // without checking it.
        m_asyncCallbackThd = std::make_shared<std::thread>(&ImeGrpcClient::AsyncCompleteRpc, this);
        return 0;
    } catch (const std::exception& e) {
        DONGLELOG_ERROR("ImeGrpcClient::CreateGrpcSession | clientname:%s, except:%s", m_clientname.c_str(),
                        e.what());
    } catch (...) {
        DONGLELOG_ERROR("ImeGrpcClient::CreateGrpcSession | clientname:%s, except", m_clientname.c_str());
    }
    // Reached only through an exception; the early returns leave m_bConnected as it was, which is
    // false for a fresh object.
    m_bConnected = false;
    return -1;
}

bool ImeGrpcClient::AsyncSendData(ImeParamsBody& body) {
    // Unlocked precheck; bRun is checked again under the lock because the reader may end the
    // stream in between.
    if (!bRun || !m_bConnected) return false;
    try {
        Ime::ImeParam message;
        // Conversion runs before the lock, so only the write itself is serialized.
        imeparam::bodyToWire(body, body.clientname, &message);
        std::lock_guard<std::mutex> guard(writeMutex_);
        if (!cr || !bRun) return false;
        // m_writeStart is non-zero only while Write blocks; the manager reads it from another
        // thread to spot a peer that stopped reading.
        m_writeStart = nowMs();
        const bool written = cr->Write(message);
        m_writeStart = 0;
        if (!written) return false;
    } catch (const std::exception& e) {
        m_writeStart = 0;
        DONGLELOG_ERROR("ImeGrpcClient::AsyncSendData | clientname:%s, except:%s", m_clientname.c_str(),
                        e.what());
        return false;
    }
    DONGLELOG_INFO("ImeGrpcClient::AsyncSendData | clientname:%s, cmd:%s", body.clientname.c_str(),
                   body.command.c_str());
    return true;
}

void ImeGrpcClient::DestroyGrpcSession() {
    DONGLELOG_FUNC_TRACE("ImeGrpcClient::DestroyGrpcSession");
    std::lock_guard<std::mutex> guard(destroyMutex_);
    try {
        // Cancelling makes a Read blocked in AsyncCompleteRpc return false, which is what lets the
        // join below finish.
        context.TryCancel();
    } catch (...) {
        DONGLELOG_ERROR("ImeGrpcClient::DestroyGrpcSession | clientname:%s, cancel except",
                        m_clientname.c_str());
    }
    // destroyMutex_ keeps two callers, such as a reconnect or removal and the destructor, from
    // joining the same thread at once; after the reset a later call only cancels again.
    if (m_asyncCallbackThd && m_asyncCallbackThd->joinable()) {
        m_asyncCallbackThd->join();
        m_asyncCallbackThd.reset();
    }
}

void ImeGrpcClient::AsyncCompleteRpc() {
    DONGLELOG_FUNC_TRACE("ImeGrpcClient::AsyncCompleteRpc");
    try {
        Ime::ImeParam message;
        while (bRun) {
            message.Clear();
            const bool succ = cr->Read(&message);
            DONGLELOG_INFO(
                "ImeGrpcClient::AsyncCompleteRpc |succ:%d, clientname:%s, command:%s, errcode:%d, errstr:%s",
                succ ? 1 : 0, m_clientname.c_str(), message.command().c_str(), message.errcode(),
                message.errstr().c_str());
            // A failed Read means the stream is over (cancelled, peer gone or finished by the
            // server); the loop stops and the stream is finished.
            if (!succ) {
                printf("[AsyncCompleteRpc] rpc get data failed errorcode=%d,errorinfo=%s.", message.errcode(),
                       message.errstr().c_str());
                fflush(stdout);
                break;
            }
            // Heartbeat answers only refresh m_start; every other message is converted and handed
            // to the sink, for the manager that is pushResult.
            if (message.command() != imeipc::kCmdHeartbeat) {
                ImeParamsBodyPtr body = imeparam::wireToBody(message);
                if (sink_) sink_(body);
            }
            // Any successful read, heartbeat included, counts as life for the staleness check.
            m_start = nowMs();
        }
        bRun = false;
        // Finish runs under writeMutex_ so it never overlaps a Write; bRun is already false, so a
        // sender that takes the lock afterwards returns without writing.
        std::lock_guard<std::mutex> guard(writeMutex_);
        cr->Finish();
    } catch (const std::exception& e) {
        DONGLELOG_ERROR("ImeGrpcClient::AsyncCompleteRpc | clientname:%s, except:%s", m_clientname.c_str(),
                        e.what());
    } catch (...) {
        DONGLELOG_ERROR("ImeGrpcClient::AsyncCompleteRpc | clientname:%s, except", m_clientname.c_str());
    }
    // Also reached on the exception paths, so the manager sees the connection as down and rebuilds
    // it.
    bRun = false;
    m_bConnected = false;
    DONGLELOG_WARN("ImeGrpcClient::AsyncCompleteRpc | thread exit");
}
