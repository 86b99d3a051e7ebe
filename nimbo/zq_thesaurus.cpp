/*
 * Builds the page request from the stored request fields inside the short envelope, and turns a
 * reply into the stored page. The manager sets the request, clears the page, runs the exchange and
 * copies the page out, in that order.
 */
#include "zq_thesaurus.h"

#include "Thesaurus.pb.h"
#include "proto_buffer.h"
#include "reply_status.h"
#include "zq_short_envelope.h"
#include "zq_thesaurus_item.h"

void* CZqThesaurus::encodeRequest(int* length) {
    ThesaurusRequest request;
    nimbo::fillShortEnvelope(request.mutable_base());
    request.set_moreid(reqInfo_.moreid);
    request.set_size(reqInfo_.size);
    // The subject goes as its enum number in decimal, so a type of 3 becomes "3".
    request.set_catpath(std::to_string(static_cast<int>(reqInfo_.resType)));
    return nimbo::serializeToMalloc(request, length);
}

void CZqThesaurus::decodeResponse(void* data, int length,
                                  std::unordered_map<std::string, std::string>& result) {
    resetRespInfo();
    ThesaurusResponse response;
    if (!nimbo::parseReply(&response, data, length, "CZqThesaurus::decodeResponse")) return;
    if (!nimbo::showAndStoreReplyStatus(response.base(), result)) return;
    respInfo_.isEnd = response.isend();
    // Sub-categories are not part of a page.
    for (const ThesaurusCategory& cat : response.cat())
        for (const ThesaurusResItem& item : cat.res())
            respInfo_.resVec.push_back(nimbo::thesaurusInfoOf(item, false));
}
