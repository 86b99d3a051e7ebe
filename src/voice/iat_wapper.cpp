#include "iat_wapper.h"

#include <cstdlib>
#include <string>

#include "dongle_log.h"
#include "sp_home.h"
#include "vox/vox_ime.h"

IatWapper* iatWapper = new IatWapper();

int IatWapper::LoginVox() {
    DONGLELOG_FUNC_TRACE("\"IatWapper::LoginVox\"");
    const std::string imeHome = sp::home_dir("~") + "/.cache/tavrin/ime";
    DONGLELOG_INFO("IatWapper::LoginVox | ime_home:%s", imeHome.c_str());
    const std::string params = "appid = b7f04c39, work_dir =" + imeHome;
    const int rc = VspLogin(nullptr, nullptr, params.c_str());
    if (rc == 0) return 0;
    DONGLELOG_ERROR("IatWapper::LoginVox | VspLogin ret:%d", rc);
    return -1;
}

void IatWapper::LogoutVox() { VspLogout(); }

bool IatWapper::isWorking() {
    mutex_guard<thread_mutex> guard(ojbMutex);
    return session_id != nullptr;
}

int IatWapper::sessionBegin(const char* params) {
    DONGLELOG_FUNC_TRACE("\"IatWapper::sessionBegin\"");
    mutex_guard<thread_mutex> guard(ojbMutex);
    if (session_id) return 0;
    int errcode = 0;
    const char* id = DctrSessionBegin(nullptr, params, &errcode);
    if (errcode != 0 || !id) {
        DONGLELOG_ERROR("IatWapper::sessionBegin | DctrSessionBegin errcode:%d", errcode);
        return -1;
    }
    session_id = id;
    DONGLELOG_INFO("IatWapper::sessionBegin | DctrSessionBegin session_id:%s", session_id);
    return 0;
}

int IatWapper::sessionEnd() {
    DONGLELOG_FUNC_TRACE("\"IatWapper::sessionEnd\"");
    mutex_guard<thread_mutex> guard(ojbMutex);
    if (session_id) DctrSessionEnd(session_id, nullptr);
    session_id = nullptr;
    return 0;
}
