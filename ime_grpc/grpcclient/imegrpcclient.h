// One connection attempt of the panel IPC client and, when it succeeds, one
// bidirectional stream to the module with its reader thread.
#pragma once

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ime.grpc.pb.h"
#include "imeparamsbody.h"

class ImeGrpcClient {
public:
    // Receives every converted message other than heartbeat answers.
    typedef std::function<void(const ImeParamsBodyPtr&)> ResultSink;

    ImeGrpcClient(const std::string& clientname, ResultSink sink);
    ~ImeGrpcClient();
    ImeGrpcClient(const ImeGrpcClient&) = delete;
    ImeGrpcClient& operator=(const ImeGrpcClient&) = delete;

    // 0 connected (stream open, reader running), -1 not. Waits at most 1 s.
    int CreateGrpcSession(const std::string& addr);
    // false when not connected or the write failed.
    bool AsyncSendData(ImeParamsBody& body);
    // Cancels the stream and joins the reader.
    void DestroyGrpcSession();

    long getStartTime() const { return m_start.load(); }
    // Start of the write in progress in ms since the epoch, 0 when none: lets the
    // connect loop end a stream whose peer stopped reading.
    long getWriteStart() const { return m_writeStart.load(); }
    std::string getClientname() const { return m_clientname; }
    bool isConnected() const { return m_bConnected.load(); }

    static long nowMs();

private:
    void AsyncCompleteRpc();

    std::shared_ptr<grpc::Channel> _channel;
    std::unique_ptr<Ime::Ime::Stub> stub_;
    std::shared_ptr<std::thread> m_asyncCallbackThd;
    std::unique_ptr<grpc::ClientReaderWriter<Ime::ImeParam, Ime::ImeParam>> cr;
    grpc::ClientContext context;
    std::atomic<bool> bRun{true};
    std::atomic<bool> m_bConnected{false};
    std::atomic<long> m_start{0};
    std::string m_clientname;

    ResultSink sink_;
    std::atomic<long> m_writeStart{0};
    // Writes and the final Finish of the stream must not overlap.
    std::mutex writeMutex_;
    std::mutex destroyMutex_;
};

typedef std::shared_ptr<ImeGrpcClient> ImeGrpcClientPtr;
