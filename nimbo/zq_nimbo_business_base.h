// One online-service operation on the protocol-buffer road: it encodes its request
// and decodes its reply; the road moves the bytes. Decoding works on plain bytes, so
// it can be tested on canned bodies.
#pragma once

#include <string>
#include <unordered_map>

class ZqNimboBusinessBase {
public:
    // A buffer from malloc (the road frees it) and its size in `*length`; 0 when there
    // is nothing to send.
    virtual void* encodeRequest(int* length) = 0;
    // Fills `result` with at least "retcode" and "desc" from a reply that parses, and
    // leaves it untouched otherwise: half a reply is never stored.
    virtual void decodeResponse(void* data, int length,
                                std::unordered_map<std::string, std::string>& result) = 0;
    // Values of the URL parameters "v" and "c".
    virtual std::string getRequestVersion() = 0;
    virtual std::string getRequestCmd() = 0;
    // Told the HTTP status when no usable reply arrived.
    virtual void httpError(int status) {}
    // Whether the request last encoded may carry the account's session id (stored as
    // the user id while an account is logged in) or the account's id; such a request
    // never travels over plain http.
    virtual bool carriesSessionId() const { return true; }

protected:
    ~ZqNimboBusinessBase() = default;
};
