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

    // Queues a received message for the dispatch threads.
    void push(ImeParamsBodyPtr body);
    // Panel streams whose read loop is running.
    int activeStreams() const { return svr.activeStreams(); }
    // What waits to be written to the stream of `name` (nothing without one).
    ClientStream::Backlog backlogOf(const std::string& name);

    // One thread per open stream (at most RouteGuideImpl::kMaxStreams), one more
    // per stream ended at the cap (it keeps its thread until its read loop
    // returns, so a burst of new streams needs both at once) and room for
    // gRPC's own pollers. Without the second share gRPC refuses newcomers with
    // "Server Threadpool Exhausted" instead of the oldest idle stream ending.
    static constexpr int kGrpcThreads = 2 * RouteGuideImpl::kMaxStreams + 16;
    static constexpr int kStartTries = 5;
    static constexpr size_t kQueueCapacity = 192;

private:
    typedef moodycamel::BlockingConcurrentQueue<ImeParamsBodyPtr> BodyQueue;

    ImeGrpcSvrRstMgr();
    ImeGrpcSvrRstMgr(const ImeGrpcSvrRstMgr&) = delete;
    ImeGrpcSvrRstMgr& operator=(const ImeGrpcSvrRstMgr&) = delete;

    int startServer();
    void startThreads();
    void process();
    void dispatch(ImeParamsBody& body);
    void asyncDataProcess();
    int SyncSendData(ImeParamsBody& body);

    // Guards the two maps and serverFlag_; held for lookups only, never while
    // writing to a stream, so a stalled panel cannot block anybody else.
    thread_mutex clientMgrMutex;
    std::map<std::string, GRPC_STREAM> clientMgr;
    std::map<GRPC_STREAM, std::string> clientMgrRevert;
    std::vector<std::shared_ptr<std::thread>> process_thread;
    BodyQueue result_queue;
    int m_cpu_cnt = 0;
    std::atomic<GrpcServer::GrpcServerNotify*> grpcResultHandler_{nullptr};
    ImeGrpcSvr svr;
    std::string serverFlag_;
    BodyQueue queue_;
    // Serialises initalize and destroy.
    thread_mutex lifecycleMutex_;
    bool senderStarted_ = false;
};
