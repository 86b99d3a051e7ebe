// Cloud dictionaries by resource id (command 100818, version 3.0).
#pragma once

#include <vector>

#include "zq_nimbo_business_base.h"
#include "zq_thesaurus_types.h"

class CZqThesaurusRes : public ZqNimboBusinessBase {
public:
    void* encodeRequest(int* length) override;
    // Starts from an empty result, so a failed reply never leaves an earlier list.
    void decodeResponse(void* data, int length,
                        std::unordered_map<std::string, std::string>& result) override;
    std::string getRequestVersion() override { return "3.0"; }
    std::string getRequestCmd() override { return "100818"; }
    virtual ~CZqThesaurusRes() = default;

    void setReqInfo(std::vector<std::string>& ids) { resIdSet_ = ids; }
    void getRespInfo(ZqThesaurusResponse& resp) { resp = respInfo_; }
    // An empty result is a finished list: a reply that brings none (a code of "0", say)
    // must not leave a caller asking for a next page.
    void resetRespInfo() {
        respInfo_ = ZqThesaurusResponse();
        respInfo_.isEnd = 1;
    }

private:
    std::vector<std::string> resIdSet_;
    ZqThesaurusResponse respInfo_;
};
