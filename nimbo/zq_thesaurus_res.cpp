/*
 * Sends the stored resource ids in the short envelope and collects the dictionaries of the reply,
 * each with its version, into the stored result.
 */
#include "zq_thesaurus_res.h"

#include "Thesaurus.pb.h"
#include "proto_buffer.h"
#include "reply_status.h"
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
    if (!nimbo::showAndStoreReplyStatus(response.base(), result)) return;
    // A lookup by id is never paged, so an accepted reply is always marked as the end of the list.
    respInfo_.isEnd = 1;
    for (const ThesaurusResItem& item : response.res())
        respInfo_.resVec.push_back(nimbo::thesaurusInfoOf(item, true));
}
