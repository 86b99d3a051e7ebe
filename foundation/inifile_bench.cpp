// Load time of an INI document by its number of sections, one key each: a file
// from elsewhere may hold very many, and the module reloads its settings often.
// Usage: inifile_bench [sections...]   (default: 10000 100000)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "inifile.h"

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
    rmdir(tmpl);
    return rc;
}
