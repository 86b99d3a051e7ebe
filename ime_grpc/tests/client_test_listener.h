// A listener of the panel IPC client for tests: records every message with the
// slot it arrived on and lets a test wait for a condition with a deadline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "imegrpcclientmgri.h"

namespace ipctest {

struct Heard {
    std::string slot;  // "onNotify" or "onResponse"
    ImeParamsBody body;
};

class RecordingListener : public GrpcClient::GrpcClientNotify {
public:
    void onNotify(ImeParamsBody& body) override { record("onNotify", body); }
    void onResponse(ImeParamsBody& body) override { record("onResponse", body); }

    // Waits until `done` holds for what was heard; false when the deadline passes.
    bool waitUntil(const std::function<bool(const std::vector<Heard>&)>& done,
                   std::chrono::seconds deadline = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, deadline, [&] { return done(heard_); });
    }
    bool waitForCommand(const std::string& command, size_t count = 1) {
        return waitUntil([&](const std::vector<Heard>& heard) { return countOf(heard, command) >= count; });
    }
    std::vector<Heard> heard() {
        std::lock_guard<std::mutex> guard(mutex_);
        return heard_;
    }
    static size_t countOf(const std::vector<Heard>& heard, const std::string& command) {
        size_t count = 0;
        for (const auto& h : heard) count += h.body.command == command ? 1 : 0;
        return count;
    }

private:
    void record(const char* slot, ImeParamsBody& body) {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            heard_.push_back(Heard{slot, body});
        }
        cv_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Heard> heard_;
};

}  // namespace ipctest
