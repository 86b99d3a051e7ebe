#include "nimbo_api.h"

#include "zq_nimbo_mgr.h"

namespace NimboApi {

int getAnonLoginInfo() { return CZqNimboMgr::instance().GetAnonLoginInfo(); }

}  // namespace NimboApi
