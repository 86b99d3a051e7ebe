// Round trip of one panel message through the IPC server (client send, read
// loop, dispatch thread, echo from the dispatcher, sender and stream writer,
// client receive), next to a bare gRPC bidi echo server on the same machine.
// Then the server's memory while panels that never read flood it: a second
// process opens that many streams under their own names, each sends messages
// whose echoes are as large, and reads nothing; a reading panel's round trips
// are measured meanwhile, and the server's resident size after they are gone.
//
//   ime_ipc_bench [messages] [streams] [replies per stream] [reply KiB]
//   (default 5000 60 40 1024)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "imeconfmgr.h"
#include "imegrpcsvrrstmgr.h"
#include "ipc_test_client.h"
#include "recording_dispatcher.h"
#include "test_support.h"

namespace {

typedef std::chrono::steady_clock Clock;

// Echoes on the read loop's own thread: the least any gRPC server can do.
class BareEchoService : public Ime::Ime::Service {
    grpc::Status createRec(grpc::ServerContext*,
                           grpc::ServerReaderWriter<Ime::ImeParam, Ime::ImeParam>* stream) override {
        Ime::ImeParam message;
        while (stream->Read(&message)) {
            if (message.command() == "login") continue;
            stream->Write(message);
        }
        return grpc::Status::OK;
    }
};

// A dispatcher that only echoes: recording thousands of bodies would skew the figures.
class EchoDispatcher : public GrpcServer::GrpcServerNotify {
    void onNotify(ImeParamsBody& body) override { GrpcServer::GetImeGrpcServerMgrI()->AsyncSendData(body); }
    void onResponse(ImeParamsBody& body) override { onNotify(body); }
};

struct Figures {
    double p50us;
    double p99us;
};

Figures measure(int port, int count) {
    ipctest::IpcTestClient client(port, false, std::chrono::seconds(600));
    if (!client.login("bench")) {
        std::fprintf(stderr, "cannot connect to port %d\n", port);
        std::exit(1);
    }
    const ImeGrpcParam params{{"recogManner", "4096"}};
    const std::string data(200, 'p');  // about a short handwriting request
    Ime::ImeParam reply;
    std::vector<double> micros;
    micros.reserve(count);
    for (int i = -200; i < count; ++i) {  // the first 200 warm up
        const auto start = Clock::now();
        if (!client.send("bench", "process", params, data) || !client.read(&reply)) {
            const grpc::Status status = client.status();
            std::fprintf(stderr, "round trip %d failed: %d %s\n", i, status.error_code(),
                         status.error_message().c_str());
            std::exit(1);
        }
        const auto end = Clock::now();
        if (i >= 0) micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    client.finish();
    std::sort(micros.begin(), micros.end());
    return {micros[micros.size() / 2], micros[std::min(micros.size() - 1, micros.size() * 99 / 100)]};
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) return std::atol(line.c_str() + prefix.size());
    }
    return -1;
}

double mb(long kb) { return kb / 1024.0; }

struct Flood {
    int streams;
    int replies;
    size_t bytes;
};

// The flooding panels (run in a child process, so their memory is not the
// server's): every stream logs in under its own name, sends its messages from
// its own thread, and reads nothing until standard input closes.
int floodMain(int port, const Flood& flood) {
    std::vector<std::unique_ptr<ipctest::IpcTestClient>> clients;
    for (int s = 0; s < flood.streams; ++s) {
        clients.emplace_back(
            new ipctest::IpcTestClient(port, /*readWindowLimited=*/true, std::chrono::hours(1)));
        if (!clients.back()->loginAndSync("flood" + std::to_string(s))) return 1;
    }
    const std::string data(flood.bytes, 'f');
    std::atomic<int> sent{0};
    std::vector<std::thread> senders;
    for (int s = 0; s < flood.streams; ++s) {
        senders.emplace_back([&, s] {
            const std::string name = "flood" + std::to_string(s);
            for (int i = 0; i < flood.replies && clients[s]->send(name, "flood", {}, data); ++i) ++sent;
        });
    }
    for (auto& t : senders) t.join();
    std::printf("%d\n", sent.load());
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
    for (auto& client : clients) client->cancel();
    return 0;
}

// Starts this program in flood mode; its standard input and output are ours.
pid_t startFlood(int port, const Flood& flood, int* toChild, FILE** fromChild) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string args[] = {"ime_ipc_bench",
                                "--flood",
                                std::to_string(port),
                                std::to_string(flood.streams),
                                std::to_string(flood.replies),
                                std::to_string(flood.bytes)};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    *toChild = in[1];
    *fromChild = fdopen(out[0], "r");
    return pid;
}

// Waits until the resident size has not grown for a second: the server has
// taken in what it will.
void settle() {
    long last = statusKb("VmRSS");
    for (int quiet = 0; quiet < 4;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const long now = statusKb("VmRSS");
        quiet = now > last + 1024 ? 0 : quiet + 1;
        last = std::max(last, now);
    }
}

int floodFigures(int port, const Flood& flood, int count) {
    const long before = statusKb("VmRSS");
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";  // the peak resident size starts again from now
    }
    int toChild = -1;
    FILE* fromChild = nullptr;
    const pid_t pid = startFlood(port, flood, &toChild, &fromChild);
    if (pid < 0 || !fromChild) return 1;
    // A reading panel meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Figures during = measure(port, count);
    int sent = 0;
    if (std::fscanf(fromChild, "%d", &sent) != 1) sent = -1;
    settle();
    const long peak = statusKb("VmHWM");
    const long held = statusKb("VmRSS");
    close(toChild);
    int status = 0;
    waitpid(pid, &status, 0);
    fclose(fromChild);
    for (int i = 0; i < 600 && ImeGrpcSvrRstMgr::instance()->activeStreams() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long after = statusKb("VmRSS");

    std::printf("\n%d streams that never read, %d replies of %zu KiB each (%d sent)\n", flood.streams,
                flood.replies, flood.bytes / 1024, sent);
    std::printf("%-34s %9.1f MB\n", "server resident before", mb(before));
    std::printf("%-34s %9.1f MB\n", "peak while flooded", mb(peak));
    std::printf("%-34s %9.1f MB\n", "held once the flood is in", mb(held));
    std::printf("%-34s %9.1f MB\n", "after the streams disconnected", mb(after));
    std::printf("%-34s %9.1f MB\n", "most queued on the way in",
                mb(ImeGrpcSvrRstMgr::instance()->incoming().peak() / 1024));
    std::printf("%-34s %9.1f MB\n", "most queued on the way out",
                mb(ImeGrpcSvrRstMgr::instance()->outgoing().peak() / 1024));
    std::printf("%-34s p50 %9.1f  p99 %9.1f us\n", "reading panel during the flood", during.p50us,
                during.p99us);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--flood") == 0) {
        signal(SIGPIPE, SIG_IGN);
        return floodMain(std::atoi(argv[2]), Flood{std::atoi(argv[3]), std::atoi(argv[4]),
                                                   static_cast<size_t>(std::atol(argv[5]))});
    }
    const int count = argc > 1 ? std::max(100, std::atoi(argv[1])) : 5000;
    const Flood flood{argc > 2 ? std::atoi(argv[2]) : 60, argc > 3 ? std::atoi(argv[3]) : 40,
                      (argc > 4 ? static_cast<size_t>(std::atol(argv[4])) : 1024) * 1024};
    testsupport::TempDir home;
    setenv("HOME", home.path().c_str(), 1);

    static EchoDispatcher dispatcher;
    GrpcServer::ImeGrpcServerMgrI* server = GrpcServer::GetImeGrpcServerMgrI();
    server->setNotify(&dispatcher);
    if (server->initalize() != 0) return 1;
    server->setServerFlag("kestime");
    const Figures ipc = measure(ImeConfMgr::instance().loadLocalPort(), count);

    BareEchoService echo;
    int barePort = 0;
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &barePort);
    builder.RegisterService(&echo);
    std::unique_ptr<grpc::Server> bare = builder.BuildAndStart();
    if (!bare) return 1;
    const Figures base = measure(barePort, count);
    bare->Shutdown();
    std::fflush(stderr);

    std::printf("round trip over %d messages (microseconds)\n", count);
    std::printf("%-22s p50 %9.1f  p99 %9.1f\n", "panel IPC server", ipc.p50us, ipc.p99us);
    std::printf("%-22s p50 %9.1f  p99 %9.1f\n", "bare gRPC bidi echo", base.p50us, base.p99us);
    std::printf("%-22s p50 %9.2f  p99 %9.2f\n", "ratio", ipc.p50us / base.p50us, ipc.p99us / base.p99us);
    std::fflush(stdout);
    return flood.streams > 0 ? floodFigures(ImeConfMgr::instance().loadLocalPort(), flood, count) : 0;
}
