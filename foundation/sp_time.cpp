/*
 * Converts between local date-time texts and time_t, formats the current clock reading, names
 * months and compares clock times. str_to_time splits the text into up to six numeric fields and
 * lets mktime normalise them, while time_to_str and cur_time go the other way through localtime_r,
 * which fills a caller-owned struct rather than a shared static one.
 */
#include "sp_time.h"

#include <sys/time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sp_convert.h"
#include "sp_split.h"

namespace sp {

int str_to_time(const char* strtm, time_t& tmv) {
    uint16_t f[6] = {0, 0, 0, 0, 0, 0};
    str_arr pieces;
    split_str(strtm, pieces, "/:- ", true, false, false, true, false);
    for (size_t i = 0; i < 6 && i < pieces.size(); ++i) {
        // Base-10 strtol, so a piece that is not a number reads as 0; pieces after the sixth are
        // ignored.
        f[i] = static_cast<uint16_t>(::strtol(pieces[i].c_str(), nullptr, 10));
    }
    // The offsets are taken on 16-bit unsigned values, as the fields are stored.
    struct tm t = {};
    t.tm_year = get_val_in_range<uint16_t>(static_cast<uint16_t>(f[0] - 1900), 0, 3000);
    t.tm_mon = get_val_in_range<uint16_t>(static_cast<uint16_t>(f[1] - 1), 0, 11);
    t.tm_mday = get_val_in_range<uint16_t>(f[2], 1, 31);
    t.tm_hour = get_val_in_range<uint16_t>(f[3], 0, 24);
    t.tm_min = get_val_in_range<uint16_t>(f[4], 0, 60);
    t.tm_sec = get_val_in_range<uint16_t>(f[5], 0, 60);
    t.tm_isdst = 0;
    // mktime normalises the clamped fields: a second of 60 carries into the next minute and an
    // hour of 24 into the next day.
    tmv = ::mktime(&t);
    return 0;
}

int time_to_str(time_t tm, std::string& year, std::string& mon, std::string& day, std::string& hour,
                std::string& mnt, std::string& sec) {
    struct tm t;
    if (!::localtime_r(&tm, &t)) return -1;
    year = std::to_string(t.tm_year + 1900);
    mon = std::to_string(t.tm_mon + 1);
    day = std::to_string(t.tm_mday);
    hour = std::to_string(t.tm_hour);
    mnt = std::to_string(t.tm_min);
    sec = std::to_string(t.tm_sec);
    return 0;
}

const char* month_str(int mon) {
    static const char* const kNames[] = {"Jan",  "Feb", "Mar",  "April", "May", "June",
                                         "July", "Aug", "Sept", "Oct",   "Nov", "Dec"};
    return (mon >= 1 && mon <= 12) ? kNames[mon - 1] : nullptr;
}

char* cur_time(char* times, size_t size, bool no_path, bool sht_fmt, bool has_msec) {
    // A null or zero-size buffer comes back unchanged, with nothing written.
    if (!times || size == 0) return times;
    // One clock reading for both seconds and milliseconds, so they never disagree.
    struct timeval now;
    ::gettimeofday(&now, nullptr);
    time_t secs = now.tv_sec;
    struct tm t;
    if (!::localtime_r(&secs, &t)) {
        times[0] = 0;
        return times;
    }
    const char* fmt = no_path ? "%Y-%m-%d_%H-%M-%S" : (sht_fmt ? "%H:%M:%S" : "%y/%m/%d-%H:%M:%S");
    size_t len = ::strftime(times, size, fmt, &t);
    // strftime returns 0 when the text and its terminator do not fit, so the buffer is cleared
    // rather than left partly written.
    if (len == 0) times[0] = 0;
    // Milliseconds follow only a non-empty text and never the file-name form; snprintf is bounded
    // by the space left. Example: tv_usec 123456 appends " 123".
    if (!no_path && has_msec && len > 0) {
        std::snprintf(times + len, size - len, " %03d", static_cast<int>(now.tv_usec / 1000));
    }
    return times;
}

std::string cur_time(bool no_path, bool sht_fmt, bool has_msec) {
    char buf[cur_time_size];
    return cur_time(buf, sizeof(buf), no_path, sht_fmt, has_msec);
}

std::wstring wcur_time(bool no_path, bool sht_fmt, bool has_msec) {
    return char2wchar(cur_time(no_path, sht_fmt, has_msec).c_str());
}

int timecmp(int hour1, int min1, int sec1, int hour2, int min2, int sec2, int day1, int day2) {
    // Example: days -1 skip that unit, hours 10 and 9 give 1. Seconds are compared whatever their
    // sign.
    if (day1 >= 0 && day2 >= 0 && day1 != day2) return day1 - day2;
    if (hour1 >= 0 && hour2 >= 0 && hour1 != hour2) return hour1 - hour2;
    if (min1 >= 0 && min2 >= 0 && min1 != min2) return min1 - min2;
    return sec1 - sec2;
}

}  // namespace sp
