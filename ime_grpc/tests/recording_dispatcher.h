// A dispatcher for tests and the test programs: records every message the
// server hands over and answers it through the server, so a client can see
// what arrived and on which slot.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "imegrpcservermgri.h"

namespace ipctest {

// errstr of an echo names the slot the message arrived on.
constexpr char kSlotNotify[] = "onNotify";
constexpr char kSlotResponse[] = "onResponse";
// A command that makes the dispatcher throw after recording it.
constexpr char kCmdThrow[] = "throw";

struct Received {
    std::string slot;
    ImeParamsBody body;
    int echoResult;  // what AsyncSendData returned for the echo, -2 without echo
};

class RecordingDispatcher : public GrpcServer::GrpcServerNotify {
public:
    explicit RecordingDispatcher(bool echo) : echo_(echo) {}

    void onNotify(ImeParamsBody& body) override { handle(kSlotNotify, body); }
    void onResponse(ImeParamsBody& body) override { handle(kSlotResponse, body); }

    // Waits until at least `count` messages arrived; false when the deadline passes
    // (a test then fails instead of hanging).
    bool waitFor(size_t count, std::chrono::seconds deadline = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, deadline, [&] { return received_.size() >= count; });
    }

    std::vector<Received> received() {
        std::lock_guard<std::mutex> guard(mutex_);
        return received_;
    }

    // While held, every callback waits before it records its message, so that
    // received messages pile up in the server.
    void hold() {
        std::lock_guard<std::mutex> guard(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            held_ = false;
        }
        cv_.notify_all();
    }

    // Called after each message is recorded (e.g. to print it); may be empty.
    std::function<void(const Received&)> onRecorded;

private:
    void handle(const char* slot, ImeParamsBody& body) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cv_.wait(lock, [this] { return !held_; });
        }
        int echoResult = -2;
        if (echo_) {
            ImeParamsBody reply(body);
            reply.errstr = slot;
            echoResult = GrpcServer::GetImeGrpcServerMgrI()->AsyncSendData(reply);
        }
        Received entry{slot, body, echoResult};
        {
            std::lock_guard<std::mutex> guard(mutex_);
            received_.push_back(entry);
        }
        cv_.notify_all();
        if (onRecorded) onRecorded(entry);
        if (body.command == kCmdThrow) throw std::runtime_error("thrown on purpose");
    }

    bool echo_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Received> received_;
    bool held_ = false;
};

// Puts a new echoing dispatcher in charge of this process's server, so that a
// test sees only what reaches the server from then on, whatever ran before it.
// Never destroyed: the server's threads may be in a call of an earlier one.
inline RecordingDispatcher* installFreshDispatcher() {
    static auto* dispatchers = new std::deque<RecordingDispatcher>();
    dispatchers->emplace_back(true);
    GrpcServer::GetImeGrpcServerMgrI()->setNotify(&dispatchers->back());
    return &dispatchers->back();
}

}  // namespace ipctest
