// A real gRPC client of the panel IPC for tests, test programs and the benchmark.
#pragma once

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <memory>
#include <string>

#include "ime.grpc.pb.h"
#include "imeparamsbody.h"

namespace ipctest {

class IpcTestClient {
public:
    // `readWindowLimited`: a client whose receive window never grows, so that a
    // client that stops reading stalls the server's writes to it quickly.
    explicit IpcTestClient(int port, bool readWindowLimited = false,
                           std::chrono::seconds deadline = std::chrono::seconds(60)) {
        grpc::ChannelArguments args;
        if (readWindowLimited) args.SetInt(GRPC_ARG_HTTP2_BDP_PROBE, 0);
        // A channel of its own per client: separate connections, as separate panels have.
        args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        channel_ = grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port),
                                             grpc::InsecureChannelCredentials(), args);
        stub_ = Ime::Ime::NewStub(channel_);
        context_.set_deadline(std::chrono::system_clock::now() + deadline);
        stream_ = stub_->createRec(&context_);
    }

    bool send(const std::string& name, const std::string& command,
              const ImeGrpcParam& params = ImeGrpcParam(), const std::string& data = "",
              bool response = false, int errcode = 0, const std::string& errstr = "") {
        Ime::ImeParam message;
        message.set_clientname(name);
        message.set_command(command);
        for (const auto& entry : params) (*message.mutable_params())[entry.first] = entry.second;
        message.set_data(data);
        message.set_response(response);
        message.set_errcode(errcode);
        message.set_errstr(errstr);
        return stream_->Write(message);
    }
    bool login(const std::string& name) { return send(name, "login"); }
    bool heartbeat(const std::string& name) { return send(name, "heartbeat"); }
    // Logs in and waits for the answer of a heartbeat: afterwards the server
    // has registered the stream under the name.
    bool loginAndSync(const std::string& name) {
        Ime::ImeParam reply;
        return login(name) && heartbeat(name) && read(&reply) && reply.command() == "heartbeat";
    }

    bool read(Ime::ImeParam* message) { return stream_->Read(message); }

    // Half-closes, reads what is left and returns the call's status.
    grpc::Status finish() {
        stream_->WritesDone();
        Ime::ImeParam rest;
        while (stream_->Read(&rest)) {
        }
        return stream_->Finish();
    }
    grpc::Status finishWithoutReading() {
        stream_->WritesDone();
        return stream_->Finish();
    }
    void writesDone() { stream_->WritesDone(); }
    // The call's status, once every message has been read.
    grpc::Status status() { return stream_->Finish(); }
    void cancel() { context_.TryCancel(); }

private:
    std::shared_ptr<grpc::Channel> channel_;
    std::unique_ptr<Ime::Ime::Stub> stub_;
    grpc::ClientContext context_;
    std::unique_ptr<grpc::ClientReaderWriter<Ime::ImeParam, Ime::ImeParam>> stream_;
};

}  // namespace ipctest
