/*
 * Copies five identity fields of the process-wide base info into a request's common block, the
 * shared start of each catalogue encoder.
 */
#include "zq_short_envelope.h"

#include "Common.pb.h"
#include "zq_nimbo_base_info.h"

namespace nimbo {

void fillShortEnvelope(CommonRequest* base) {
    CZqNimboBaseInfo* info = CZqNimboBaseInfo::getNimboBaseInfo();
    base->set_appid(info->getAppID());
    base->set_version(info->getVersion());
    base->set_osid(info->getOSID());
    base->set_df(info->getInstallDf());
    base->set_uid(info->getUid());
}

}  // namespace nimbo
