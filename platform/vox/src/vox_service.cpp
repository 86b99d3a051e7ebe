/*
 * Keeps the process-wide log-in flag, a fixed table of open sessions and a pool of idle decoders
 * keyed by model folder. begin checks the log-in and reads the parameters. It reuses a pooled
 * decoder for the folder or loads a new one, starts the session, and only then claims a free slot.
 * end empties the slot and returns the session's decoder to the pool. mutex_ guards loggedIn_, the
 * slots and the pool, and is not held while a model loads or decoders are freed.
 */
#include "vox_service.h"

#include <cstdio>
#include <cstring>

#include "model_locator.h"
#include "ps_recognizer.h"
#include "session_params.h"
#include "vox/vox_ime.h"
#include "vox_log.h"

namespace vox {

VoxService& VoxService::instance() {
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static VoxService* service = new VoxService();
    return *service;
}

int VoxService::login(const char* params) {
    ParamMap map;
    std::string error;
    // The parameters are only checked for syntax; none of them is used.
    if (!parseParams(params, map, error)) {
        VOX_LOG("VoxService::login | %s", error.c_str());
        return VSP_ERROR_INVALID_PARAM;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A second log-in without a log-out in between fails.
    if (loggedIn_) return VSP_ERROR_ALREADY_LOGGED_IN;
    loggedIn_ = true;
    return VSP_SUCCESS;
}

int VoxService::logout() {
    // Receives the pool, so its decoders are destroyed when this local goes out of scope, after
    // the lock is released.
    std::map<std::string, std::vector<std::unique_ptr<Recognizer>>> idle;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!loggedIn_) return VSP_ERROR_NOT_LOGGED_IN;
        // Any open session blocks the log-out, and nothing is changed.
        for (const Slot& slot : slots_)
            if (slot.session) return VSP_ERROR_BUSY;
        loggedIn_ = false;
        idle.swap(idle_);
    }
    return VSP_SUCCESS;  // the decoders are freed here, outside the lock
}

std::unique_ptr<Recognizer> VoxService::takeIdle(const std::string& folder) {
    auto it = idle_.find(folder);
    if (it == idle_.end() || it->second.empty()) return nullptr;
    std::unique_ptr<Recognizer> r = std::move(it->second.back());
    it->second.pop_back();
    return r;
}

void VoxService::keepIdle(const std::string& folder, std::unique_ptr<Recognizer> recognizer) {
    if (!recognizer) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // After a log-out the decoder is not pooled; it is destroyed when the parameter goes out of
    // scope.
    if (loggedIn_) idle_[folder].push_back(std::move(recognizer));
}

const char* VoxService::begin(const char* params, int* error) {
    int ignored = 0;
    // Lets the rest of the method set the code whether or not the caller passed a pointer.
    int& code = error ? *error : ignored;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!loggedIn_) {
            code = VSP_ERROR_NOT_LOGGED_IN;
            return nullptr;
        }
    }
    SessionParams settings;
    std::string text;
    if (!readSessionParams(params, settings, text)) {
        VOX_LOG("VoxService::begin | %s", text.c_str());
        code = VSP_ERROR_INVALID_PARAM;
        return nullptr;
    }
    // The folder is resolved before any decoder is taken, so an unknown language fails without
    // touching the pool.
    const std::string folder = ModelLocator::folderFor(settings.language, settings.accent);
    if (folder.empty()) {
        VOX_LOG("VoxService::begin | no model for language %s (set %s to a model folder)",
                settings.language.c_str(), ModelLocator::variableName(settings.language, "").c_str());
        code = VSP_ERROR_NO_MODEL;
        return nullptr;
    }
    std::unique_ptr<Recognizer> recognizer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Decoders are pooled per folder, so languages or accents that resolve to the same folder
        // share decoders.
        recognizer = takeIdle(folder);
    }
    if (!recognizer) {
        // Loading takes a while: other sessions go on meanwhile.
        ModelFiles files;
        // findFiles and load put the reason for a failure in text, which carries it to the log.
        if (!ModelLocator::findFiles(folder, files, text)) {
            VOX_LOG("VoxService::begin | language %s: %s", settings.language.c_str(), text.c_str());
            code = VSP_ERROR_MODEL_INVALID;
            return nullptr;
        }
        recognizer = PsRecognizer::load(files, text);
        if (!recognizer) {
            VOX_LOG("VoxService::begin | language %s: %s", settings.language.c_str(), text.c_str());
            code = VSP_ERROR_MODEL_INVALID;
            return nullptr;
        }
    }
    // If start fails, the session is dropped here and its decoder is destroyed with it instead of
    // going back to the pool.
    auto session = std::make_shared<VoxSession>(settings, std::move(recognizer));
    code = session->start();
    if (code != VSP_SUCCESS) return nullptr;

    std::lock_guard<std::mutex> lock(mutex_);
    // A log-out can happen while the model loads; the new session is then discarded.
    if (!loggedIn_) {
        code = VSP_ERROR_NOT_LOGGED_IN;
        return nullptr;
    }
    for (Slot& slot : slots_) {
        if (slot.session) continue;
        // The counter gives each session its own id, e.g. the third session gets "vox-3"; the
        // pointer returned is the slot's buffer, whose address never changes.
        std::snprintf(slot.id, sizeof slot.id, "vox-%lu", ++counter_);
        slot.folder = folder;
        slot.session = std::move(session);
        code = VSP_SUCCESS;
        return slot.id;
    }
    VOX_LOG("VoxService::begin | all %d sessions are open", kSlots);
    code = VSP_ERROR_TOO_MANY_SESSIONS;
    return nullptr;
}

int VoxService::findSlot(const char* id) const {
    if (!id) return -1;
    for (int i = 0; i < kSlots; ++i)
        if (slots_[i].session && std::strncmp(slots_[i].id, id, sizeof slots_[i].id) == 0) return i;
    return -1;
}

std::shared_ptr<VoxSession> VoxService::find(const char* id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int i = findSlot(id);
    return i < 0 ? nullptr : slots_[i].session;
}

int VoxService::end(const char* id) {
    std::shared_ptr<VoxSession> session;
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int i = findSlot(id);
        if (i < 0) return VSP_ERROR_INVALID_SESSION;
        // Emptying the slot under the lock stops find from returning this session, while callers
        // already holding it keep it alive through their shared pointer.
        session.swap(slots_[i].session);
        folder.swap(slots_[i].folder);
    }
    // Waits for a call still running on another thread, then takes the decoder back.
    keepIdle(folder, session->release());
    return VSP_SUCCESS;
}

}  // namespace vox
