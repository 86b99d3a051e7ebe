// The one listener a graphical program registers with the IPC client library.
// The library cannot remove a listener, so the program's objects attach here
// and detach when they are destroyed; a message arriving later reaches nobody.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "imegrpcclientmgri.h"

namespace GrpcClient {

class IpcReplyForwarder : public GrpcClientNotify {
public:
    IpcReplyForwarder(ImeGrpcClientMgrI* ipc, std::string clientName);
    virtual ~IpcReplyForwarder() = default;

    IpcReplyForwarder(const IpcReplyForwarder&) = delete;
    IpcReplyForwarder& operator=(const IpcReplyForwarder&) = delete;

    ImeGrpcClientMgrI* ipc() const { return m_ipc; }

    // Starts the client library under the client name and registers this
    // forwarder, once; a sender with no listener of its own calls it.
    void start();
    // Starts as above and adds the listener.
    void attach(GrpcClientNotify* listener);
    // Once this returns the listener is not called again, and no call into it
    // is still running.
    void detach(GrpcClientNotify* listener);

    // Called by the library on its result thread; hands the message to every
    // attached listener in attach order.
    void onNotify(ImeParamsBody& body) override;
    void onResponse(ImeParamsBody& body) override;

private:
    ImeGrpcClientMgrI* m_ipc;
    const std::string m_clientName;
    std::mutex m_mutex;  // guards the list and every forwarded call
    std::vector<GrpcClientNotify*> m_listeners;
    bool m_started = false;
};

}  // namespace GrpcClient
