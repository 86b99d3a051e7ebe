// The daily activity report (command 1018, version 3.1): one JSON record in a MIME
// part; an accepted report leaves its time, the activity bitmask and the service's
// control values in "nimbo.ini".
#pragma once

#include <cstdint>
#include <ctime>
#include <map>

#include "zq_nimbo_business_base.h"

class CZqActiveLog : public ZqNimboBusinessBase {
public:
    void* encodeRequest(int* length) override;
    // Keeps the control values of an accepted reply, minus the groups "oplog_*" and
    // "statlog_*" and minus keys that would clobber the account or report state.
    void decodeResponse(void* data, int length,
                        std::unordered_map<std::string, std::string>& result) override;
    std::string getRequestVersion() override { return "3.1"; }
    std::string getRequestCmd() override { return "1018"; }
    void httpError(int status) override {}
    virtual ~CZqActiveLog() = default;

    // Stores the accepted report, the control values and, when not empty, `day`
    // under "date", in one save; the manager calls it only after the service
    // accepted the report. False when they could not be saved (none is then).
    bool updateActiveInfo(const std::string& day = std::string());

    // Whole local calendar days from `last` to `now`; 0 when nothing is stored yet
    // (`last` 0) or the clock went back.
    static long dayInterval(int64_t last, int64_t now);
    // The stored bitmask moved by `days` (the lowest bit being today) with today's bit
    // set. Kept to 31 bits so it never turns negative; 32 days or more start afresh.
    static int nextActiveStat(int stored, long days);
    // Keys of section "common" that belong to the account, the report or the voice
    // allowance; the service may not set them.
    static bool isReservedKey(const std::string& key);

    const std::map<std::string, std::string>& activeConfig() const { return m_mapActiveConfig; }

    // The most the kept control values take as lines of "nimbo.ini"; a reply's
    // values past it are ignored, so that the report's save fits the room held
    // for it before it is sent.
    static constexpr size_t kControlBudget = 16 * 1024;

private:
    static size_t controlLineBytes(const std::string& key, const std::string& value) {
        return key.size() + value.size() + 2;  // "key=value\n"
    }
    std::string activityJson(long days, int activeStat);
    void keepControl(const std::string& key, const std::string& value);

    int64_t m_activeTime = 0;
    int m_activeStat = 0;
    std::map<std::string, std::string> m_mapActiveConfig;
    size_t m_controlBytes = 0;  // of m_mapActiveConfig, as lines
};
