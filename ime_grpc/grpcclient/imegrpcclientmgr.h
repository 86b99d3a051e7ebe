// The panel IPC client object of a process: one connection per client name, a
// connect-and-heartbeat loop, a sender over a queue of outgoing messages and a
// result thread that hands received messages to the registered listeners.
#pragma once

#include <concurrentqueue/blockingconcurrentqueue.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "imegrpcclient.h"
#include "imegrpcclientmgri.h"
#include "timewheel.h"

typedef std::unordered_map<std::string, ImeGrpcClientPtr> ImeGrpcClientObject;

class ImeGrpcClientMgr : public GrpcClient::ImeGrpcClientMgrI {
public:
    static ImeGrpcClientMgr* instance();

    void NewGrpcClient(const std::string& clientname) override;
    void GlobalInitalizeGrpc() override;
    int AsyncSendData(ImeParamsBody& body) override;
    void setNotify(GrpcClient::GrpcClientNotify* notify) override;
    void RemoveGrpcClient(const std::string& clientname) override;

    // Queues a received message for the listeners; called by the readers.
    void pushResult(const ImeParamsBodyPtr& result);
    // Stops and joins every thread of the library and closes the connections.
    // Runs at the latest when the object is destroyed at process exit.
    void shutdown();
    // Whether the name's connection is open; for status displays and tests.
    bool isConnected(const std::string& clientname);

    // Whether a connection must be rebuilt: not connected, silent for more than
    // kStaleMs, or a write pending for more than kWriteStallMs (0: none).
    static bool needsReconnect(bool connected, long start, long writeStart, long now);

    // A connection silent for longer than this is rebuilt.
    static constexpr long kStaleMs = 5000000;
    // A write that has not completed for this long means the module stopped
    // reading; the stream is rebuilt so that the sender never hangs.
    static constexpr long kWriteStallMs = 10000;
    static constexpr int kHeartbeatTicks = 1000;
    static constexpr size_t kQueueCapacity = 192;
    // Messages accepted but not yet written (the module may not be running).
    static constexpr size_t kMaxPending = 4096;

    ImeGrpcClientMgr();
    ~ImeGrpcClientMgr();
    ImeGrpcClientMgr(const ImeGrpcClientMgr&) = delete;
    ImeGrpcClientMgr& operator=(const ImeGrpcClientMgr&) = delete;

private:
    typedef moodycamel::BlockingConcurrentQueue<ImeParamsBodyPtr> BodyQueue;
    enum class SendResult { Sent, Failed, Dropped };

    void grpcClientHeartbeat();
    void reconnect(const std::string& name, const ImeGrpcClientPtr& old);
    void asyncDataProcess();
    SendResult sendOne(const ImeParamsBodyPtr& message);
    void sendOrPark(const ImeParamsBodyPtr& message, std::deque<ImeParamsBodyPtr>& parked);
    void retryParked(std::deque<ImeParamsBodyPtr>& parked);
    void responseResultProc();
    void notifyListeners(ImeParamsBody& body);
    void sendControl(const std::string& name, const char* command);
    bool stopping();
    bool sleepUnlessStopped(std::chrono::milliseconds span);

    ImeGrpcClientObject m_imeGrpcCliMap;
    // Guards the map. Never held across a connection attempt or a write.
    std::mutex m_mutex;
    BodyQueue queue_;
    BodyQueue response_queue;
    TimeWheel m_timeWheelObj;
    std::vector<GrpcClient::GrpcClientNotify*> notifiers_;

    std::mutex notifiersMutex_;
    std::atomic<size_t> pending_{0};
    std::once_flag initOnce_;
    std::vector<std::thread> threads_;
    std::mutex stopMutex_;
    std::condition_variable stopCv_;
    bool stop_ = false;
};
