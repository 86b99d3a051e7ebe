/*
 * Turns what a request road returned (its own result, the HTTP status and the reply's fields) into
 * one int result code. The two orderings differ only when both the road and the status fail: with
 * road -1 and status 0, resultStatusFirst gives -2 while resultRoadFirst gives -1.
 */
#include "nimbo_result.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "dongle_log.h"

namespace nimbo {

namespace {

std::string codeOf(const ReplyMap& reply) {
    auto it = reply.find("retcode");
    return it == reply.end() ? std::string() : it->second;
}

// The road answered 0 without sending anything (nothing to encode): success.
bool nothingSent(const ReplyMap& reply) { return reply.find("retcode") == reply.end(); }

}  // namespace

int retCodeValue(const std::string& retcode) {
    const char* text = retcode.c_str();
    // The leading sign is skipped only for the digit check; strtol still reads it, so "-5" gives
    // -5. An empty text fails the check at its terminating zero.
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (!isdigit(static_cast<unsigned char>(text[i]))) {
        DONGLELOG_ERROR("nimbo::retCodeValue | reply carries no numeric result code");
        return -1;
    }
    errno = 0;
    long value = strtol(text, nullptr, 10);
    // A value outside int, such as "99999999999", gives -1 rather than a truncated number.
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return -1;
    return static_cast<int>(value);
}

int resultStatusFirst(int roadResult, int status, const ReplyMap& reply) {
    if (status != 200) return -2;
    if (roadResult == -1) return -1;
    return nothingSent(reply) ? 0 : retCodeValue(codeOf(reply));
}

int anonLoginResult(int roadResult, int status, const ReplyMap& reply) {
    const int rc = resultStatusFirst(roadResult, status, reply);
    // Only a result of 0 with no retcode in the reply is turned into a failure.
    if (rc != 0 || !nothingSent(reply)) return rc;
    DONGLELOG_ERROR("nimbo::anonLoginResult | no result code, nothing to store");
    return -1;
}

int resultRoadFirst(int roadResult, int status, const ReplyMap& reply) {
    if (roadResult == -1) return -1;
    if (status != 200) return -2;
    return nothingSent(reply) ? 0 : retCodeValue(codeOf(reply));
}

}  // namespace nimbo
