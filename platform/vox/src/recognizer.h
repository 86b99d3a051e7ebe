// One decoder of a loaded model, used by one session at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vox {

class Recognizer {
public:
    virtual ~Recognizer() = default;
    // Starts an utterance; one that is still open is dropped first.
    virtual bool start() = 0;
    virtual bool process(const int16_t* samples, size_t count) = 0;
    // The last processed audio held speech.
    virtual bool inSpeech() const = 0;
    // Best words so far (final after finish()).
    virtual std::vector<std::string> words() = 0;
    // Ends the utterance and runs the final search.
    virtual bool finish() = 0;
};

}  // namespace vox
