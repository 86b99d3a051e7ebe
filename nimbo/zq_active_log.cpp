/*
 * Builds the daily activity report and reads its reply. encodeRequest counts the local calendar
 * days since the stored report time, shifts the stored bitmask by that count and sets today's bit,
 * then wraps one JSON record in a MIME part and holds the new time and mask in members.
 * decodeResponse keeps the service's control values within a byte budget. updateActiveInfo later
 * writes the held time, mask and control values together; while the held values are zero it writes
 * nothing.
 */
#include "zq_active_log.h"

#include <json/json.h>

#include <vector>

#include "Active.pb.h"
#include "dongle_log.h"
#include "nimbo_config.h"
#include "nimbo_ini_cfg.h"
#include "nimbo_text.h"
#include "proto_buffer.h"
#include "reply_status.h"
#include "zq_nimbo_base_info.h"
#include "zq_short_envelope.h"

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date: exact across months, leap
// years and daylight-saving changes, unlike dividing a difference of seconds.
int64_t civilDays(int64_t y, unsigned m, unsigned d) {
    // Counting the year from March puts the leap day last, so January and February belong to the
    // year before. Example: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080, and
    // 4*146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool localDay(int64_t when, int64_t* day) {
    time_t t = static_cast<time_t>(when);
    tm parts{};
    if (!localtime_r(&t, &parts)) return false;
    *day = civilDays(static_cast<int64_t>(parts.tm_year) + 1900, static_cast<unsigned>(parts.tm_mon + 1),
                     static_cast<unsigned>(parts.tm_mday));
    return true;
}

bool hasPrefix(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

long CZqActiveLog::dayInterval(int64_t last, int64_t now) {
    int64_t lastDay = 0;
    int64_t today = 0;
    // Local days are compared, not seconds, so 23:59 one day and 00:01 the next count as 1. A time
    // that localtime_r cannot break down also gives 0.
    if (last == 0 || !localDay(last, &lastDay) || !localDay(now, &today) || today <= lastDay) return 0;
    return static_cast<long>(today - lastDay);
}

int CZqActiveLog::nextActiveStat(int stored, long days) {
    uint32_t bits = static_cast<uint32_t>(stored) & 0x7fffffffu;
    if (bits == 0) return 1;
    // Example: a stored 5 (0b101) after 2 days becomes 20, and today's bit makes it 21 (0b10101);
    // 32 days or more clear every bit, leaving 1.
    bits = (days < 0 || days >= 32) ? 0u : bits << days;
    bits += 1u;
    return static_cast<int>(bits & 0x7fffffffu);
}

bool CZqActiveLog::isReservedKey(const std::string& key) {
    static const char* const reserved[] = {"uid",        "sid",      "userId",  "username",
                                           "email",      "nickname", "gender",  "activeTime",
                                           "activeStat", "date",     "date_cnt"};
    for (const char* name : reserved)
        if (key == name) return true;
    return false;
}

std::string CZqActiveLog::activityJson(long days, int activeStat) {
    CZqNimboBaseInfo* info = CZqNimboBaseInfo::getNimboBaseInfo();
    Json::Value record(Json::objectValue);
    record["defimepkg"] = info->getPackageName();
    record["actdf"] = info->getChannel();
    record["actver"] = info->getVersion();
    record["stm"] = NimboConfig::GetFullDateString();
    record["days"] = std::to_string(days);
    record["activestat"] = std::to_string(activeStat);
    record["defimestat"] = "1";
    record["isdefime"] = "true";
    record["opkbdstat"] = "0";
    record["opsetstat"] = "1";
    record["realtimelog"] = "1";
    Json::Value document(Json::objectValue);
    document["activelog"].append(record);
    return document.toStyledString();
}

void* CZqActiveLog::encodeRequest(int* length) {
    *length = 0;
    // Cleared first, so values from an earlier encode on this instance are never carried into this
    // one.
    m_activeTime = 0;
    m_activeStat = 0;
    ActiveRequest request;
    nimbo::fillShortEnvelope(request.mutable_base());

    int64_t now = static_cast<int64_t>(NimboConfig::Gettime());
    int64_t lastTime = static_cast<int64_t>(NimboConfig::getActiveTime());
    int lastStat = NimboConfig::getActiveStat();
    long days = dayInterval(lastTime, now);
    int activeStat = nextActiveStat(lastStat, days);
    std::string json = activityJson(days, activeStat);
    // These are held only in members; nothing reaches the state file until updateActiveInfo runs.
    m_activeTime = now;
    m_activeStat = activeStat;

    MimePart* part = request.mutable_base()->add_mimes();
    part->set_contenttype("application/json");
    part->set_data(json);
    part->set_contentlength(std::to_string(json.size()));
    return nimbo::serializeToMalloc(request, length);
}

void CZqActiveLog::decodeResponse(void* data, int length,
                                  std::unordered_map<std::string, std::string>& result) {
    ActiveResponse response;
    if (!nimbo::parseReply(&response, data, length, "CZqActiveLog::decodeResponse")) return;
    if (!nimbo::showAndStoreReplyStatus(response.base(), result)) return;
    for (const ParamConf& group : response.config()) {
        // rfind from position 0 matches only at the start of the code, so a group named "xoplog_a"
        // is kept.
        if (hasPrefix(group.code(), "oplog_") || hasPrefix(group.code(), "statlog_")) continue;
        for (const Entry& entry : group.ctrls()) {
            if (isReservedKey(entry.key())) {
                DONGLELOG_ERROR("CZqActiveLog::decodeResponse | control key %s is reserved, ignored",
                                entry.key().c_str());
                continue;
            }
            if (!nimbo::isSafeIniKey(entry.key()) || !nimbo::isSafeIniText(entry.value())) {
                DONGLELOG_ERROR(
                    "CZqActiveLog::decodeResponse | control entry of group %s unfit for the "
                    "state file, ignored",
                    nimbo::isSafeIniText(group.code()) ? group.code().c_str() : "?");
                continue;
            }
            keepControl(entry.key(), entry.value());
        }
    }
}

void CZqActiveLog::keepControl(const std::string& key, const std::string& value) {
    // Within the budget the room held for the report's save is sized by: a reply
    // that outgrew it would be counted by the service and not recorded here.
    const auto held = m_mapActiveConfig.find(key);
    // A key already kept is charged only the difference: replacing "k"="ab" (5 bytes) with
    // "k"="abcd" (7 bytes) adds 2. Kept values and the count persist across replies on this
    // instance, so the budget covers all of them.
    const size_t before = held == m_mapActiveConfig.end() ? 0 : controlLineBytes(key, held->second);
    const size_t after = m_controlBytes - before + controlLineBytes(key, value);
    if (after > kControlBudget) {
        DONGLELOG_ERROR("CZqActiveLog::decodeResponse | control values past %zu bytes, key %s ignored",
                        kControlBudget, key.c_str());
        return;
    }
    m_controlBytes = after;
    m_mapActiveConfig[key] = value;
}

bool CZqActiveLog::updateActiveInfo(const std::string& day) {
    // Without a report built by encodeRequest there is nothing to record, and that counts as
    // success.
    if (m_activeTime == 0 || m_activeStat == 0) return true;
    // One save: a report half recorded would be counted again from a counter
    // that has moved, or not at all.
    std::vector<nimboIniCfg::Entry> keys(m_mapActiveConfig.begin(), m_mapActiveConfig.end());
    // isReservedKey refuses "date", so the map never holds it and this is the only "date" entry.
    if (!day.empty()) keys.emplace_back("date", day);
    return nimboIniCfg::instance().setActiveState(static_cast<long>(m_activeTime), m_activeStat, keys) == 0;
}
