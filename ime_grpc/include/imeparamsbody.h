// The in-memory form of one panel IPC message, shared by the server inside the
// module and by the panels' client library. Free of gRPC and protobuf headers so
// that the module's dispatcher and the panels can use it without them.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

typedef std::unordered_map<std::string, std::string> ImeGrpcParam;

class ImeParamsBody {
public:
    // Every caller passes all eight values; there are deliberately no defaults.
    ImeParamsBody(const std::string& clientname, const std::string& command, const ImeGrpcParam& params,
                  const std::string& data, bool response, int errcode, const std::string& errstr, bool flag)
        : clientname(clientname),
          command(command),
          params(params),
          data(data),
          response(response),
          errcode(errcode),
          errstr(errstr),
          flag(flag) {}
    ImeParamsBody(const ImeParamsBody&) = default;
    ImeParamsBody& operator=(const ImeParamsBody&) = default;

    // Received: the sender's name. To be sent by the server: the destination
    // panel (the wire carries the server's own name instead).
    std::string clientname;
    std::string command;
    ImeGrpcParam params;
    std::string data;  // binary-safe payload
    bool response;     // false: onNotify, true: onResponse
    int errcode;
    std::string errstr;
    // Set only in the stop markers that end worker threads; never sent.
    bool flag;
};

// Each queue entry owns its own copy of the caller's body.
typedef std::shared_ptr<ImeParamsBody> ImeParamsBodyPtr;
