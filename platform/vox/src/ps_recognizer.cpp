/*
 * Wraps one pocketsphinx decoder and its configuration behind the Recognizer interface. The open_
 * flag tracks whether an utterance is running, so start, finish and the destructor end it at most
 * once.
 */
#include "ps_recognizer.h"

#include <pocketsphinx.h>

#include <sstream>

namespace vox {

std::unique_ptr<PsRecognizer> PsRecognizer::load(const ModelFiles& files, std::string& error) {
    // The decoder's own chatter would flood the host program's standard error.
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", files.acoustic.c_str(), "-lm",
                                   files.languageModel.c_str(), "-dict", files.dictionary.c_str(), "-logfn",
                                   "/dev/null", nullptr);
    if (!config) {
        error = "decoder options refused";
        return nullptr;
    }
    ps_decoder_t* decoder = ps_init(config);
    if (!decoder) {
        // ps_init failed, so the configuration is still owned here and freed before returning.
        cmd_ln_free_r(config);
        error = "decoder cannot load the model in " + files.acoustic;
        return nullptr;
    }
    // From here on the new object owns both the configuration and the decoder.
    return std::unique_ptr<PsRecognizer>(new PsRecognizer(config, decoder));
}

PsRecognizer::~PsRecognizer() {
    // An utterance still open is ended before the decoder is freed.
    if (open_) ps_end_utt(decoder_);
    ps_free(decoder_);
    cmd_ln_free_r(config_);
}

bool PsRecognizer::start() {
    if (open_) ps_end_utt(decoder_);
    open_ = ps_start_utt(decoder_) >= 0;
    return open_;
}

bool PsRecognizer::process(const int16_t* samples, size_t count) {
    // Audio before start or after finish is refused rather than passed to the decoder.
    if (!open_) return false;
    return ps_process_raw(decoder_, samples, count, FALSE, FALSE) >= 0;
}

bool PsRecognizer::inSpeech() const { return open_ && ps_get_in_speech(decoder_) != 0; }

std::vector<std::string> PsRecognizer::words() {
    int32 score = 0;
    const char* hyp = ps_get_hyp(decoder_, &score);
    std::vector<std::string> out;
    // No hypothesis yet gives an empty list; otherwise the text is split on whitespace.
    if (!hyp) return out;
    std::istringstream in(hyp);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

bool PsRecognizer::finish() {
    if (!open_) return false;
    // Cleared before ending the utterance, so a failed end still leaves the recognizer closed.
    open_ = false;
    return ps_end_utt(decoder_) >= 0;
}

}  // namespace vox
