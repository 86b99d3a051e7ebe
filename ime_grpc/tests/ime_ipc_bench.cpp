// Round trip of one panel message through the IPC server (client send, read
// loop, dispatch thread, echo from the dispatcher, sender and stream writer,
// client receive), next to a bare gRPC bidi echo server on the same machine.
//
//   ime_ipc_bench [messages]   (default 5000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "imeconfmgr.h"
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
            std::fprintf(stderr, "round trip %d failed\n", i);
            std::exit(1);
        }
        const auto end = Clock::now();
        if (i >= 0) micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    client.finish();
    std::sort(micros.begin(), micros.end());
    return {micros[micros.size() / 2], micros[std::min(micros.size() - 1, micros.size() * 99 / 100)]};
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(100, std::atoi(argv[1])) : 5000;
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
    return 0;
}
