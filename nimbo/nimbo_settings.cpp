/*
 * Resolves each service setting from three places in order: a non-empty environment variable, then
 * a non-empty key of section "service" in nimbo.ini, then a built-in default. Each candidate must
 * pass a format check, and one that fails is logged and skipped; the default itself is not
 * checked. Numeric settings go through lookupSeconds, where an empty text stands for "nothing
 * found" and yields the built-in number.
 */
#include "nimbo_settings.h"

#include <cctype>
#include <cstdlib>

#include "dongle_log.h"
#include "nimbo_build_config.h"
#include "nimbo_ini_cfg.h"
#include "nimbo_text.h"

namespace {

// Accepts any text the ini file can hold, so the ini format is the only limit on ca_file and
// app_key.
bool anyText(const std::string& text) { return nimbo::isSafeIniText(text); }

bool isAppId(const std::string& text) {
    if (text.size() != 8) return false;
    for (char c : text)
        if (!isupper(static_cast<unsigned char>(c)) && !isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool isDeviceId(const std::string& text) {
    if (text.size() != 36) return false;
    // Exactly 36 characters, each a digit or lowercase a to f; hyphens and uppercase letters are
    // refused.
    for (char c : text)
        if (!isdigit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f')) return false;
    return true;
}

bool isSeconds(const std::string& text) {
    // One to four digits with a value above zero: "30" passes, while "0" and "10000" do not, so
    // accepted values run from 1 to 9999.
    if (text.empty() || text.size() > 4) return false;
    for (char c : text)
        if (!isdigit(static_cast<unsigned char>(c))) return false;
    return atol(text.c_str()) > 0;
}

}  // namespace

std::string NimboSettings::lookup(const char* envName, const char* iniKey, const char* fallback,
                                  bool (*valid)(const std::string&)) {
    const char* env = getenv(envName);
    if (env && *env) {
        // An unusable environment value does not end the search; the ini key and then the default
        // are still tried.
        if (valid(env)) return env;
        DONGLELOG_ERROR("NimboSettings::lookup | %s is not usable, ignored", envName);
    }
    std::string value;
    if (nimboIniCfg::instance().serviceSetting(iniKey, &value)) {
        if (valid(value)) return value;
        DONGLELOG_ERROR("NimboSettings::lookup | nimbo.ini service/%s is not usable, ignored", iniKey);
    }
    return fallback;
}

long NimboSettings::lookupSeconds(const char* envName, const char* iniKey, long fallback) {
    std::string text = lookup(envName, iniKey, "", isSeconds);
    // text is empty only when no source passed isSeconds, since every text that passes has at
    // least one digit.
    return text.empty() ? fallback : atol(text.c_str());
}

std::string NimboSettings::serviceHost() {
    return lookup("NIMBO_SERVICE_HOST", "service_host", NIMBO_DEFAULT_SERVICE_HOST, nimbo::isValidHost);
}

std::string NimboSettings::logHost() {
    return lookup("NIMBO_LOG_HOST", "log_host", NIMBO_DEFAULT_LOG_HOST, nimbo::isValidHost);
}

std::string NimboSettings::resourceHost() {
    return lookup("NIMBO_RESOURCE_HOST", "resource_host", NIMBO_DEFAULT_RESOURCE_HOST, nimbo::isValidHost);
}

std::string NimboSettings::accountHost() {
    return lookup("NIMBO_ACCOUNT_HOST", "account_host", NIMBO_DEFAULT_ACCOUNT_HOST, nimbo::isValidHost);
}

std::string NimboSettings::caFile() {
    return lookup("NIMBO_CA_FILE", "ca_file", NIMBO_DEFAULT_CA_FILE, anyText);
}

std::string NimboSettings::appId() { return lookup("NIMBO_APP_ID", "app_id", NIMBO_DEFAULT_APP_ID, isAppId); }

std::string NimboSettings::appKey() {
    return lookup("NIMBO_APP_KEY", "app_key", NIMBO_DEFAULT_APP_KEY, anyText);
}

std::string NimboSettings::deviceId() {
    return lookup("NIMBO_DEVICE_ID", "device_id", NIMBO_DEFAULT_DEVICE_ID, isDeviceId);
}

long NimboSettings::connectTimeout() {
    return lookupSeconds("NIMBO_CONNECT_TIMEOUT", "connect_timeout", NIMBO_DEFAULT_CONNECT_TIMEOUT);
}

long NimboSettings::lowSpeedTime() {
    return lookupSeconds("NIMBO_LOW_SPEED_TIME", "low_speed_time", NIMBO_DEFAULT_LOW_SPEED_TIME);
}

long NimboSettings::callTimeout() {
    return lookupSeconds("NIMBO_CALL_TIMEOUT", "call_timeout", NIMBO_DEFAULT_CALL_TIMEOUT);
}

long NimboSettings::downloadTimeout() {
    return lookupSeconds("NIMBO_DOWNLOAD_TIMEOUT", "download_timeout", NIMBO_DEFAULT_DOWNLOAD_TIMEOUT);
}

// Uses the same isSeconds check, so this value must also be between 1 and 9999.
long NimboSettings::downloadMinSpeed() {
    return lookupSeconds("NIMBO_DOWNLOAD_MIN_SPEED", "download_min_speed", NIMBO_DEFAULT_DOWNLOAD_MIN_SPEED);
}
