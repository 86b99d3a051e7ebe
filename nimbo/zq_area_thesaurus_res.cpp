/*
 * Asks for the dictionaries of the category set by setReqInfo, under parent "10". It prints the
 * request's identity fields to the console with the user id masked, then collects each returned
 * dictionary into the kept response. setReqInfo must run before encodeRequest, or an empty
 * category id is sent.
 */
#include "zq_area_thesaurus_res.h"

#include <cstdio>

#include "AreaThesaurusRes.pb.h"
#include "proto_buffer.h"
#include "reply_status.h"
#include "zq_short_envelope.h"
#include "zq_thesaurus_item.h"

void* CZqAreaThesaurusRes::encodeRequest(int* length) {
    AreaThesaurusResRequest request;
    nimbo::fillShortEnvelope(request.mutable_base());
    // The user id doubles as the account's session id: the console only learns
    // whether one is set.
    const CommonRequest& base = request.base();
    // The uid and sid slots show the same mask: "***" when a user id is set and empty otherwise.
    const char* uid = base.uid().empty() ? "" : "***";
    printf("appid: %s, version: %s, osid: %s, df: %s, uid: %s, sid: %s\n", base.appid().c_str(),
           base.version().c_str(), base.osid().c_str(), base.df().c_str(), uid, uid);
    request.set_ctgid("10");
    request.set_categoryid(reqInfo_.ctgId);
    printf("CtgId: %s\n", reqInfo_.ctgId.c_str());
    return nimbo::serializeToMalloc(request, length);
}

void CZqAreaThesaurusRes::decodeResponse(void* data, int length,
                                         std::unordered_map<std::string, std::string>& result) {
    resetRespInfo();
    AreaThesaurusResResponse response;
    if (!nimbo::parseReply(&response, data, length, "CZqAreaThesaurusRes::decodeResponse")) return;
    if (!nimbo::showAndStoreReplyStatus(response.base(), result)) return;
    // isEnd is 1 for every reply that passes the status check, whatever the reply holds.
    respInfo_.isEnd = 1;
    for (const AreaThesaurusRes& item : response.ctg().reses())
        respInfo_.resVec.push_back(nimbo::thesaurusInfoOf(item, false));
}
