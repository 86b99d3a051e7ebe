// What the read loop of each panel stream tells the server object.
#pragma once

#include <string>

#include "clientstream.h"

class StreamStatusNotify {
public:
    // "login": messages for `name` go to this stream from now on.
    virtual void onStreamConnected(const std::string& name, GRPC_STREAM stream) = 0;
    // The read loop ended: the stream must not be written again.
    virtual void onStreamClosed(GRPC_STREAM stream) = 0;
    // "heartbeat" from `name`: answered on the stream registered under the name.
    virtual void onHeartbeat(const std::string& name, GRPC_STREAM stream) = 0;
};
