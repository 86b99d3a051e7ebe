// The panel IPC server object: the registry of connected panels, the pool of
// dispatch threads that hand received messages to the module's callback, and
// the sender thread that routes the module's messages to the panels' streams.
#pragma once

#include <concurrentqueue/blockingconcurrentqueue.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "imegrpcservermgri.h"
#include "imegrpcsvr.h"
#include "portpublisher.h"
#include "streambudget.h"
#include "streamstatusnotify.h"
#include "thread_mutex.h"

class ImeGrpcSvrRstMgr : public GrpcServer::ImeGrpcServerMgrI, public StreamStatusNotify {
public:
    // Created on first use and never destroyed: gRPC's threads and our own may
    // still run while the process exits.
    static ImeGrpcSvrRstMgr* instance();

    int initalize() override;
    int destroy() override;
    int setServerFlag(std::string flag) override;
    int AsyncSendData(ImeParamsBody& body) override;
    int setNotify(GrpcServer::GrpcServerNotify* notify) override;

    void onStreamConnected(const std::string& name, GRPC_STREAM stream) override;
    void onStreamClosed(GRPC_STREAM stream) override;
    void onHeartbeat(const std::string& name, GRPC_STREAM stream) override;

    // Queues a message received on `from` for the dispatch threads, waiting
    // while unhandled messages hold too many bytes (the panel's sends stall, as
    // with any slow reader). False when the stream ended meanwhile: dropped.
    bool push(ImeParamsBodyPtr body, const GRPC_STREAM& from);
    // Panel streams whose read loop is running.
    int activeStreams() const { return svr.activeStreams(); }
    // The bytes of messages on their way to the stream of `name` (0 without one).
    size_t queuedFor(const std::string& name);
    // The listener of the panel connections (tests break it).
    PeerListener& listener() { return svr.listener(); }
    // What the messages on either way hold (tests and the benchmark read them).
    StreamBudget& outgoing() { return outgoing_; }
    StreamBudget& incoming() { return incoming_; }

    // One thread per open stream (at most RouteGuideImpl::kMaxStreams), one more
    // per stream ended at the cap (it keeps its thread until its read loop
    // returns, so a burst of new streams needs both at once) and room for
    // gRPC's own pollers. Without the second share gRPC refuses newcomers with
    // "Server Threadpool Exhausted" instead of the oldest idle stream ending.
    static constexpr int kGrpcThreads = 2 * RouteGuideImpl::kMaxStreams + 16;
    static constexpr int kStartTries = 5;
    static constexpr size_t kQueueCapacity = 192;
    // Bytes on the way out (queued, waiting for a stream's writer or being
    // written), per stream and in all: past the total the stream holding the
    // most is ended. On the way in (received, not yet handled): a stream waits.
    static constexpr size_t kMaxOutgoingPerStream = 16u << 20;
    static constexpr size_t kMaxOutgoing = 32u << 20;
    static constexpr size_t kMaxIncomingPerStream = 8u << 20;
    static constexpr size_t kMaxIncoming = 32u << 20;

private:
    // A message in one of the queues with the bytes it holds there. `to`: the
    // stream it answers; empty for a message to whichever stream its name has.
    struct Queued {
        ImeParamsBodyPtr body;
        StreamBudget::Charge charge;
        GRPC_STREAM to;
    };
    typedef moodycamel::BlockingConcurrentQueue<Queued> BodyQueue;

    ImeGrpcSvrRstMgr();
    ImeGrpcSvrRstMgr(const ImeGrpcSvrRstMgr&) = delete;
    ImeGrpcSvrRstMgr& operator=(const ImeGrpcSvrRstMgr&) = delete;

    // Queues a copy of `body` for `stream` (empty: none); AsyncSendData's results.
    int queueFor(const ImeParamsBody& body, const GRPC_STREAM& stream, bool answer);
    // Puts an item into one of the queues through the calling thread's own
    // producer, which the queue takes back for another thread once this one ends.
    bool enqueue(BodyQueue& queue, Queued&& item);
    int startServer();
    // Writes the port to "server.ini": at start, and when the listener moved.
    // -1 when it could not be written now: it is then written again until it lands.
    int publishPort(int port);
    void startThreads();
    void process();
    void dispatch(ImeParamsBody& body);
    void asyncDataProcess();
    int SyncSendData(Queued& item);

    // Guards the two maps and serverFlag_; held for lookups only, never while
    // writing to a stream, so a stalled panel cannot block anybody else.
    thread_mutex clientMgrMutex;
    std::map<std::string, GRPC_STREAM> clientMgr;
    std::map<GRPC_STREAM, std::string> clientMgrRevert;
    std::vector<std::shared_ptr<std::thread>> process_thread;
    BodyQueue result_queue;
    int m_cpu_cnt = 0;
    std::atomic<GrpcServer::GrpcServerNotify*> grpcResultHandler_{nullptr};
    // Before svr, whose listener publishes through it when it moves.
    PortPublisher portPublisher_;
    ImeGrpcSvr svr;
    std::string serverFlag_;
    BodyQueue queue_;
    StreamBudget incoming_;
    StreamBudget outgoing_;
    // Serialises initalize and destroy.
    thread_mutex lifecycleMutex_;
    bool senderStarted_ = false;
};
