// The regional-dictionary categories under the fixed parent "10" (command 6027, version 3.0).
#pragma once

#include "zq_nimbo_business_base.h"
#include "zq_thesaurus_types.h"

class CZqAreaThesaurusCtg : public ZqNimboBusinessBase {
public:
    void* encodeRequest(int* length) override;
    // Starts from an empty result, so a failed reply never leaves an earlier list.
    void decodeResponse(void* data, int length,
                        std::unordered_map<std::string, std::string>& result) override;
    std::string getRequestVersion() override { return "3.0"; }
    std::string getRequestCmd() override { return "6027"; }
    virtual ~CZqAreaThesaurusCtg() = default;

    void getRespInfo(ZqAreaThesaurusCtgResponse& resp) { resp = respInfo_; }
    void resetRespInfo() { respInfo_ = ZqAreaThesaurusCtgResponse(); }

private:
    ZqAreaThesaurusCtgResponse respInfo_;
};
