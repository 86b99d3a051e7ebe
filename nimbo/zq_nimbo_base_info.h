// Who is asking: the client identity that every request carries. Constants of the
// build (application id, key and device id can be overridden, see nimbo_settings.h)
// and the user's ids, read from "nimbo.ini" each time they are asked for.
#pragma once

#include <string>

class CZqNimboBaseInfo {
public:
    static CZqNimboBaseInfo* getNimboBaseInfo();

    std::string getAppID();
    std::string getAppKey();
    std::string getChannel();
    std::string getVersion();
    std::string getOSID();
    std::string getUserAgent();
    std::string getAccesspoint();
    std::string getImei();
    std::string getImsi();
    std::string getInstallDf();
    std::string getPackageName();
    std::string getUid();
    std::string getUserID();
    std::string getSid();

private:
    CZqNimboBaseInfo() = default;
};
