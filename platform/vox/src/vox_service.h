// The library's process-wide state: the log-in, the open sessions and the
// decoders of loaded models, kept for the next session of the same language.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "recognizer.h"
#include "vox_session.h"

namespace vox {

class VoxService {
public:
    // Never destroyed: a caller's thread may still be inside the library at exit.
    static VoxService& instance();

    int login(const char* params);
    int logout();
    // The session id, or null with *error set.
    const char* begin(const char* params, int* error);
    // The open session with this id, or null.
    std::shared_ptr<VoxSession> find(const char* id);
    int end(const char* id);

private:
    VoxService() = default;
    // Ids live in fixed slots, so a stale id pointer still reads valid memory
    // and simply matches no session.
    static const int kSlots = 8;
    struct Slot {
        char id[32] = {0};
        std::string folder;
        std::shared_ptr<VoxSession> session;
    };

    int findSlot(const char* id) const;
    std::unique_ptr<Recognizer> takeIdle(const std::string& folder);
    void keepIdle(const std::string& folder, std::unique_ptr<Recognizer> recognizer);

    std::mutex mutex_;
    bool loggedIn_ = false;
    unsigned long counter_ = 0;
    Slot slots_[kSlots];
    std::map<std::string, std::vector<std::unique_ptr<Recognizer>>> idle_;
};

}  // namespace vox
