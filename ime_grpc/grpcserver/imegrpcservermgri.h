// The panel IPC server as the input-method module sees it: the server
// interface, the callback interface it calls, and the accessor of the one
// server object of the process.
#pragma once

#include <string>

#include "imeparamsbody.h"

namespace GrpcServer {

// Receives every panel message other than "login" and "heartbeat", on the
// server's dispatch threads (several at once, in no order between them).
class GrpcServerNotify {
public:
    virtual void onNotify(ImeParamsBody& body) = 0;    // response false
    virtual void onResponse(ImeParamsBody& body) = 0;  // response true
};

class ImeGrpcServerMgrI {
public:
    // Finds a port, starts listening on 127.0.0.1, starts the worker threads and
    // publishes the port in "server.ini". 0, or -1 when the server could not be
    // started or the port not published.
    virtual int initalize() = 0;
    // Stops and joins the dispatch threads. 0.
    virtual int destroy() = 0;
    // The server's own name, sent as clientname of every message it sends. 0.
    virtual int setServerFlag(std::string flag) = 0;
    // Queues a copy of the body for the panel named by body.clientname.
    // 0 queued, 1 no such panel connected, -1 failure. Never waits on the network.
    virtual int AsyncSendData(ImeParamsBody& body) = 0;
    // The object that receives the panels' messages. 0.
    virtual int setNotify(GrpcServerNotify* notify) = 0;
};

// The process-wide server, created on first use and alive until the process ends.
ImeGrpcServerMgrI* GetImeGrpcServerMgrI();

}  // namespace GrpcServer
