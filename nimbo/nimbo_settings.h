// Where the online service lives and who this client says it is. Each value comes
// from, in this order: an environment variable, key of section "service" in
// "nimbo.ini", the default chosen when the library was built. The built-in host
// names reach nothing, so an unconfigured machine sends nothing anywhere.
//
//   NIMBO_SERVICE_HOST  service_host   anonymous login
//   NIMBO_LOG_HOST      log_host       activity report, crash-dump upload
//   NIMBO_RESOURCE_HOST resource_host  cloud dictionaries, user-data sync
//   NIMBO_ACCOUNT_HOST  account_host   accounts
//   NIMBO_CA_FILE       ca_file        trusted certificates (PEM) in place of the system bundle
//   NIMBO_APP_ID        app_id         application id (8 upper-case letters or digits)
//   NIMBO_APP_KEY       app_key        application key
//   NIMBO_DEVICE_ID     device_id      fixed device id (36 lower-case hex digits)
//   NIMBO_CONNECT_TIMEOUT connect_timeout  seconds to connect
//   NIMBO_LOW_SPEED_TIME  low_speed_time   seconds without a byte before giving up
//   NIMBO_CALL_TIMEOUT    call_timeout     seconds a service call may take in all
//   NIMBO_DOWNLOAD_TIMEOUT download_timeout seconds a download may take in all
//   NIMBO_DOWNLOAD_MIN_SPEED download_min_speed  bytes a second a download must keep
//                                          up, measured over low_speed_time
#pragma once

#include <string>

class NimboSettings {
public:
    // "host" or "host:port".
    static std::string serviceHost();
    static std::string logHost();
    static std::string resourceHost();
    static std::string accountHost();
    // Empty: the system's trust store only.
    static std::string caFile();
    static std::string appId();
    static std::string appKey();
    static std::string deviceId();
    static long connectTimeout();
    static long lowSpeedTime();
    static long callTimeout();
    static long downloadTimeout();
    static long downloadMinSpeed();

private:
    // The first configured value that passes `valid`; an invalid one is logged and skipped.
    static std::string lookup(const char* envName, const char* iniKey, const char* fallback,
                              bool (*valid)(const std::string&));
    static long lookupSeconds(const char* envName, const char* iniKey, long fallback);
};
