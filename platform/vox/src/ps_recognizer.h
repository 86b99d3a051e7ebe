// Recognizer over a pocketsphinx decoder.
#pragma once

#include <memory>

#include "model_locator.h"
#include "recognizer.h"

struct ps_decoder_s;
struct cmd_ln_s;

namespace vox {

class PsRecognizer : public Recognizer {
public:
    // Null with `error` set when the decoder refuses the model.
    static std::unique_ptr<PsRecognizer> load(const ModelFiles& files, std::string& error);
    ~PsRecognizer() override;
    PsRecognizer(const PsRecognizer&) = delete;
    PsRecognizer& operator=(const PsRecognizer&) = delete;

    bool start() override;
    bool process(const int16_t* samples, size_t count) override;
    bool inSpeech() const override;
    std::vector<std::string> words() override;
    bool finish() override;

private:
    PsRecognizer(cmd_ln_s* config, ps_decoder_s* decoder) : config_(config), decoder_(decoder) {}
    cmd_ln_s* config_;
    ps_decoder_s* decoder_;
    bool open_ = false;
};

}  // namespace vox
