// One recognition session: audio in, partial results while it arrives, one
// final result when the input ends (last block, or the "eos" silence after
// speech). Calls from the caller's audio and result threads are serialised.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "recognizer.h"
#include "session_params.h"

namespace vox {

class VoxSession {
public:
    VoxSession(const SessionParams& params, std::unique_ptr<Recognizer> recognizer);

    // Starts the utterance; VSP_SUCCESS or VSP_ERROR_NOT_AVAILABLE.
    int start();
    int write(const void* data, unsigned int len, int status, int* epStatus, int* recogStatus);
    // The newest result text (valid until the next call), or null when nothing is new.
    const char* result(int* status, int* error);
    // Hands the recognizer back once the session is over; later calls get VSP_ERROR_INVALID_SESSION.
    std::unique_ptr<Recognizer> release();

private:
    void feed(const int16_t* samples, size_t count);
    void endInput();
    int runningStatus() const;
    int endpointStatus() const;

    std::mutex mutex_;
    const SessionParams params_;
    std::unique_ptr<Recognizer> recognizer_;
    std::string carry_;  // odd byte left from the previous block
    bool heardSpeech_ = false;
    bool inSpeech_ = false;
    long silenceAfterSpeech_ = 0;  // samples
    bool newAudio_ = false;
    bool ended_ = false;
    bool finalDelivered_ = false;
    int endStatus_ = 0;
    int sn_ = 0;
    std::vector<std::string> shown_;  // words of the last partial result handed out
    std::vector<std::string> final_;
    std::string text_;
};

}  // namespace vox
