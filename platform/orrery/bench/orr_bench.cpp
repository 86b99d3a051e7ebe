// orrery_bench [resource-root] [strings-per-bucket] [memory-inputs]
// Figures for the engine on the converted Debian data: start-up with every
// fixed resource, time per key through Orr_ProcessKeys plus the count and
// the first page of Orr_GetResult after each key (what the module does),
// by input length, next to libgooglepinyin typing the same strings the way
// fcitx-googlepinyin drives it (used here only as a yardstick), and memory:
// resident size once loaded and over many inputs once warm.
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lexicon.h"
#include "lexicon_format.h"
#include "orr_client.h"
#include "syllable_inventory.h"

#ifdef ORRERY_BENCH_GOOGLEPINYIN
#include <pinyinime.h>
#endif

using Clock = std::chrono::steady_clock;

namespace {

// After each key, both engines fetch this many candidates, so their timings compare like with
// like.
constexpr int kPage = 5;

struct Bucket {
    const char* name;
    size_t minKeys, maxKeys;
};
// Buckets by key count; pinyinStrings keeps only strings whose length falls inside a bucket's
// range.
constexpr Bucket kBuckets[] = {{"1-6", 1, 6}, {"7-14", 7, 14}, {"15-30", 15, 30}};

long residentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // stol skips the spaces after the label and stops at the unit, giving kB; -1 when no VmRSS
        // line is found.
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// Opens each resource file at its end, so tellg gives its size. A file that does not open counts
// as zero, and the total is rounded down to whole kB.
long fileKb(const std::string& root) {
    const std::string dir = root + "/ime";
    long total = 0;
    {
        std::ifstream in(root + "/wubi/wubi86.lit", std::ios::binary | std::ios::ate);
        if (in) total += static_cast<long>(in.tellg());
    }
    for (const char* f : {"pinyin.sym", "pinyin.map", "pinyin.map.cor", "ime.lit", "ime.non-common.lit",
                          "english.lit", "simple_trad.lit", "error_syllable.lit", "poem.lit", "stroke.map"}) {
        std::ifstream in(dir + "/" + f, std::ios::binary | std::ios::ate);
        if (in) total += static_cast<long>(in.tellg());
    }
    return total / 1024;
}

void releaseFreePages() {
#ifdef __GLIBC__
    // Hands freed heap pages back before a resident reading, so earlier frees do not swell it.
    malloc_trim(0);
#endif
}

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Typing material: the pinyin of the heaviest words, joined at random into
// strings of each bucket's length (the same strings for every engine).
std::vector<std::vector<std::string>> pinyinStrings(const std::string& mainDict, size_t perBucket) {
    const std::string bytes = orrtest::readFileBytes(mainDict);
    orrery::Lexicon lex;
    // An empty result tells main that the dictionary could not be read.
    if (orrery::parseLexicon(bytes.data(), bytes.size(), lex, nullptr) != 0) return {};
    std::vector<std::pair<uint32_t, std::string>> words;
    for (size_t i = 0; i < lex.size(); ++i) {
        const orrery::LexEntry& e = lex.entry(static_cast<uint32_t>(i));
        std::string keys;
        // A word's keys are the spellings of its syllables run together, with no separators.
        for (uint16_t s : e.syllables) keys += orrery::SyllableInventory::spelling(s);
        words.emplace_back(e.weight, keys);
    }
    // Heaviest first, then only the first 20000 are kept, so the strings are built from the
    // heaviest words.
    std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (words.size() > 20000) words.resize(20000);
    // A fixed seed makes the strings the same on every run.
    std::mt19937 rng(31);
    std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
    std::vector<std::vector<std::string>> out;
    for (const Bucket& b : kBuckets) {
        std::vector<std::string> list;
        while (list.size() < perBucket) {
            std::string s;
            while (s.size() < b.minKeys) s += words[pick(rng)].second;
            if (s.size() <= b.maxKeys) list.push_back(s);
        }
        out.push_back(std::move(list));
    }
    return out;
}

// Microseconds per key over a list of strings.
template <class TypeOne>
double microsPerKey(const std::vector<std::string>& strings, TypeOne typeOne) {
    size_t keys = 0;
    const auto start = Clock::now();
    for (const std::string& s : strings) keys += typeOne(s);
    // Dividing by at least 1 keeps an empty list from dividing by zero.
    return 1e6 * secondsSince(start) / static_cast<double>(keys ? keys : 1);
}

struct Ours {
    orrtest::Instance& inst;
    // Starts each string afresh, then types it one key at a time. After every key it asks for the
    // count and up to kPage candidates, and it returns the number of keys typed.
    size_t operator()(const std::string& s) const {
        inst.control(CTRL_START_PROCESSING);
        for (char c : s) {
            inst.type(std::string(1, c));
            const int n = inst.count();
            for (int i = 0; i < n && i < kPage; ++i) inst.result(i);
        }
        return s.size();
    }
};

#ifdef ORRERY_BENCH_GOOGLEPINYIN
struct Google {
    size_t operator()(const std::string& s) const {
        // Resets the search, then searches each growing prefix of the string, one call per key,
        // and fetches up to kPage candidates after each.
        ime_pinyin::im_reset_search();
        ime_pinyin::char16 buf[64];
        for (size_t k = 1; k <= s.size(); ++k) {
            const size_t n = ime_pinyin::im_search(s.data(), k);
            for (size_t i = 0; i < n && i < kPage; ++i) ime_pinyin::im_get_candidate(i, buf, 63);
        }
        return s.size();
    }
};
#endif

}  // namespace

int main(int argc, char** argv) {
    // An empty first argument also falls back to the built-in root.
    const std::string root = argc > 1 && argv[1][0] ? argv[1] : ORRERY_RES;
    const size_t perBucket = argc > 2 ? std::stoul(argv[2]) : 1000;
    const size_t memoryInputs = argc > 3 ? std::stoul(argv[3]) : 10000;
    // The strings are built before the engine exists, so their memory is already part of
    // rssBefore.
    const auto buckets = pinyinStrings(root + "/ime/ime.lit", perBucket);
    if (buckets.empty()) {
        std::fprintf(stderr, "cannot read %s/ime/ime.lit\n", root.c_str());
        return 1;
    }
    releaseFreePages();
    const long rssBefore = residentKb();
    char tmpl[] = "/tmp/orrery-bench-XXXXXX";
    // User dictionaries go to a fresh temporary directory, or to /tmp itself when one cannot be
    // made.
    const std::string tmp = mkdtemp(tmpl) ? tmpl : "/tmp";

    const auto startup = Clock::now();
    orrtest::Engine engine(root + "/wubi");
    if (engine.createResult() != 0) {
        std::fprintf(stderr, "Orr_Create failed: %d\n", engine.createResult());
        return 1;
    }
    const int rc = engine.loadStandard(root + "/ime", tmp + "/userdict.bin", tmp + "/usercustom.bin");
    // The start-up time covers creating the engine and loading every resource.
    const double startupSeconds = secondsSince(startup);
    if (rc != 0) {
        std::fprintf(stderr, "loading resources failed: %d\n", rc);
        return 1;
    }
    // As the module does: the files' bytes go once the engine has them.
    engine.scribbleBuffers();
    releaseFreePages();
    // The reading is taken after trimming, so the loaded figure counts what the engine keeps.
    const long rssLoaded = residentKb();

    orrtest::Instance inst(engine, ORR_METHOD_PINYIN);
    Ours ours{inst};
    std::vector<std::string> many;
    // Takes one string from each bucket in turn and moves to the next string of each after a full
    // round, wrapping within a list. For example, i = 3 with three buckets takes the second string
    // of the first bucket.
    for (size_t i = 0; many.size() < memoryInputs; ++i) {
        const auto& list = buckets[i % buckets.size()];
        many.push_back(list[(i / buckets.size()) % list.size()]);
    }
    for (const std::string& s : many) ours(s);  // warm up
    const long rssWarm = residentKb();
    // Many inputs once warm (the list made before the warm size is taken):
    // the resident size must not grow. In quarters, to show it settles.
    long quarters[4];
    for (int q = 0; q < 4; ++q) {
        // Quarter q covers indices from size*q/4 up to size*(q+1)/4, so the four quarters together
        // run every string exactly once.
        for (size_t i = many.size() * q / 4; i < many.size() * (q + 1) / 4; ++i) ours(many[i]);
        quarters[q] = residentKb();
    }

    std::printf("start-up, all resources:  %.3f s\n", startupSeconds);
    std::printf("resource files:           %ld kB\n", fileKb(root));
    std::printf(
        "engine resident size:     %ld kB after loading every fixed resource (%ld kB before, %ld kB after)\n",
        rssLoaded - rssBefore, rssBefore, rssLoaded);

    std::vector<double> oursUs, googleUs;
    // Timing runs after the memory passes, so the engine is already warm here.
    for (const auto& list : buckets) oursUs.push_back(microsPerKey(list, ours));

#ifdef ORRERY_BENCH_GOOGLEPINYIN
    const bool open = ime_pinyin::im_open_decoder(ORRERY_GOOGLEPINYIN_DICT, (tmp + "/gp_user.dat").c_str());
    if (open) {
        Google google;
        // A first untimed pass warms libgooglepinyin the same way before its timed pass.
        for (const auto& list : buckets) microsPerKey(list, google);  // warm up
        for (const auto& list : buckets) googleUs.push_back(microsPerKey(list, google));
        ime_pinyin::im_close_decoder();
    } else {
        std::printf("libgooglepinyin: cannot open %s\n", ORRERY_GOOGLEPINYIN_DICT);
    }
    unlink((tmp + "/gp_user.dat").c_str());
#endif

    std::printf("\nus per key (key + count + first page of %d), %zu strings per bucket:\n", kPage, perBucket);
    std::printf("  %-6s %10s %16s %8s\n", "keys", "orrery", "libgooglepinyin", "ratio");
    for (size_t b = 0; b < buckets.size(); ++b) {
        // googleUs stays empty when the yardstick is not built in or could not open its
        // dictionary, and its columns then show dashes.
        if (b < googleUs.size())
            std::printf("  %-6s %10.1f %16.1f %8.2f\n", kBuckets[b].name, oursUs[b], googleUs[b],
                        oursUs[b] / googleUs[b]);
        else
            std::printf("  %-6s %10.1f %16s %8s\n", kBuckets[b].name, oursUs[b], "-", "-");
    }

    std::printf("\nresident, warm:           %ld kB\n", rssWarm);
    std::printf("resident, %zu inputs later: %ld kB (%+ld kB; after each quarter %ld %ld %ld %ld kB)\n",
                many.size(), quarters[3], quarters[3] - rssWarm, quarters[0], quarters[1], quarters[2],
                quarters[3]);
    rmdir(tmp.c_str());
    return 0;
}
