// Another user's flood of refused panel IPC requests, for the benchmark: each
// thread opens streams on its connection one after another (a login and a
// commit each), every one of them refused; when the server closes the
// connection, the thread connects again. Other threads only connect and close,
// as fast as they can. Prints what it achieved.
//
//   ime_ipc_flood --port N --seconds S [--threads T] [--raw R]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ipc_test_client.h"
#include "loopback_socket.h"

namespace {

typedef std::chrono::steady_clock Clock;

struct Tally {
    std::atomic<long> refused{0};
    std::atomic<long> served{0};
    std::atomic<long> connections{0};
};

void flood(int port, Clock::time_point end, Tally* tally) {
    while (Clock::now() < end) {
        grpc::ChannelArguments args;
        args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        // A refused connection is made again at once, not after gRPC's back-off.
        args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 1);
        args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, 1);
        args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 10);
        auto channel = grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port),
                                                 grpc::InsecureChannelCredentials(), args);
        auto stub = Ime::Ime::NewStub(channel);
        ++tally->connections;
        while (Clock::now() < end) {
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
            auto stream = stub->createRec(&context);
            Ime::ImeParam message;
            message.set_clientname("symbolpad");
            message.set_command("login");
            stream->Write(message);
            message.set_command("commit");
            (*message.mutable_params())["str"] = "x";
            stream->Write(message);
            stream->WritesDone();
            Ime::ImeParam reply;
            while (stream->Read(&reply)) {
            }
            const grpc::Status status = stream->Finish();
            if (status.ok()) {
                ++tally->served;
            } else {
                ++tally->refused;
            }
            // The connection is gone: a new channel makes a new one.
            if (status.error_code() == grpc::StatusCode::UNAVAILABLE) break;
        }
    }
}

// Connects and closes at once, again and again.
void connectFlood(int port, Clock::time_point end, Tally* tally) {
    while (Clock::now() < end) {
        const int fd = ipctest::connectLoopback(port);
        if (fd < 0) continue;
        ++tally->connections;
        close(fd);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0, seconds = 10, threads = 16, raw = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--port") == 0) port = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--threads") == 0) threads = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--raw") == 0) raw = std::atoi(argv[i + 1]);
    }
    if (port <= 0) {
        std::fprintf(stderr, "usage: %s --port N --seconds S [--threads T] [--raw R]\n", argv[0]);
        return 2;
    }
    Tally tally;
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::seconds(seconds);
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) workers.emplace_back(flood, port, end, &tally);
    for (int i = 0; i < raw; ++i) workers.emplace_back(connectFlood, port, end, &tally);
    for (auto& worker : workers) worker.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf(
        "flood: %ld refused, %ld served, %ld connections in %.1f s: %.0f refused/s, %.0f connections/s\n",
        tally.refused.load(), tally.served.load(), tally.connections.load(), elapsed,
        tally.refused.load() / elapsed, tally.connections.load() / elapsed);
    return 0;
}
