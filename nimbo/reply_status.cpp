/*
 * Copies the result code and description from a reply's common part into the result map,
 * optionally printing them first; success means the code equals "000000" exactly.
 */
#include "reply_status.h"

#include <cstdio>

#include "Common.pb.h"

namespace nimbo {

bool storeReplyStatus(const CommonResponse& base, std::unordered_map<std::string, std::string>& result) {
    result["retcode"] = base.retcode();
    result["desc"] = base.desc();
    return base.retcode() == "000000";
}

bool showAndStoreReplyStatus(const CommonResponse& base,
                             std::unordered_map<std::string, std::string>& result) {
    printf("retcode = %s , desc = %s\n", base.retcode().c_str(), base.desc().c_str());
    return storeReplyStatus(base, result);
}

}  // namespace nimbo
