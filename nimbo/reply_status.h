// The result code and description that every protocol-buffer reply carries in its
// common part, handed on to the manager through the result map.
#pragma once

#include <string>
#include <unordered_map>

class CommonResponse;

namespace nimbo {

// Stores "retcode" and "desc" of `base` in `result`; true when the code is "000000".
bool storeReplyStatus(const CommonResponse& base, std::unordered_map<std::string, std::string>& result);
// The same, with both shown on the console first.
bool showAndStoreReplyStatus(const CommonResponse& base,
                             std::unordered_map<std::string, std::string>& result);

}  // namespace nimbo
