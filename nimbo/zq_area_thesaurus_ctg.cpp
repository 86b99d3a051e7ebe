/*
 * Asks for the regional-dictionary categories under the fixed parent id "10". The reply becomes a
 * list of id, name and size, kept in the instance until getRespInfo copies it out.
 */
#include "zq_area_thesaurus_ctg.h"

#include "AreaThesaurusCtg.pb.h"
#include "proto_buffer.h"
#include "reply_status.h"
#include "zq_short_envelope.h"

void* CZqAreaThesaurusCtg::encodeRequest(int* length) {
    AreaThesaurusCtgRequest request;
    nimbo::fillShortEnvelope(request.mutable_base());
    request.set_ctgid("10");
    return nimbo::serializeToMalloc(request, length);
}

void CZqAreaThesaurusCtg::decodeResponse(void* data, int length,
                                         std::unordered_map<std::string, std::string>& result) {
    // Cleared before parsing, so an unparsable or refused reply leaves an empty list.
    resetRespInfo();
    AreaThesaurusCtgResponse response;
    if (!nimbo::parseReply(&response, data, length, "CZqAreaThesaurusCtg::decodeResponse")) return;
    if (!nimbo::showAndStoreReplyStatus(response.base(), result)) return;
    for (const AreaThesaurusCtgCategory& ctg : response.ctgs()) {
        ZqAreaThesaurusCtgInfo info;
        info.ctgId = ctg.ctgid();
        info.name = ctg.name();
        info.resSize = ctg.ressize();
        respInfo_.ctgVec.push_back(info);
    }
}
