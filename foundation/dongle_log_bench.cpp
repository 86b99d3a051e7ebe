// Lines per second of the logging engine writing a file, with and without a
// flush after every line, next to the same lines written with plain fprintf.
// Usage: dongle_log_bench [lines]
#include <ftw.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dongle_log.h"

namespace {

// One format for both workloads, so each line carries the same int, string and double.
const char kFormat[] = "Bench::run | line:%d, user:%s, value:%f";

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Text mode, every level, file output only, and a 1 GiB rotation limit so no backup happens during
// the run; the timing covers the writes and the final flush, not the open.
double run_engine(const std::string& file, int lines, bool flush_always) {
    sr_donglelog_Cfg cfg(file.c_str(), "bench", lgm_text);
    cfg.level(lgl_all);
    cfg.output(lgo_file);
    cfg.max_size(1024u * 1024u * 1024u);
    cfg.flush_always(flush_always);
    sr_donglelog_Impl engine;
    if (engine.open(&cfg) != 0) {
        fprintf(stderr, "cannot open %s\n", file.c_str());
        exit(1);
    }
    auto start = std::chrono::steady_clock::now();
    // lgl_all is the mask -1, so the lgl_info bit of donglelog_info always passes and every line
    // reaches the file.
    for (int i = 0; i < lines; ++i) engine.donglelog_info(kFormat, i, "someone", i * 0.5);
    engine.flush();
    return seconds_since(start);
}

// The baseline writes the same text and a newline with no prefix; opening and closing the file
// fall outside the timed span.
double run_fprintf(const std::string& file, int lines) {
    FILE* f = fopen(file.c_str(), "a");
    if (!f) {
        fprintf(stderr, "cannot open %s\n", file.c_str());
        exit(1);
    }
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < lines; ++i) {
        fprintf(f, kFormat, i, "someone", i * 0.5);
        fputc('\n', f);
    }
    fflush(f);
    double elapsed = seconds_since(start);
    fclose(f);
    return elapsed;
}

int remove_entry(const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }

}  // namespace

int main(int argc, char** argv) {
    // Text that atoi cannot read gives 0 and ends the run with status 1 below; the default is
    // 200000 lines.
    const int lines = argc > 1 ? atoi(argv[1]) : 200000;
    char tmpl[] = "/tmp/dongle-log-bench-XXXXXX";
    if (lines <= 0 || !mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;

    // Each workload writes its own file in a fresh temporary folder, so no run appends to
    // another's output.
    const double plain = run_fprintf(dir + "/plain.log", lines);
    const double buffered = run_engine(dir + "/buffered.log", lines, false);
    const double flushed = run_engine(dir + "/flushed.log", lines, true);

    printf("%-28s %14s %10s\n", "workload", "lines/s", "vs fprintf");
    printf("%-28s %14.0f %10.2f\n", "fprintf", lines / plain, 1.0);
    // fprintf seconds divided by engine seconds, so above 1.0 means the engine was faster; e.g. 2
    // s against 4 s prints 0.50.
    printf("%-28s %14.0f %10.2f\n", "engine, buffered", lines / buffered, plain / buffered);
    printf("%-28s %14.0f %10.2f\n", "engine, flush every line", lines / flushed, plain / flushed);
    // FTW_DEPTH visits files before their folder, so the folder is removed last; FTW_PHYS does not
    // follow links.
    nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
