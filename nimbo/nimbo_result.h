// The result codes of the exported operations, built from what a request road saw.
#pragma once

#include <string>
#include <unordered_map>

namespace nimbo {

typedef std::unordered_map<std::string, std::string> ReplyMap;

// The service's result code: 0 for "000000", else the number the text begins with.
// -1 for an empty text or one that does not begin with a number, so that a reply
// without a usable code never reads as success.
int retCodeValue(const std::string& retcode);
// Anonymous login and activity report: status first (not 200 gives -2), then the road.
int resultStatusFirst(int roadResult, int status, const ReplyMap& reply);
// Anonymous login: the same, except that a reply without a result code is a
// failure (-1): success means a user id came back to be stored.
int anonLoginResult(int roadResult, int status, const ReplyMap& reply);
// The other operations: the road first (-1), then the status (-2), then the code.
int resultRoadFirst(int roadResult, int status, const ReplyMap& reply);

}  // namespace nimbo
