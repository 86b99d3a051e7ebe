/*
 * Drives one recogniser through an utterance and tracks the endpoint and recognition statuses for
 * the C interface. write turns byte blocks into 16-bit samples and passes them to feed. feed steps
 * the recogniser and watches for the end-of-speech silence. endInput runs the final search once
 * and freezes the final words and the end status. result hands out replacing partial JSON while
 * audio arrives and one final text after the end.
 */
#include "vox_session.h"

#include <algorithm>
#include <cstring>

#include "result_text.h"
#include "vox/vox_ime.h"
#include "vox_log.h"

namespace vox {

// Audio is fed in 64 ms steps so speech and silence are tracked at the same
// resolution whatever the caller's block size.
static const size_t kStepSamples = 1024;
// At 16 kHz, 16 samples make one millisecond, so an eos of 800 ms needs 12800 silent samples,
// about 12.5 steps.
static const long kSamplesPerMs = 16;

VoxSession::VoxSession(const SessionParams& params, std::unique_ptr<Recognizer> recognizer)
    : params_(params), recognizer_(std::move(recognizer)) {}

int VoxSession::start() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A session without a recognizer also reports not available.
    if (!recognizer_ || !recognizer_->start()) {
        VOX_LOG("VoxSession::start | decoder refused to start an utterance");
        return VSP_ERROR_NOT_AVAILABLE;
    }
    return VSP_SUCCESS;
}

int VoxSession::write(const void* data, unsigned int len, int status, int* epStatus, int* recogStatus) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!recognizer_) return VSP_ERROR_INVALID_SESSION;
    // Only the two known statuses are accepted, and a non-empty block must have data; a
    // zero-length block with null data is allowed.
    if ((status != VSP_AUDIO_SAMPLE_FIRST && status != VSP_AUDIO_SAMPLE_CONTINUE) || (len > 0 && !data)) {
        VOX_LOG("VoxSession::write | invalid audio block (status %d, length %u)", status, len);
        return VSP_ERROR_INVALID_PARAM;
    }
    // Audio that arrives after the input has ended is ignored, but the statuses are still
    // reported.
    if (!ended_ && len > 0) {
        std::string bytes = carry_;
        bytes.append(static_cast<const char*>(data), len);
        carry_.clear();
        // An odd byte count keeps the last byte for the next block, e.g. 5 bytes with nothing
        // carried give 2 samples and 1 carried byte.
        if (bytes.size() % 2) {
            carry_ = bytes.substr(bytes.size() - 1);
            bytes.pop_back();
        }
        std::vector<int16_t> samples(bytes.size() / 2);
        // Copying out of the byte string avoids unaligned int16 reads; samples are taken in host
        // byte order.
        if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        feed(samples.data(), samples.size());
    }
    // A block with status VSP_AUDIO_SAMPLE_FIRST ends the input after its audio has been fed.
    if (!ended_ && status == VSP_AUDIO_SAMPLE_FIRST) endInput();
    if (epStatus) *epStatus = endpointStatus();
    if (recogStatus) *recogStatus = ended_ ? endStatus_ : runningStatus();
    return VSP_SUCCESS;
}

void VoxSession::feed(const int16_t* samples, size_t count) {
    // Stops stepping as soon as the input ends mid-block, so the rest of that block is dropped.
    for (size_t at = 0; at < count && !ended_; at += kStepSamples) {
        const size_t n = std::min(kStepSamples, count - at);
        if (!recognizer_->process(samples + at, n)) {
            VOX_LOG("VoxSession::feed | decoder refused audio; input ends here");
            endInput();
            return;
        }
        // Tells result there may be a new partial to offer.
        newAudio_ = true;
        inSpeech_ = recognizer_->inSpeech();
        if (inSpeech_) {
            heardSpeech_ = true;
            silenceAfterSpeech_ = 0;
        } else if (heardSpeech_) {
            // Silence counts only after some speech and is reset by every speech step; with eos 0
            // it never ends the input here.
            silenceAfterSpeech_ += static_cast<long>(n);
            if (params_.eosMs > 0 && silenceAfterSpeech_ >= params_.eosMs * kSamplesPerMs) endInput();
        }
    }
}

void VoxSession::endInput() {
    // The return value of finish is not checked; the words are read either way.
    recognizer_->finish();
    final_ = ResultText::spaced(recognizer_->words(), params_.language);
    ended_ = true;
    inSpeech_ = false;
    // Any words mean complete, speech without words means no match, and no speech at all means
    // non-speech detected.
    if (!final_.empty())
        endStatus_ = VSP_REC_STATUS_COMPLETE;
    else if (heardSpeech_)
        endStatus_ = VSP_REC_STATUS_NO_MATCH;
    else
        endStatus_ = VSP_REC_STATUS_NON_SPEECH_DETECTED;
}

int VoxSession::runningStatus() const {
    return heardSpeech_ ? VSP_REC_STATUS_SPEECH_DETECTED : VSP_REC_STATUS_INCOMPLETE;
}

int VoxSession::endpointStatus() const {
    if (ended_) return VSP_EP_AFTER_SPEECH;
    return heardSpeech_ ? VSP_EP_IN_SPEECH : VSP_EP_LOOKING_FOR_SPEECH;
}

const char* VoxSession::result(int* status, int* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (error) *error = recognizer_ ? VSP_SUCCESS : VSP_ERROR_INVALID_SESSION;
    if (!recognizer_) return nullptr;
    if (!ended_) {
        if (status) *status = VSP_REC_STATUS_INCOMPLETE;
        // Partial results replace each other; plain text cannot say so.
        if (!params_.partials || !params_.json || !newAudio_) return nullptr;
        // Cleared before the checks below, so a repeat poll without new audio returns null without
        // asking the decoder.
        newAudio_ = false;
        std::vector<std::string> words = ResultText::spaced(recognizer_->words(), params_.language);
        // An unchanged hypothesis is not sent again, so sn_ rises only with each text actually
        // handed out.
        if (words.empty() || words == shown_) return nullptr;
        shown_ = std::move(words);
        text_ = ResultText::json(++sn_, false, Correction::Replace, shown_);
        return text_.c_str();
    }
    if (status) *status = endStatus_;
    // The final text is returned at most once; later polls still get the end status.
    if (finalDelivered_) return nullptr;
    finalDelivered_ = true;
    if (!final_.empty()) {
        text_ = params_.json ? ResultText::json(++sn_, true, Correction::None, final_)
                             : ResultText::plain(final_);
    } else if (params_.json && !shown_.empty()) {
        // Nothing was recognised after all: an empty replacement clears the partial text on show.
        text_ = ResultText::json(++sn_, true, Correction::Replace, {});
    } else {
        // Plain output, or JSON with no partial shown, has nothing to send when no words were
        // found.
        return nullptr;
    }
    return text_.c_str();
}

std::unique_ptr<Recognizer> VoxSession::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Leaves recognizer_ null, which write and result then treat as an invalid session.
    return std::move(recognizer_);
}

}  // namespace vox
