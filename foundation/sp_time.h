// Local date-time parsing and formatting.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

namespace sp {

// value clamped to [min_val, max_val].
template <typename T>
T get_val_in_range(T value, T min_val, T max_val) {
    if (value < min_val) return min_val;
    if (value > max_val) return max_val;
    return value;
}

// Reads "Y-M-D h:m:s" (any of "/", ":", "-", " " separating; missing fields 0) as local
// time without daylight saving. Fields are taken as unsigned 16-bit values and clamped:
// year - 1900 to 0..3000, month - 1 to 0..11, day 1..31, hour 0..24, minute and second
// 0..60 (overflow carries in mktime). tmv receives mktime's result; returns 0.
int str_to_time(const char* strtm, time_t& tmv);

// tm as local time in decimal texts without leading zeros; -1 when it cannot be converted.
int time_to_str(time_t tm, std::string& year, std::string& mon, std::string& day, std::string& hour,
                std::string& mnt, std::string& sec);

// "Jan" .. "Dec" as spelled by this library for 1..12; null otherwise.
const char* month_str(int mon);

// Current local time: "%Y-%m-%d_%H-%M-%S" with no_path (for file names), else
// "%H:%M:%S" (sht_fmt) or "%y/%m/%d-%H:%M:%S", plus " %03d" milliseconds with has_msec.
constexpr size_t cur_time_size = 128;
char* cur_time(char* times, size_t size, bool no_path, bool sht_fmt, bool has_msec);
template <size_t N>
char* cur_time(char (&times)[N], bool no_path, bool sht_fmt, bool has_msec) {
    return cur_time(times, N, no_path, sht_fmt, has_msec);
}
std::string cur_time(bool no_path, bool sht_fmt, bool has_msec);
std::wstring wcur_time(bool no_path, bool sht_fmt, bool has_msec);

// Compares from the day down, skipping a unit where either side is negative or both agree.
int timecmp(int hour1, int min1, int sec1, int hour2, int min2, int sec2, int day1 = -1, int day2 = -1);

}  // namespace sp
