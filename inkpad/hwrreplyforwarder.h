// The panel's one listener with the IPC client library, under "SpecificHwr":
// writing areas attach to it and detach when they are destroyed.
#pragma once

#include "ipcreplyforwarder.h"

class HwrReplyForwarder : public GrpcClient::IpcReplyForwarder {
public:
    // The process's forwarder over the process's client library; never freed,
    // since the library may call it until the process ends.
    static HwrReplyForwarder* process();

    explicit HwrReplyForwarder(GrpcClient::ImeGrpcClientMgrI* ipc);
};
