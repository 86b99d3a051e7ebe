// The panel IPC client as a graphical program sees it: the client interface,
// the callback interface a program implements, and the accessor of the one
// client object of the process. Free of gRPC and protobuf headers.
#pragma once

#include <string>

#include "imeparamsbody.h"

namespace GrpcClient {

// Receives every message of the module other than heartbeat answers, on the
// library's result thread, one message at a time. A listener stays registered
// (and must stay alive) for the rest of the process.
class GrpcClientNotify {
public:
    virtual void onNotify(ImeParamsBody& body) = 0;    // response flag false
    virtual void onResponse(ImeParamsBody& body) = 0;  // response flag true
};

class ImeGrpcClientMgrI {
public:
    // Registers a connection under the client name; a name already present is
    // left alone. The connect loop connects it and sends "login" first.
    virtual void NewGrpcClient(const std::string& clientname) = 0;
    // Starts the timer wheel and the connect, sender and result threads once;
    // later calls do nothing. Makes no connection itself.
    virtual void GlobalInitalizeGrpc() = 0;
    // Queues a copy of the body for the connection named by body.clientname and
    // returns at once: 0 queued, -1 refused because too many messages are
    // already waiting for a connection.
    virtual int AsyncSendData(ImeParamsBody& body) = 0;
    // Appends a listener; there is no removal.
    virtual void setNotify(GrpcClientNotify* notify) = 0;
    // Drops the connection of the name and its heartbeat; an empty name is ignored.
    virtual void RemoveGrpcClient(const std::string& clientname) = 0;
};

// The process-wide client object, created on first use; never null.
ImeGrpcClientMgrI* GetImeGrpcClientMgrI();

}  // namespace GrpcClient
