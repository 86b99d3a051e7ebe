// Looks at two files at once: one on the caller's thread, the other on a
// thread kept for it. On a slow disk (a home on the network) the two looks
// then cost the caller one; a thread of its own, kept, costs a hand-over
// where starting one for each look would cost more than the looks.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "kestime_cfg.h"

class PairedLook {
public:
    PairedLook() = default;
    PairedLook(const PairedLook&) = delete;
    PairedLook& operator=(const PairedLook&) = delete;
    ~PairedLook();

    // The stamps of `first` and `second`; one after the other when no thread
    // can be started.
    void look(const std::string& first, const std::string& second, KestimeCfg::FileStamp* firstStamp,
              KestimeCfg::FileStamp* secondStamp);

private:
    bool started();
    void run();

    std::mutex call_;  // one pair at a time
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    std::string path_;
    KestimeCfg::FileStamp stamp_;
    bool asked_ = false;
    bool stop_ = false;
};
