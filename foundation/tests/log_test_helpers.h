// Helpers shared by the logging tests: the line format, banner recognition,
// reading log files and a clock the tests can set.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "dongle_log.h"
#include "test_support.h"

namespace logtest {

// "[yy/mm/dd-HH:MM:SS mmm][TAG][Px....][Tx....] text"
inline std::regex lineRegex(const std::string& tag = "(ERR|WAN|INF|DBG|TRC)") {
    return std::regex(R"(^\[\d{2}/\d{2}/\d{2}-\d{2}:\d{2}:\d{2} \d{3}\]\[)" + tag +
                      R"(\]\[Px[0-9a-f]{4,8}\]\[Tx[0-9a-f]{4,8}\] .*$)");
}

inline const std::regex& bannerRegex() {
    static const std::regex re(
        R"(^(={61}|\tTavrin donglelog file|\tSubject :    .*)"
        R"(|\t(Created|Continued)-Time :    \d{2}/\d{2}/\d{2}-\d{2}:\d{2}:\d{2} \d{3})"
        R"(|\tApplication: {3}|\tModule: {8}|\tPID: \d+ \(0x[0-9a-f]{4,}\) Version: )"
        R"(|\t.* (End|Continue)-Time: \d{2}/\d{2}/\d{2}-\d{2}:\d{2}:\d{2} \d{3}|\tPID: \d+ \(0x[0-9a-f]{4,}\))$)");
    return re;
}

inline bool isBannerLine(const std::string& line) { return std::regex_match(line, bannerRegex()); }

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

inline std::vector<std::string> readLines(const std::string& path) {
    return splitLines(testsupport::readFile(path));
}

// The lines of a file that are not part of a banner.
inline std::vector<std::string> logLines(const std::string& path) {
    std::vector<std::string> out;
    for (const std::string& line : readLines(path)) {
        if (!isBannerLine(line)) out.push_back(line);
    }
    return out;
}

// Names in `dir` ending in `suffix`, sorted.
inline std::vector<std::string> listFiles(const std::string& dir, const std::string& suffix) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name.size() >= suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A clock that stands still until a test moves it.
struct FakeClock {
    static std::atomic<time_t>& seconds() {
        static std::atomic<time_t> s{1700000000};
        return s;
    }
    static void read(time_t* secs, int* millis) {
        *secs = seconds().load();
        *millis = 250;
    }
    FakeClock() { KEST_DONGLELOG::set_clock(&FakeClock::read); }
    ~FakeClock() { KEST_DONGLELOG::set_clock(nullptr); }
    void set(time_t s) { seconds() = s; }
    void advance(time_t by) { seconds() += by; }
};

// A configuration writing every level to `file` only.
inline sr_donglelog_Cfg fileConfig(const std::string& file) {
    sr_donglelog_Cfg cfg(file.c_str(), "test log", lgm_text);
    cfg.level(lgl_all);
    cfg.output(lgo_file);
    return cfg;
}

}  // namespace logtest
