// The one listener the settings program registers with the IPC client library
// for "SpecificThesaurus". The library cannot remove a listener, so dialogs
// attach here and detach when they are destroyed; a reply arriving later
// reaches nobody.
#pragma once

#include <mutex>
#include <vector>

#include "imegrpcclientmgri.h"

class ThesaurusForwarder : public GrpcClient::GrpcClientNotify {
public:
    // The process's forwarder over the process's client library; never freed,
    // since the library may call it until the process ends.
    static ThesaurusForwarder* process();

    explicit ThesaurusForwarder(GrpcClient::ImeGrpcClientMgrI* ipc);
    virtual ~ThesaurusForwarder() = default;

    GrpcClient::ImeGrpcClientMgrI* ipc() const { return m_ipc; }

    // The first attach starts the client library under "SpecificThesaurus"
    // and registers this forwarder.
    void attach(GrpcClient::GrpcClientNotify* listener);
    // Once this returns the listener is not called again, and no call into it
    // is still running.
    void detach(GrpcClient::GrpcClientNotify* listener);

    void onNotify(ImeParamsBody& body) override;
    void onResponse(ImeParamsBody& body) override;

private:
    GrpcClient::ImeGrpcClientMgrI* m_ipc;
    std::mutex m_mutex;  // guards the list and every forwarded call
    std::vector<GrpcClient::GrpcClientNotify*> m_listeners;
    bool m_started = false;
};
