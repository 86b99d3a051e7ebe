// The regional dictionaries of one category under the parent "10" (command 6028, version 3.0).
#pragma once

#include "zq_nimbo_business_base.h"
#include "zq_thesaurus_types.h"

class CZqAreaThesaurusRes : public ZqNimboBusinessBase {
public:
    void* encodeRequest(int* length) override;
    // Starts from an empty result, so a failed reply never leaves an earlier list.
    void decodeResponse(void* data, int length,
                        std::unordered_map<std::string, std::string>& result) override;
    std::string getRequestVersion() override { return "3.0"; }
    std::string getRequestCmd() override { return "6028"; }
    virtual ~CZqAreaThesaurusRes() = default;

    void setReqInfo(ZqAreaThesaurusResRequest& req) { reqInfo_ = req; }
    void getRespInfo(ZqThesaurusResponse& resp) { resp = respInfo_; }
    // An empty result is a finished list: a reply that brings none (a code of "0", say)
    // must not leave a caller asking for a next page.
    void resetRespInfo() {
        respInfo_ = ZqAreaThesaurusResResponse();
        respInfo_.isEnd = 1;
    }

private:
    ZqAreaThesaurusResRequest reqInfo_;
    ZqAreaThesaurusResResponse respInfo_;
};
