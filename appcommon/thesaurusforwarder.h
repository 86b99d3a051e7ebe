// A program's one listener with the IPC client library under
// "SpecificThesaurus", the name the module takes dictionary commands from:
// the settings program's cloud dictionary browser attaches to it and detaches
// when it is destroyed; a program that only sends starts it.
#pragma once

#include "ipcreplyforwarder.h"

class ThesaurusForwarder : public GrpcClient::IpcReplyForwarder {
public:
    // The process's forwarder over the process's client library; never freed,
    // since the library may call it until the process ends.
    static ThesaurusForwarder* process();

    explicit ThesaurusForwarder(GrpcClient::ImeGrpcClientMgrI* ipc);
};
