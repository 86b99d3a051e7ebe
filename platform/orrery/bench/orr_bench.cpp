// orrery_bench [resource-root] [strings]
// Figures for the engine on the converted Debian data: start-up with every
// fixed resource, keys per second through Orr_ProcessKeys plus the first
// page of Orr_GetResult after each key (what the module does), and memory.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "lexicon.h"
#include "lexicon_format.h"
#include "orr_client.h"
#include "syllable_inventory.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPage = 5;

long residentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Typing material: the pinyin of the heaviest multi-syllable words, joined in pairs.
std::vector<std::string> pinyinStrings(const std::string& mainDict, size_t count) {
    const std::string bytes = orrtest::readFileBytes(mainDict);
    orrery::Lexicon lex;
    if (orrery::parseLexicon(bytes.data(), bytes.size(), lex, nullptr) != 0) return {};
    std::vector<std::pair<uint32_t, std::string>> words;
    for (size_t i = 0; i < lex.size(); ++i) {
        const orrery::LexEntry& e = lex.entry(static_cast<uint32_t>(i));
        if (e.syllables.size() < 2) continue;
        std::string keys;
        for (uint16_t s : e.syllables) keys += orrery::SyllableInventory::spelling(s);
        words.emplace_back(e.weight, keys);
    }
    std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < words.size() && out.size() < count; i += 2) {
        out.push_back(words[i].second + words[i + 1].second);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : ORRERY_RES;
    const size_t count = argc > 2 ? std::stoul(argv[2]) : 3000;
    const long rssBefore = residentKb();
    char tmpl[] = "/tmp/orrery-bench-XXXXXX";
    const std::string tmp = mkdtemp(tmpl) ? tmpl : "/tmp";

    const auto startup = Clock::now();
    orrtest::Engine engine(root + "/wubi");
    if (engine.createResult() != 0) {
        std::fprintf(stderr, "Orr_Create failed: %d\n", engine.createResult());
        return 1;
    }
    const int rc = engine.loadStandard(root + "/ime", tmp + "/userdict.bin", tmp + "/usercustom.bin");
    const double startupSeconds = secondsSince(startup);
    if (rc != 0) {
        std::fprintf(stderr, "loading resources failed: %d\n", rc);
        return 1;
    }
    const long rssLoaded = residentKb();

    const std::vector<std::string> strings = pinyinStrings(root + "/ime/ime.lit", count);
    orrtest::Instance inst(engine, ORR_METHOD_PINYIN);
    size_t keys = 0;
    const auto typing = Clock::now();
    for (const std::string& s : strings) {
        inst.control(CTRL_START_PROCESSING);
        for (char c : s) {
            inst.type(std::string(1, c));
            const int n = inst.count();
            for (int i = 0; i < n && i < kPage; ++i) inst.result(i);
            ++keys;
        }
    }
    const double typingSeconds = secondsSince(typing);
    rmdir(tmp.c_str());

    std::printf("strings typed:            %zu (%zu keys)\n", strings.size(), keys);
    std::printf("keys per second:          %.0f (key + count + first page of %d)\n", keys / typingSeconds,
                kPage);
    std::printf("mean time per key:        %.3f ms\n", 1000.0 * typingSeconds / (keys ? keys : 1));
    std::printf("start-up, all resources:  %.3f s\n", startupSeconds);
    std::printf("resident memory:          %ld kB before, %ld kB loaded, %ld kB after typing\n", rssBefore,
                rssLoaded, residentKb());
    return 0;
}
