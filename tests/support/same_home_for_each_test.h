// ctest gives every test of a program a process of its own. Run whole, the
// offscreen programs give every test the HOME their set-up left (a test
// environment may keep a server's port file there), so no test reads what
// one before it wrote.
#pragma once

#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace privatehome {

// Removes everything inside `folder`, also below folders a test made
// read-only, and keeps the folder itself (its path may be cached).
inline void emptyFolder(const std::string& folder) {
    nftw(
        folder.c_str(),
        [](const char* path, const struct stat* st, int type, struct FTW*) {
            if (type == FTW_D) chmod(path, (st->st_mode & 07777) | S_IRWXU);
            return 0;
        },
        16, FTW_PHYS);
    nftw(
        folder.c_str(),
        [](const char* path, const struct stat*, int, struct FTW* at) {
            if (at->level > 0) ::remove(path);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

class SameHomeForEachTest : public testing::EmptyTestEventListener {
public:
    // `home` is the program's HOME, `copy` an empty folder of its own.
    SameHomeForEachTest(std::string home, std::string copy)
        : home_(std::move(home)), copy_(std::move(copy)) {}

private:
    static constexpr auto kCopy = std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::copy_symlinks |
                                  std::filesystem::copy_options::overwrite_existing;

    void OnEnvironmentsSetUpEnd(const testing::UnitTest&) override {
        if (copied_) return;  // a repeated run starts from the first set-up's HOME
        std::error_code error;
        std::filesystem::copy(home_, copy_, kCopy, error);
        copied_ = !error;
        if (error) fprintf(stderr, "same home: cannot copy %s: %s\n", home_.c_str(), error.message().c_str());
    }
    void OnTestStart(const testing::TestInfo&) override {
        // The first test finds HOME as the set-up left it.
        if (!copied_ || !std::exchange(restoreNext_, true)) return;
        emptyFolder(home_);
        std::error_code error;
        std::filesystem::copy(copy_, home_, kCopy, error);
        if (error)
            fprintf(stderr, "same home: cannot restore %s: %s\n", home_.c_str(), error.message().c_str());
    }

    std::string home_;
    std::string copy_;
    bool copied_ = false;
    bool restoreNext_ = false;
};

}  // namespace privatehome
