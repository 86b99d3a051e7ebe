#include "zq_thesaurus_res.h"

#include <cstdio>

#include "Thesaurus.pb.h"
#include "proto_buffer.h"
#include "zq_short_envelope.h"
#include "zq_thesaurus_item.h"

void* CZqThesaurusRes::encodeRequest(int* length) {
    ThesaurusResRequest request;
    nimbo::fillShortEnvelope(request.mutable_base());
    for (const std::string& id : resIdSet_) request.add_resid(id);
    return nimbo::serializeToMalloc(request, length);
}

void CZqThesaurusRes::decodeResponse(void* data, int length,
                                     std::unordered_map<std::string, std::string>& result) {
    resetRespInfo();
    ThesaurusResResponse response;
    if (!nimbo::parseReply(&response, data, length, "CZqThesaurusRes::decodeResponse")) return;
    const std::string& retCode = response.base().retcode();
    printf("retcode = %s , desc = %s\n", retCode.c_str(), response.base().desc().c_str());
    result["retcode"] = retCode;
    result["desc"] = response.base().desc();
    if (retCode != "000000") return;
    respInfo_.isEnd = 1;
    for (const ThesaurusResItem& item : response.res()) respInfo_.resVec.push_back(nimbo::thesaurusInfoOf(item, true));
}
