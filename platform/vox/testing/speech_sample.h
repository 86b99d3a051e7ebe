// Spoken test audio made at run time: espeak-ng says the text, sox turns it
// into 16 kHz, 16-bit mono; the samples come back as raw little-endian bytes.
#pragma once

#include <string>

namespace voxtest {

// The raw PCM of `text` spoken by espeak-ng's voice en-us+m3 at 150 words a
// minute, made in `folder`; false with `error` set when a tool fails.
bool speak(const std::string& folder, const std::string& text, std::string& pcm, std::string& error);

// The PCM data of a 16 kHz, 16-bit mono WAV file.
bool readWav(const std::string& path, std::string& pcm, std::string& error);

}  // namespace voxtest
