// Prints what loading a model costs (time and resident size), what a session
// begin costs once it is kept, and the real-time factor (recognition time /
// audio time) of the speech library on espeak-ng's "hello world", fed as the
// module feeds it: 2048-byte blocks with a result poll after each, then two
// seconds of silence as the last block.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "speech_sample.h"
#include "vox/vox_ime.h"

namespace {

const char* const kParams =
    "sub = iat, domain = iat,language = en_us,sample_rate = 16000, eos=1800, dwa=wpgs, result_type = json, "
    "result_encoding = utf8";

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Resident size of this process in MiB (VmRSS), 0 when unknown.
double residentMib() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
    std::fclose(status);
    return kib / 1024.0;
}

// One session over `audio`; false on any library error.
bool recognise(const std::string& audio, std::string& final, double& beginSeconds, double& feedSeconds) {
    const auto t0 = std::chrono::steady_clock::now();
    int err = 0;
    const char* id = DctrSessionBegin(nullptr, kParams, &err);
    if (err) return false;
    const auto t1 = std::chrono::steady_clock::now();
    const size_t speechEnd = audio.size() - 64000;
    int ep = 0, rec = 0, status = 0;
    for (size_t at = 0; at < audio.size();) {
        const bool last = at >= speechEnd;
        const size_t len = last ? audio.size() - at : std::min<size_t>(2048, speechEnd - at);
        if (DctrAudioWrite(id, audio.data() + at, unsigned(len), last ? 1 : 2, &ep, &rec)) return false;
        at += len;
        if (const char* text = DctrGetResult(id, &status, 0, &err)) final = text;
        if (err) return false;
    }
    const auto t2 = std::chrono::steady_clock::now();
    DctrSessionEnd(id, nullptr);
    beginSeconds = seconds(t1 - t0);
    feedSeconds = seconds(t2 - t1);
    return status == VSP_REC_STATUS_COMPLETE;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    char folder[] = "/tmp/vox-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    std::string speech, error;
    const bool spoken = voxtest::speak(folder, "hello world", speech, error);
    std::system((std::string("rm -rf '") + folder + "'").c_str());
    if (!spoken) {
        std::fprintf(stderr, "vox_bench: %s\n", error.c_str());
        return 1;
    }
    const std::string audio = speech + std::string(64000, '\0');
    const double audioSeconds = audio.size() / 32000.0;
    if (VspLogin(nullptr, nullptr, "appid = b7f04c39, work_dir =/tmp")) return 1;

    // The module's warm-up: a session begun and ended loads the model, which
    // the library keeps for the next session of the language.
    const double before = residentMib();
    const auto t0 = std::chrono::steady_clock::now();
    int err = 0;
    const char* warm = DctrSessionBegin(nullptr, kParams, &err);
    if (err) return 1;
    DctrSessionEnd(warm, nullptr);
    const double loadSeconds = seconds(std::chrono::steady_clock::now() - t0);
    const double modelMib = residentMib() - before;

    double begin = 0, feed = 0, total = 0;
    std::string final;
    for (int i = 0; i < rounds; ++i) {
        if (!recognise(audio, final, begin, feed)) {
            std::fprintf(stderr, "vox_bench: recognition failed in round %d\n", i + 1);
            return 1;
        }
        total += feed;
    }
    VspLogout();
    std::printf("audio: %.2f s (speech %.2f s + 2 s silence), %d rounds\n", audioSeconds,
                speech.size() / 32000.0, rounds);
    std::printf("model load (first session begin and end): %.3f s, resident size +%.1f MiB\n", loadSeconds,
                modelMib);
    // What a dictation's begin costs once the module's warm-up has loaded the model.
    std::printf("session begin on the kept model: %.4f s\n", begin);
    std::printf("recognition per round: %.3f s\n", total / rounds);
    std::printf("real-time factor: %.3f\n", total / rounds / audioSeconds);
    std::printf("final result: %s\n", final.c_str());
    return 0;
}
