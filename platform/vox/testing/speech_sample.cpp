/*
 * Test helpers that produce 16 kHz 16-bit mono PCM. speak synthesises text with espeak-ng and
 * resamples it with sox, both run through the shell. readWav then extracts the raw samples from
 * the resulting WAV file.
 */
#include "speech_sample.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace voxtest {

// Wraps s in single quotes for the shell; each embedded quote becomes '\'' to close, escape and
// reopen the quoting, so it's becomes 'it'\''s'.
static std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Reads a little-endian 32-bit value; the caller must make sure four bytes remain.
static uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

static uint16_t le16(const std::string& b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

bool readWav(const std::string& path, std::string& pcm, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable path gives an empty string, which then fails the header check.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        error = "not a WAV file: " + path;
        return false;
    }
    bool formatOk = false;
    // Walks the RIFF chunks after the 12-byte header; a chunk whose size runs past the end of the
    // file stops the walk.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = le32(bytes, at + 4);
        const size_t body = at + 8;
        if (body + size > bytes.size()) break;
        if (id == "fmt " && size >= 16) {
            // Accepts only PCM format 1, one channel, 16000 Hz and 16 bits per sample, each read
            // from its fixed offset in the fmt body.
            formatOk = le16(bytes, body) == 1 && le16(bytes, body + 2) == 1 &&
                       le32(bytes, body + 4) == 16000 && le16(bytes, body + 14) == 16;
        } else if (id == "data") {
            // A data chunk met before any acceptable fmt chunk is rejected.
            if (!formatOk) {
                error = "not 16 kHz 16-bit mono PCM: " + path;
                return false;
            }
            pcm = bytes.substr(body, size);
            return true;
        }
        // Chunks are padded to even length, so a 7-byte chunk moves the walk 16 bytes past its
        // start.
        at = body + size + (size & 1);
    }
    error = "no audio data in " + path;
    return false;
}

bool speak(const std::string& folder, const std::string& text, std::string& pcm, std::string& error) {
    const std::string raw = folder + "/speech-raw.wav";
    const std::string wav = folder + "/speech-16k.wav";
    // Each command must exit with status 0; both WAV files are written into folder and left there.
    const std::string say = "espeak-ng -v en-us+m3 -s 150 -w " + quoted(raw) + " " + quoted(text);
    if (std::system(say.c_str()) != 0) {
        error = "espeak-ng failed: " + say;
        return false;
    }
    const std::string convert =
        "sox " + quoted(raw) + " -r 16000 -c 1 -b 16 -e signed-integer " + quoted(wav);
    if (std::system(convert.c_str()) != 0) {
        error = "sox failed: " + convert;
        return false;
    }
    return readWav(wav, pcm, error);
}

}  // namespace voxtest
