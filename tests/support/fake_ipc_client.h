// A stand-in for the panel IPC client that records what a program hands it.
#pragma once

#include <string>
#include <vector>

#include "imegrpcclientmgri.h"

class FakeIpc : public GrpcClient::ImeGrpcClientMgrI {
public:
    void NewGrpcClient(const std::string& clientname) override { names.push_back(clientname); }
    void GlobalInitalizeGrpc() override { ++initialised; }
    int AsyncSendData(ImeParamsBody& body) override {
        sent.push_back(body);
        return 0;
    }
    void setNotify(GrpcClient::GrpcClientNotify*) override { ++listeners; }
    void RemoveGrpcClient(const std::string&) override {}

    // The "str" of every commit, in order.
    std::vector<std::string> committed() const {
        std::vector<std::string> out;
        for (const auto& b : sent) {
            auto it = b.params.find("str");
            out.push_back(it == b.params.end() ? "<none>" : it->second);
        }
        return out;
    }

    std::vector<std::string> names;
    std::vector<ImeParamsBody> sent;
    int initialised = 0;
    int listeners = 0;
};
