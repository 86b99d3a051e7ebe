// Load time of an INI document by its number of sections, one key each: a file
// from elsewhere may hold very many, and the module reloads its settings often.
// Then what the module's settings reload costs at each input reset and focus
// change, for a settings file as the programs write it and for one of 60 MB
// (a restore may bring one): read whole every time as it was, and now.
// Usage: inifile_bench [sections...]   (default: 10000 100000)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "inifile.h"
#include "kestime_cfg.h"

namespace {

typedef std::chrono::steady_clock Clock;

bool writeText(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "w");
    return f && fwrite(text.data(), 1, text.size(), f) == text.size() && fclose(f) == 0;
}

// Milliseconds per call of `step`, over `rounds` calls.
template <typename Step>
double msPer(int rounds, Step step) {
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) step();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
}

// A settings file with every key the programs write, padded with further keys to `bytes`.
std::string settingsText(size_t bytes) {
    std::string text =
        "[common]\nenzh=1\ninput_mode=1\nstatus_bar_display=1\npreliminary_word_num=5\n"
        "[phonetic]\nphonetic_habit=1\nfuzzy_syllables=000000000\n[shortcut]\npage_turning_shortcut=111\n";
    for (long i = 0; text.size() < bytes; ++i) text += "key" + std::to_string(i) + "=value\n";
    return text;
}

int resetFigures(const std::string& dir) {
    const std::string path = dir + "/inputmethod.ini";
    printf("\n%-26s %14s %14s\n", "settings reload per reset", "read whole ms", "now ms");
    const struct {
        const char* what;
        size_t bytes;
        int rounds;
    } files[] = {{"settings file, 1 KB", 1024, 2000}, {"settings file, 60 MB", 60u << 20, 5}};
    for (const auto& f : files) {
        if (!writeText(path, settingsText(f.bytes))) return 1;
        inifile::IniFile ini;
        const double whole = msPer(f.rounds, [&] { ini.Load(path); });
        KestimeCfg& cfg = KestimeCfg::instance();
        cfg.loadCfg(path.c_str());
        // Once the stamp is old enough to be trusted, a reset only compares it.
        sleep(1);
        cfg.reloadCfg();
        const double now = msPer(f.rounds * 100, [&] {
            if (cfg.changedOnDisk()) cfg.reloadCfg();
        });
        printf("%-26s %14.3f %14.4f\n", f.what, whole, now);
    }
    const double refused = msPer(100, [&] { KestimeCfg::instance().reloadCfg(); });
    printf("%-26s %14s %14.4f\n", "60 MB file, refused again", "", refused);
    unlink(path.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(atol(argv[i]));
    if (counts.empty()) counts = {10000, 100000};
    char tmpl[] = "/tmp/inifile-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string path = std::string(tmpl) + "/many.ini";

    printf("%-12s %12s %14s\n", "sections", "load s", "sections/s");
    int rc = 0;
    for (long count : counts) {
        if (count <= 0) continue;
        std::string text;
        for (long i = 0; i < count; ++i)
            text += "[section" + std::to_string(i) + "]\nkey=" + std::to_string(i) + "\n";
        FILE* f = fopen(path.c_str(), "w");
        if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            rc = 1;
            break;
        }
        inifile::IniFile ini;
        const auto start = std::chrono::steady_clock::now();
        const int loaded = ini.Load(path);
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (loaded != 0 || ini.GetSectionNum() != count + 1) {
            fprintf(stderr, "load of %ld sections failed: %d\n", count, loaded);
            rc = 1;
            break;
        }
        printf("%-12ld %12.3f %14.0f\n", count, secs, count / secs);
    }
    unlink(path.c_str());
    if (rc == 0) rc = resetFigures(tmpl);
    rmdir(tmpl);
    return rc;
}
