/*
 * Keeps one ImeGrpcClient per client name and drives them with three threads that
 * GlobalInitalizeGrpc starts once. The heartbeat thread scans the map every 100 ms and rebuilds
 * each connection that needsReconnect flags. It swaps the new connection in only if the name still
 * maps to the old object, then schedules heartbeats on the time wheel. AsyncSendData copies
 * messages into queue_, which asyncDataProcess writes out, parking failures per name. Readers push
 * received messages into response_queue, which responseResultProc hands to the listeners. pending_
 * counts accepted but unwritten messages, and shutdown stops the threads before closing the
 * connections.
 */
#include "imegrpcclientmgr.h"

#include <exception>
#include <set>

#include "dongle_log.h"
#include "imeconfmgr.h"
#include "imeipccommands.h"

namespace GrpcClient {

// The interface accessor hands out the process-wide manager.
ImeGrpcClientMgrI* GetImeGrpcClientMgrI() { return ImeGrpcClientMgr::instance(); }

}  // namespace GrpcClient

namespace {

const auto kLoopPause = std::chrono::milliseconds(100);
const auto kRetryPause = std::chrono::milliseconds(100);
const auto kQueueWait = std::chrono::milliseconds(100);

}  // namespace

ImeGrpcClientMgr* ImeGrpcClientMgr::instance() {
    // Function-local static: built on first use and destroyed at process exit, where the
    // destructor runs shutdown.
    static ImeGrpcClientMgr mgr;
    return &mgr;
}

// kQueueCapacity is only the queues' initial capacity; pending_, not the queue, limits how many
// outgoing messages are accepted.
ImeGrpcClientMgr::ImeGrpcClientMgr() : queue_(kQueueCapacity), response_queue(kQueueCapacity) {}

ImeGrpcClientMgr::~ImeGrpcClientMgr() { shutdown(); }

void ImeGrpcClientMgr::shutdown() {
    {
        std::lock_guard<std::mutex> guard(stopMutex_);
        // stop_ is set under stopMutex_ so a thread inside sleepUnlessStopped cannot miss the
        // notify between its check and its wait.
        stop_ = true;
    }
    stopCv_.notify_all();
    // Each loop notices stop_ within about 100 ms (queue wait or pause), and all are joined before
    // the connections close, so none touches the map afterwards.
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    // The wheel stops only after the heartbeat thread has exited, so no task is added to a stopped
    // wheel.
    m_timeWheelObj.Stop();
    ImeGrpcClientObject closing;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Swapping the map out under m_mutex and clearing it outside keeps every reader join out
        // of the lock.
        closing.swap(m_imeGrpcCliMap);
    }
    closing.clear();  // cancels each stream and joins its reader, outside the lock
}

bool ImeGrpcClientMgr::stopping() {
    std::lock_guard<std::mutex> guard(stopMutex_);
    return stop_;
}

bool ImeGrpcClientMgr::sleepUnlessStopped(std::chrono::milliseconds span) {
    std::unique_lock<std::mutex> lock(stopMutex_);
    // True after the full span, false as soon as stop_ is set; the loops treat false as the signal
    // to leave.
    return !stopCv_.wait_for(lock, span, [this] { return stop_; });
}

void ImeGrpcClientMgr::GlobalInitalizeGrpc() {
    // call_once means repeated calls, such as one per IpcReplyForwarder::start, start the threads
    // once; if shutdown came first, none are started and no later call can start them.
    std::call_once(initOnce_, [this] {
        if (stopping()) return;
        m_timeWheelObj.InitTimerWheel(1, 600, true);
        threads_.emplace_back(&ImeGrpcClientMgr::grpcClientHeartbeat, this);
        threads_.emplace_back(&ImeGrpcClientMgr::asyncDataProcess, this);
        threads_.emplace_back(&ImeGrpcClientMgr::responseResultProc, this);
    });
}

void ImeGrpcClientMgr::NewGrpcClient(const std::string& clientname) {
    if (clientname.empty()) {
        DONGLELOG_WARN("ImeGrpcClientMgr::NewGrpcClient | empty clientname refused");
        return;
    }
    // The sink posts each received message to response_queue. The connection is not opened here:
    // the heartbeat loop finds it not connected on its next pass and opens it.
    auto fresh =
        std::make_shared<ImeGrpcClient>(clientname, [this](const ImeParamsBodyPtr& r) { pushResult(r); });
    std::lock_guard<std::mutex> guard(m_mutex);
    // emplace leaves an existing entry in place, so registering a name twice keeps the first
    // connection.
    m_imeGrpcCliMap.emplace(clientname, fresh);
}

void ImeGrpcClientMgr::RemoveGrpcClient(const std::string& clientname) {
    if (clientname.empty()) return;
    ImeGrpcClientPtr removed;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto found = m_imeGrpcCliMap.find(clientname);
        if (found != m_imeGrpcCliMap.end()) {
            removed = found->second;
            m_imeGrpcCliMap.erase(found);
        }
        // Under m_mutex, as the connect loop adds the task: no heartbeat outlives its name.
        m_timeWheelObj.RemoveTask(clientname);
    }
    // Cancel the stream and join its reader outside the lock; a sender still
    // holding the connection lets go after its write.
    if (removed) removed->DestroyGrpcSession();
}

void ImeGrpcClientMgr::setNotify(GrpcClient::GrpcClientNotify* notify) {
    if (!notify) return;
    std::lock_guard<std::mutex> guard(notifiersMutex_);
    notifiers_.push_back(notify);
}

int ImeGrpcClientMgr::AsyncSendData(ImeParamsBody& body) {
    // The payload may be typed text or handwriting: its length only.
    DONGLELOG_WARN(
        "ImeGrpcClientMgr::AsyncSendData |  params.clientname:%s, params.command:%s, params.data length:%zu",
        body.clientname.c_str(), body.command.c_str(), body.data.size());
    // fetch_add reserves the slot before the check, so concurrent callers cannot together pass
    // kMaxPending; with 4096 waiting, the next call sees 4096, undoes its add and gets -1.
    if (pending_.fetch_add(1) >= kMaxPending) {
        pending_.fetch_sub(1);
        DONGLELOG_ERROR("ImeGrpcClientMgr::AsyncSendData | clientname:%s, %zu messages waiting, refused",
                        body.clientname.c_str(), kMaxPending);
        return -1;
    }
    // The body is copied, so the caller may reuse it; the slot is given back only when the sender
    // writes or drops the message.
    queue_.enqueue(std::make_shared<ImeParamsBody>(body));
    return 0;
}

void ImeGrpcClientMgr::pushResult(const ImeParamsBodyPtr& result) { response_queue.enqueue(result); }

bool ImeGrpcClientMgr::isConnected(const std::string& clientname) {
    std::lock_guard<std::mutex> guard(m_mutex);
    auto found = m_imeGrpcCliMap.find(clientname);
    return found != m_imeGrpcCliMap.end() && found->second->isConnected();
}

void ImeGrpcClientMgr::sendControl(const std::string& name, const char* command) {
    // Control messages use the same queue and pending_ limit as the program's own messages, so
    // they keep each name's order.
    ImeParamsBody body(name, command, ImeGrpcParam(), "", false, 0, "", false);
    AsyncSendData(body);
}

// Example: connected, start 1000, writeStart 2000, now 13000. 12000 ms since start is within
// kStaleMs, but 11000 ms of writing exceeds kWriteStallMs, so the result is true. writeStart 0
// never counts as a stall.
bool ImeGrpcClientMgr::needsReconnect(bool connected, long start, long writeStart, long now) {
    if (!connected) return true;
    if (now - start > kStaleMs) return true;
    return writeStart != 0 && now - writeStart > kWriteStallMs;
}

void ImeGrpcClientMgr::grpcClientHeartbeat() {
    while (!stopping()) {
        // Candidates are collected under m_mutex and rebuilt after it is released, since a rebuild
        // can block for up to 1 s.
        std::vector<std::pair<std::string, ImeGrpcClientPtr>> due;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            const long now = ImeGrpcClient::nowMs();
            for (const auto& entry : m_imeGrpcCliMap) {
                const auto& conn = entry.second;
                if (needsReconnect(conn->isConnected(), conn->getStartTime(), conn->getWriteStart(), now))
                    due.emplace_back(entry.first, entry.second);
            }
        }
        for (const auto& entry : due) {
            // Checked between attempts, so shutdown waits for at most one attempt in progress.
            if (stopping()) break;
            reconnect(entry.first, entry.second);
        }
        if (!sleepUnlessStopped(kLoopPause)) break;
    }
}

// The attempt (up to 1 s) runs without m_mutex, so that the program's own calls
// never wait for the network.
void ImeGrpcClientMgr::reconnect(const std::string& name, const ImeGrpcClientPtr& old) {
    const int port = ImeConfMgr::instance().loadLocalPort();
    if (port <= 0) return;  // no module has published a port yet
    const std::string address = "127.0.0.1:" + std::to_string(port);
    // The old stream and its heartbeat task go first, so a name never has two live streams. If the
    // attempt then fails, the old object stays in the map, reports not connected and is retried on
    // the next pass.
    old->DestroyGrpcSession();
    m_timeWheelObj.RemoveTask(name);
    auto fresh = std::make_shared<ImeGrpcClient>(name, [this](const ImeParamsBodyPtr& r) { pushResult(r); });
    if (fresh->CreateGrpcSession(address) != 0) return;
    // "login" goes straight onto the new stream before anything else can: the
    // module files the stream under the name only then, and a message that
    // arrived first would find no stream for its answer.
    ImeParamsBody login(name, imeipc::kCmdLogin, ImeGrpcParam(), "", false, 0, "", false);
    // On a failed login the fresh object is released here, and its destructor cancels and joins
    // its reader; the old entry remains for the next pass.
    if (!fresh->AsyncSendData(login)) return;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto found = m_imeGrpcCliMap.find(name);
        // Removed (or replaced) while the attempt ran: the new stream is not wanted.
        if (found == m_imeGrpcCliMap.end() || found->second != old) return;
        // The swap happens under m_mutex, so sendOne sees either the old or the new connection;
        // the old one is freed when the last sender holding it lets go.
        found->second = fresh;
        // Lock order: m_mutex, then the wheel's; the wheel's thread never takes m_mutex.
        m_timeWheelObj.AddTask(kHeartbeatTicks, name,
                               [this, name] { sendControl(name, imeipc::kCmdHeartbeat); });
    }
    DONGLELOG_INFO("ImeGrpcClientMgr::grpcClientHeartbeat | clientname:%s connected, port:%d", name.c_str(),
                   port);
}

// The connection is copied out under m_mutex and written without it, so a slow write never holds
// the map.
ImeGrpcClientMgr::SendResult ImeGrpcClientMgr::sendOne(const ImeParamsBodyPtr& message) {
    ImeGrpcClientPtr conn;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto found = m_imeGrpcCliMap.find(message->clientname);
        if (found != m_imeGrpcCliMap.end()) conn = found->second;
    }
    if (!conn) {
        DONGLELOG_WARN(
            "ImeGrpcClientMgr::asyncDataProcess | clientname:%s not registered, command:%s dropped",
            message->clientname.c_str(), message->command.c_str());
        // Dropped messages are not retried; the caller still gives back their pending_ slot.
        return SendResult::Dropped;
    }
    // Failed covers both a connection that is down and a write that failed; such messages are
    // parked and retried.
    return conn->AsyncSendData(*message) ? SendResult::Sent : SendResult::Failed;
}

// A message whose name already has messages waiting goes behind them, so each
// name's messages leave in the order they were handed over.
void ImeGrpcClientMgr::sendOrPark(const ImeParamsBodyPtr& message, std::deque<ImeParamsBodyPtr>& parked) {
    for (const auto& waiting : parked) {
        if (waiting->clientname == message->clientname) {
            parked.push_back(message);
            return;
        }
    }
    const SendResult result = sendOne(message);
    if (result == SendResult::Failed) {
        parked.push_back(message);
    } else {
        // Sent and Dropped both end the message, so its pending_ slot is returned.
        pending_.fetch_sub(1);
    }
}

void ImeGrpcClientMgr::retryParked(std::deque<ImeParamsBodyPtr>& parked) {
    // Once one message of a name fails, that name's later messages are kept without being tried,
    // so none overtakes an earlier one. For example, with parked [a1, b1, a2], if a1 fails and b1
    // is sent, a2 is kept and parked becomes [a1, a2].
    std::set<std::string> blocked;
    std::deque<ImeParamsBodyPtr> still;
    for (const auto& message : parked) {
        if (blocked.count(message->clientname) == 0) {
            const SendResult result = sendOne(message);
            if (result != SendResult::Failed) {
                pending_.fetch_sub(1);
                continue;
            }
            blocked.insert(message->clientname);
        }
        still.push_back(message);
    }
    parked.swap(still);
}

// Messages that could not be written wait in `parked` and are retried every
// 100 ms instead of cycling through the queue without pause.
void ImeGrpcClientMgr::asyncDataProcess() {
    std::deque<ImeParamsBodyPtr> parked;
    auto lastRetry = std::chrono::steady_clock::now();
    while (!stopping()) {
        ImeParamsBodyPtr message;
        // The 100 ms timed wait lets the loop check stop_ and retry parked messages even when
        // nothing new arrives.
        if (queue_.wait_dequeue_timed(message, kQueueWait) && message) {
            try {
                sendOrPark(message, parked);
            } catch (const std::exception& e) {
                DONGLELOG_ERROR("ImeGrpcClientMgr::asyncDataProcess | except:%s", e.what());
            }
        }
        const auto now = std::chrono::steady_clock::now();
        // Retries run at most once per kRetryPause, however busy the queue is.
        if (!parked.empty() && now - lastRetry >= kRetryPause) {
            lastRetry = now;
            retryParked(parked);
        }
    }
}

void ImeGrpcClientMgr::notifyListeners(ImeParamsBody& body) {
    std::vector<GrpcClient::GrpcClientNotify*> listeners;
    {
        std::lock_guard<std::mutex> guard(notifiersMutex_);
        // The list is copied so listeners run without notifiersMutex_, and a listener may call
        // setNotify without deadlocking.
        listeners = notifiers_;
    }
    for (auto* listener : listeners) {
        try {
            // response selects onResponse, otherwise onNotify; an exception from one listener is
            // logged and the rest still run.
            if (body.response) {
                listener->onResponse(body);
            } else {
                listener->onNotify(body);
            }
        } catch (const std::exception& e) {
            DONGLELOG_ERROR("ImeGrpcClientMgr::responseResultProc | command:%s, listener except:%s",
                            body.command.c_str(), e.what());
        } catch (...) {
            DONGLELOG_ERROR("ImeGrpcClientMgr::responseResultProc | command:%s, listener except",
                            body.command.c_str());
        }
    }
}

void ImeGrpcClientMgr::responseResultProc() {
    while (!stopping()) {
        ImeParamsBodyPtr response;
        // A timeout or an empty pointer just loops back to the stop check.
        if (!response_queue.wait_dequeue_timed(response, kQueueWait) || !response) continue;
        DONGLELOG_INFO(
            "ImeGrpcClientMgr::responseResultProc | response->clientname:%s, response->command:%s "
            ",response->response:%d, response->data length:%zu",
            response->clientname.c_str(), response->command.c_str(), response->response ? 1 : 0,
            response->data.size());
        // Listeners run on this single thread, so a slow listener delays every later message.
        notifyListeners(*response);
    }
}
