// The one listener the panel registers with the IPC client library. The library
// cannot remove a listener, so writing areas attach here and detach when they
// are destroyed; a reply arriving later reaches nobody.
#pragma once

#include <mutex>
#include <vector>

#include "imegrpcclientmgri.h"

class HwrReplyForwarder : public GrpcClient::GrpcClientNotify {
public:
    // The process's forwarder over the process's client library; never freed,
    // since the library may call it until the process ends.
    static HwrReplyForwarder* process();

    explicit HwrReplyForwarder(GrpcClient::ImeGrpcClientMgrI* ipc);
    virtual ~HwrReplyForwarder() = default;

    GrpcClient::ImeGrpcClientMgrI* ipc() const { return m_ipc; }

    // The first attach starts the client library under "SpecificHwr" and
    // registers this forwarder.
    void attach(GrpcClient::GrpcClientNotify* area);
    // Once this returns the area is not called again, and no call into it is
    // still running.
    void detach(GrpcClient::GrpcClientNotify* area);

    // Called by the library on its result thread; hands the message to every
    // attached area in attach order.
    void onNotify(ImeParamsBody& body) override;
    void onResponse(ImeParamsBody& body) override;

private:
    GrpcClient::ImeGrpcClientMgrI* m_ipc;
    std::mutex m_mutex;  // guards the list and every forwarded call
    std::vector<GrpcClient::GrpcClientNotify*> m_areas;
    bool m_started = false;
};
