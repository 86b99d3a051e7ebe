// One page of the cloud dictionaries of a subject (command 100807, version 3.0).
#pragma once

#include "zq_nimbo_business_base.h"
#include "zq_thesaurus_types.h"

class CZqThesaurus : public ZqNimboBusinessBase {
public:
    void* encodeRequest(int* length) override;
    // Starts from an empty result, so a failed reply never leaves an earlier list.
    void decodeResponse(void* data, int length,
                        std::unordered_map<std::string, std::string>& result) override;
    std::string getRequestVersion() override { return "3.0"; }
    std::string getRequestCmd() override { return "100807"; }
    virtual ~CZqThesaurus() = default;

    void setReqInfo(ZqThesaurusRequest& req) { reqInfo_ = req; }
    void getRespInfo(ZqThesaurusResponse& resp) { resp = respInfo_; }
    // An empty result is a finished list: a reply that brings none (a code of "0", say)
    // must not leave a caller asking for a next page.
    void resetRespInfo() {
        respInfo_ = ZqThesaurusResponse();
        respInfo_.isEnd = 1;
    }

private:
    ZqThesaurusRequest reqInfo_;
    ZqThesaurusResponse respInfo_;
};
