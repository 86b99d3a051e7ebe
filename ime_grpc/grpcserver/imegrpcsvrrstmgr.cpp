#include "imegrpcsvrrstmgr.h"

#include <sys/sysinfo.h>

#include <exception>
#include <new>

#include "dongle_log.h"
#include "imeconfmgr.h"
#include "imeipccommands.h"
#include "imenetmgr.h"
#include "imeparamconvert.h"

constexpr int ImeGrpcSvrRstMgr::kGrpcThreads;
constexpr int ImeGrpcSvrRstMgr::kStartTries;
constexpr size_t ImeGrpcSvrRstMgr::kQueueCapacity;
constexpr size_t ImeGrpcSvrRstMgr::kMaxOutgoingPerStream;
constexpr size_t ImeGrpcSvrRstMgr::kMaxOutgoing;
constexpr size_t ImeGrpcSvrRstMgr::kMaxIncomingPerStream;
constexpr size_t ImeGrpcSvrRstMgr::kMaxIncoming;

namespace GrpcServer {

ImeGrpcServerMgrI* GetImeGrpcServerMgrI() { return ImeGrpcSvrRstMgr::instance(); }

}  // namespace GrpcServer

ImeGrpcSvrRstMgr* ImeGrpcSvrRstMgr::instance() {
    static ImeGrpcSvrRstMgr* mgr = new ImeGrpcSvrRstMgr();
    return mgr;
}

ImeGrpcSvrRstMgr::ImeGrpcSvrRstMgr()
    : result_queue(kQueueCapacity),
      portPublisher_([](int port) { return ImeConfMgr::instance().saveLocalPort(port) == 0; }),
      svr(this, [this](int port) { publishPort(port); }),
      queue_(kQueueCapacity),
      incoming_("received", kMaxIncomingPerStream, kMaxIncoming),
      outgoing_("to send", kMaxOutgoingPerStream, kMaxOutgoing) {}

int ImeGrpcSvrRstMgr::startServer() {
    for (int tries = 0; tries < kStartTries; ++tries) {
        const int port = ImeNetMgr::instance().getInvalidLocalPort();
        if (port <= 0) return -1;
        // The port can be taken between the search and the bind: search again.
        if (svr.startGrpcServer(port, kGrpcThreads) == 0) return port;
    }
    return -1;
}

void ImeGrpcSvrRstMgr::startThreads() {
    if (process_thread.empty()) {
        m_cpu_cnt = get_nprocs();
        if (m_cpu_cnt <= 0) m_cpu_cnt = 2;
        for (int i = 0; i < m_cpu_cnt; ++i) {
            process_thread.push_back(std::make_shared<std::thread>(&ImeGrpcSvrRstMgr::process, this));
        }
    }
    if (!senderStarted_) {
        std::thread(&ImeGrpcSvrRstMgr::asyncDataProcess, this).detach();
        senderStarted_ = true;
    }
}

int ImeGrpcSvrRstMgr::initalize() {
    DONGLELOG_FUNC_TRACE("ImeGrpcSvrRstMgr::initalize");
    mutex_guard<thread_mutex> guard(lifecycleMutex_);
    if (!svr.isRunning() && startServer() <= 0) {
        DONGLELOG_ERROR("ImeGrpcSvrRstMgr::initalize | server not started, code:%d", -1);
        return -1;
    }
    startThreads();
    // Published only once the server listens, so panels never read a dead port.
    return publishPort(svr.port());
}

int ImeGrpcSvrRstMgr::publishPort(int port) { return portPublisher_.publish(port) ? 0 : -1; }

bool ImeGrpcSvrRstMgr::enqueue(BodyQueue& queue, Queued&& item) {
    // Without a token the queue gives every thread that ever enqueued a producer
    // of its own and never frees it, and each dequeue looks through them all.
    // gRPC's server threads come and go with the panels' connections, so that
    // was about 3 KB kept for good every twenty connections or so. A token is
    // given back when its thread ends and the next new thread takes it over.
    struct Tokens {
        std::unique_ptr<moodycamel::ProducerToken> received;
        std::unique_ptr<moodycamel::ProducerToken> toSend;
    };
    thread_local Tokens tokens;
    std::unique_ptr<moodycamel::ProducerToken>& token =
        &queue == &result_queue ? tokens.received : tokens.toSend;
    if (!token) token.reset(new moodycamel::ProducerToken(queue));
    // A token whose producer could not be made: the thread's implicit producer.
    if (!token->valid()) return queue.enqueue(std::move(item));
    return queue.enqueue(*token, std::move(item));
}

int ImeGrpcSvrRstMgr::destroy() {
    mutex_guard<thread_mutex> guard(lifecycleMutex_);
    for (size_t i = 0; i < process_thread.size(); ++i) {
        enqueue(
            result_queue,
            Queued{std::make_shared<ImeParamsBody>("", "", ImeGrpcParam(), "", false, 0, "", true), {}, {}});
    }
    for (auto& thread : process_thread) {
        if (thread->joinable()) thread->join();
    }
    process_thread.clear();
    return 0;
}

int ImeGrpcSvrRstMgr::setServerFlag(std::string flag) {
    mutex_guard<thread_mutex> guard(clientMgrMutex);
    serverFlag_ = flag;
    return 0;
}

int ImeGrpcSvrRstMgr::setNotify(GrpcServer::GrpcServerNotify* notify) {
    grpcResultHandler_.store(notify);
    return 0;
}

bool ImeGrpcSvrRstMgr::push(ImeParamsBodyPtr body, const GRPC_STREAM& from) {
    if (!body) return false;
    Queued item{body, {}};
    if (!incoming_.reserveWaiting(from, StreamBudget::sizeOf(*body), &item.charge,
                                  [&from] { return from->cancelled(); })) {
        DONGLELOG_WARN("ImeGrpcSvrRstMgr::push | clientname:%s, stream ended, dropped",
                       body->clientname.c_str());
        return false;
    }
    // The queue reports a failed block allocation by its result.
    if (!enqueue(result_queue, std::move(item))) {
        DONGLELOG_ERROR("ImeGrpcSvrRstMgr::push | clientname:%s, not queued, dropped",
                        body->clientname.c_str());
        return false;
    }
    return true;
}

int ImeGrpcSvrRstMgr::AsyncSendData(ImeParamsBody& body) {
    GRPC_STREAM stream;
    {
        mutex_guard<thread_mutex> guard(clientMgrMutex);
        auto found = clientMgr.find(body.clientname);
        if (found != clientMgr.end()) stream = found->second;
    }
    return queueFor(body, stream, false);
}

int ImeGrpcSvrRstMgr::queueFor(const ImeParamsBody& body, const GRPC_STREAM& stream, bool answer) {
    try {
        Queued item;
        const int reserved = stream ? outgoing_.reserve(stream, StreamBudget::sizeOf(body), &item.charge) : 1;
        if (reserved == 1) {
            DONGLELOG_WARN("ImeGrpcSvrRstMgr::AsyncSendData | clientname:%s, stream:NULL",
                           body.clientname.c_str());
            return 1;
        }
        if (reserved != 0) {
            DONGLELOG_ERROR("ImeGrpcSvrRstMgr::AsyncSendData | clientname:%s, too much waiting, dropped",
                            body.clientname.c_str());
            return -1;
        }
        item.body = std::make_shared<ImeParamsBody>(body);
        if (answer) item.to = stream;
        // The queue reports a failed block allocation by its result, not by throwing.
        if (!enqueue(queue_, std::move(item))) throw std::bad_alloc();
        return 0;
    } catch (const std::exception&) {
        DONGLELOG_ERROR("ImeGrpcSvrRstMgr::AsyncSendData | clientname:%s, except", body.clientname.c_str());
        return -1;
    }
}

void ImeGrpcSvrRstMgr::asyncDataProcess() {
    for (;;) {
        Queued item;
        queue_.wait_dequeue(item);
        if (item.body) SyncSendData(item);
    }
}

int ImeGrpcSvrRstMgr::SyncSendData(Queued& item) {
    const ImeParamsBody& body = *item.body;
    try {
        GRPC_STREAM stream = std::move(item.to);
        std::string flag;
        {
            mutex_guard<thread_mutex> guard(clientMgrMutex);
            auto found = stream ? clientMgr.end() : clientMgr.find(body.clientname);
            if (found != clientMgr.end()) stream = found->second;
            flag = serverFlag_;
        }
        if (!stream) {
            DONGLELOG_WARN("ImeGrpcSvrRstMgr::SyncSendData | clientname:%s, stream:NULL",
                           body.clientname.c_str());
            return 1;
        }
        // Logged in again since the message was queued: its bytes wait for the new stream.
        outgoing_.transfer(&item.charge, stream);
        std::unique_ptr<Ime::ImeParam> wire(new Ime::ImeParam());
        imeparam::bodyToWire(body, flag, wire.get());
        const std::string name = body.clientname;
        item.body.reset();  // the wire message is the one copy from here on
        // The stream's own writer thread writes it; a closed stream drops it.
        const int posted = stream->post(std::move(wire), name, std::move(item.charge));
        if (posted == 1) {
            DONGLELOG_WARN("ImeGrpcSvrRstMgr::SyncSendData | clientname:%s, stream:NULL", name.c_str());
        }
        return posted;
    } catch (const std::exception&) {
        DONGLELOG_ERROR("ImeGrpcSvrRstMgr::SyncSendData | clientname:%s, except",
                        item.body ? item.body->clientname.c_str() : "");
        return -1;
    }
}

void ImeGrpcSvrRstMgr::process() {
    for (;;) {
        // Its bytes are given back once the callback has returned.
        Queued item;
        result_queue.wait_dequeue(item);
        if (!item.body) continue;
        if (item.body->flag) return;
        dispatch(*item.body);
    }
}

void ImeGrpcSvrRstMgr::dispatch(ImeParamsBody& body) {
    GrpcServer::GrpcServerNotify* handler = grpcResultHandler_.load();
    if (!handler) {
        DONGLELOG_WARN("ImeGrpcSvrRstMgr::process | no callback, clientname:%s, command:%s dropped",
                       body.clientname.c_str(), body.command.c_str());
        return;
    }
    // The callback must not throw; if it does, this thread must survive it.
    try {
        if (body.response) {
            handler->onResponse(body);
        } else {
            handler->onNotify(body);
        }
    } catch (const std::exception& ex) {
        DONGLELOG_ERROR("ImeGrpcSvrRstMgr::process | clientname:%s, command:%s, callback ex:%s",
                        body.clientname.c_str(), body.command.c_str(), ex.what());
    } catch (...) {
        DONGLELOG_ERROR("ImeGrpcSvrRstMgr::process | clientname:%s, command:%s, callback threw",
                        body.clientname.c_str(), body.command.c_str());
    }
}

void ImeGrpcSvrRstMgr::onStreamConnected(const std::string& name, GRPC_STREAM stream) {
    mutex_guard<thread_mutex> guard(clientMgrMutex);
    clientMgr[name] = stream;
    clientMgrRevert[stream] = name;
    DONGLELOG_INFO("ImeGrpcSvrRstMgr::onStreamConnected | login peername:%s, stream:%p", name.c_str(),
                   static_cast<void*>(stream.get()));
}

void ImeGrpcSvrRstMgr::onStreamClosed(GRPC_STREAM stream) {
    try {
        mutex_guard<thread_mutex> guard(clientMgrMutex);
        // Every name this stream logged in under; a newer stream of a name stays.
        for (auto it = clientMgr.begin(); it != clientMgr.end();) {
            if (it->second == stream) {
                it = clientMgr.erase(it);
            } else {
                ++it;
            }
        }
        clientMgrRevert.erase(stream);
    } catch (const std::exception& ex) {
        DONGLELOG_ERROR("ImeGrpcSvrRstMgr::onStreamClosed | ex:%s", ex.what());
    }
}

size_t ImeGrpcSvrRstMgr::queuedFor(const std::string& name) {
    GRPC_STREAM stream;
    {
        mutex_guard<thread_mutex> guard(clientMgrMutex);
        auto found = clientMgr.find(name);
        if (found != clientMgr.end()) stream = found->second;
    }
    return stream ? outgoing_.heldBy(*stream) : 0;
}

void ImeGrpcSvrRstMgr::onHeartbeat(const std::string& name, GRPC_STREAM stream) {
    // The answer goes back on the stream that asked, once it has logged in.
    // The stream registered under the name may be another one (the panel
    // started twice, or restarted while its old stream was closing), which
    // would take the answer while the asking panel waits for it in vain.
    bool loggedIn = false;
    {
        mutex_guard<thread_mutex> guard(clientMgrMutex);
        loggedIn = clientMgrRevert.count(stream) != 0;
    }
    ImeParamsBody reply(name, imeipc::kCmdHeartbeat, ImeGrpcParam(), "", true, 0, "", false);
    queueFor(reply, loggedIn ? stream : GRPC_STREAM(), true);
}
