// Copies the client identity into the envelope of a protocol-buffer request.
#pragma once

class CommonRequest;

class CZqNimboCommonMgr {
public:
    // appId, appKey, ap, df (channel), imei, imsi, osid, uid, userId, ua, version, sid;
    // empty optional values are left unset.
    static void completeRequest(CommonRequest* request);
};
