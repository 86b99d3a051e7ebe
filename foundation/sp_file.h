// File times and sizes, text-file helpers, WAV block appending and thin wrappers
// over system() and errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace sp {

// Both outputs 0 first; 0 for a null file, the failing stat result (-1), or 0 with
// tm_created the status change time and tm_modified the modification time.
int get_file_time(const char* file, time_t& tm_created, time_t& tm_modified);
// 0 when the file cannot be examined.
time_t get_file_mtime(const char* file);
time_t get_file_ctime(const char* file);
// size 0 first; 0 for a null file, else stat's result with size cut to 32 bits.
int get_file_size(const char* file, uint32_t& size);

// False when unreadable or when one of the first maxs bytes is a control byte other
// than tab, CR and LF; true otherwise (also for an empty file).
bool is_text_file(const char* file, size_t maxs);
// Asked after each piece a whole-file read takes in (8 KB at most): false ends
// the read with ECANCELED. What waits for a long read sees it go on here.
typedef std::function<bool()> read_goes_on;
// The one whole-file read, byte for byte. 0; else data is empty and the result is
// the errno of the failed open or read (EISDIR for a folder, EINVAL for null).
int read_whole_file(const char* file, std::string& data, const read_goes_on& goes_on = nullptr);
// A regular file read whole, for files that another program, a panel or a
// restore may have put in place: never waits (a FIFO or a device is refused
// before it is opened, and opened without blocking), never reads more than
// max_bytes. 0; EINVAL for anything but a regular file (or a null name);
// ELOOP for a symbolic link when no_follow; EFBIG when larger than max_bytes;
// else the errno of the failed open or read. data is empty unless 0.
int read_regular_file(const char* file, size_t max_bytes, bool no_follow, std::string& data,
                      const read_goes_on& goes_on = nullptr);
// Reads the whole file; 0, or the errno of the failed open or read (read_whole_file).
int read_text_file(const char* file, std::string& text);
int read_text_file(const char* file, std::wstring& text);

// Appends an audio block to a WAV file, writing the block's RIFF header only into an
// empty file and keeping the header's sizes in step. 2 when the file cannot be opened
// or created, else 0. fail_if_exist is not consulted.
int cat_audio_file(const char* file, const char* data, int bytes, bool fail_if_exist);

int system(const char* cmd);
int system(const wchar_t* cmd);
int last_error();

// Version resources do not exist on this platform: always empty.
std::string get_file_version(const char* file);
std::string get_prod_version(const char* file);
std::string get_file_strinfo(const char* file, const char* info_name);
char* get_file_version(char* ver, const char* file);
char* get_prod_version(char* ver, const char* file);
char* get_file_strinfo(char* info, const char* file, const char* info_name);

}  // namespace sp
