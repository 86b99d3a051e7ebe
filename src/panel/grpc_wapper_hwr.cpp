// The handwriting panel's commands ("SpecificHwr"): recognition of the strokes
// written so far, commits and editing keys, and word association.
#include <json/json.h>

#include <stdexcept>
#include <vector>

#include "dongle_log.h"
#include "fcitx_kestime.h"
#include "grpc_wapper.h"
#include "hwr_engine.h"
#include "hwr_protocol.h"
#include "imeipccommands.h"
#include "module_paths.h"
#include "orr_engine.h"
#include "x11_fakeinput.h"

namespace {

// Log lines show the data only up to this size; longer payloads by size.
constexpr size_t LOGGED_DATA_BYTES = 1000;

// Identical to sendToPanel in the router; the server's return code is ignored by both callers
// below.
int sendReply(ImeParamsBody& body) { return GrpcServer::GetImeGrpcServerMgrI()->AsyncSendData(body); }

void replyError(const ImeParamsBody& msg, const ImeGrpcParam& params, int code, const std::string& text) {
    // Echoes the client, command and params of the request with empty data. It differs from
    // replyData in the flag set to true, the error code and the text.
    ImeParamsBody reply(msg.clientname, msg.command, params, std::string(), true, code, text, false);
    sendReply(reply);
}

void replyData(const ImeParamsBody& msg, const ImeGrpcParam& params, const std::string& data) {
    ImeParamsBody reply(msg.clientname, msg.command, params, data, false, 0, std::string(), false);
    sendReply(reply);
}

// The reply's JSON with each word's pinyin from the engine (none without one).
std::string resultsJson(Engine* engine, const std::vector<std::string>& words) {
    // Each word gets its pinyin from the engine. Without an engine, or when WordToPinyin leaves it
    // untouched, the pinyin is the empty string.
    return hwrprotocol::resultsJson(words, [engine](const std::string& word) {
        std::string pinyin;
        if (engine) engine->WordToPinyin(word, pinyin);
        return pinyin;
    });
}

void pressKey(int keysym) {
    if (keysym == X11Fakeinput::kBackSpace) {
        // Backspace is sent as SendCtrlBackSpace(1); every other key goes through Sendkey.
        X11Fakeinput::SendCtrlBackSpace(1);
    } else {
        X11Fakeinput::Sendkey(keysym);
    }
}

}  // namespace

// Runs Init, then LoadResource, then SetParam, stopping at the first non-zero code. For example,
// when a resource file cannot be opened, ReadFile's -2 comes back from LoadResource and is
// returned. hwrReady_ then stays false and the allocated HwrEngine is kept, so the next
// handwriting message retries with the same object.
int GrpcWapper::InitHwrEngine() {
    DONGLELOG_FUNC_TRACE("GrpcWapper::InitHwrEngine");
    // A message that finds an initialisation under way waits for it and uses its outcome.
    mutex_guard<thread_mutex> guard(hwrProcessMutex_);
    // A caller that waited on the mutex while another thread initialised sees true here and
    // returns 0 without repeating the work.
    if (hwrReady_.load(std::memory_order_acquire)) return 0;
    if (!hwrEngine_) hwrEngine_ = new HwrEngine;
    // Model and resources come from the "ime" folder under resourceRoot.
    const std::string imeDir = std::string(modpaths::resourceRoot()) + "/ime";
    int rc = hwrEngine_->Init(HwrEngine::ModelPath(imeDir));
    if (rc != 0) {
        DONGLELOG_ERROR("GrpcWapper::InitHwrEngine | Init ret: %d", rc);
        return rc;
    }
    rc = hwrEngine_->LoadResource(HwrEngine::ResourcePaths(imeDir));
    if (rc != 0) {
        DONGLELOG_ERROR("GrpcWapper::InitHwrEngine | LoadResource ret: %d", rc);
        return rc;
    }
    rc = hwrEngine_->SetParam();
    if (rc != 0) {
        DONGLELOG_ERROR("GrpcWapper::InitHwrEngine | SetParam ret: %d", rc);
        return rc;
    }
    // The release store pairs with the acquire loads in onNotify and onNotifyHwr, so a thread that
    // sees true also sees the initialised engine.
    hwrReady_.store(true, std::memory_order_release);
    return 0;
}

void GrpcWapper::releaseHwrEngine() {
    mutex_guard<thread_mutex> guard(hwrProcessMutex_);
    if (!hwrEngine_) return;
    if (!hwrReady_.load(std::memory_order_acquire)) {
        // A failed start may have left the model with the library: take it
        // back before the buffers go (the code is that of a library that may
        // never have been initialised, so it is not examined).
        hwrEngine_->Release();
        delete hwrEngine_;
        hwrEngine_ = nullptr;
        return;
    }
    // Resources are unloaded before Release. If either step fails, the method returns with the
    // engine kept and hwrReady_ still true.
    int rc = hwrEngine_->UnloadResource();
    if (rc != 0) {
        DONGLELOG_ERROR("GrpcWapper::releaseHwrEngine | UnloadResource ret: %d", rc);
        return;
    }
    rc = hwrEngine_->Release();
    if (rc != 0) {
        DONGLELOG_ERROR("GrpcWapper::releaseHwrEngine | Release ret: %d", rc);
        return;
    }
    hwrReady_.store(false, std::memory_order_release);
    // After Release no online session can be open, so the flag is reset along with readiness.
    isStart_ = false;
    // The library no longer reads the engine's buffers.
    delete hwrEngine_;
    hwrEngine_ = nullptr;
}

int GrpcWapper::resetHwr() {
    // Without an open online session there is nothing to stop. When Stop fails, isStart_ stays
    // true, so a later call tries again.
    if (!isStart_) return 0;
    const int rc = hwrEngine_->Stop();
    if (rc == 0) {
        isStart_ = false;
    } else {
        DONGLELOG_ERROR("GrpcWapper::resetHwr | ret: %d", rc);
    }
    return rc;
}

// Closes any open session and starts a new one in `manner`; `caller` names the
// log lines. A failed close is only logged: the new session may still start.
int GrpcWapper::restartHwr(const char* caller, int manner) {
    // The caller's name is passed so log lines show which mode failed.
    int rc = resetHwr();
    if (rc != 0) DONGLELOG_ERROR("%s | resetHwr ret: %d", caller, rc);
    // The manner has to be set before Start opens the new session.
    rc = hwrEngine_->SetRecogManner(manner);
    if (rc != 0) {
        DONGLELOG_ERROR("%s | SetRecogManner ret: %d", caller, rc);
        return rc;
    }
    rc = hwrEngine_->Start();
    if (rc != 0) DONGLELOG_ERROR("%s | Start ret: %d", caller, rc);
    return rc;
}

// Each offline request opens a session of its own, recognizes the points and closes it, all under
// hwrProcessMutex_ so it cannot interleave with online requests.
int GrpcWapper::offlineHwrMode(int manner, Glyr_RECT* rect, Glyr_POINT_T* points, int count,
                               std::vector<std::string>& results) {
    mutex_guard<thread_mutex> guard(hwrProcessMutex_);
    int rc = restartHwr("GrpcWapper::offlineHwrMode", manner);
    if (rc != 0) return rc;
    rc = hwrEngine_->Recognize(points, count, rect, results);
    if (rc != 0) {
        // After a failed Recognize, Stop's own code is dropped and Recognize's code is returned.
        hwrEngine_->Stop();
        DONGLELOG_ERROR("GrpcWapper::offlineHwrMode | Recognize ret: %d", rc);
        return rc;
    }
    // A failing Stop after a successful recognition makes the result non-zero, and hwrProcess then
    // replies with an error instead of the results.
    rc = hwrEngine_->Stop();
    if (rc != 0) DONGLELOG_ERROR("GrpcWapper::offlineHwrMode | Stop ret: %d", rc);
    return rc;
}

int GrpcWapper::onlineHwrMode(int manner, Glyr_RECT* rect, Glyr_POINT_T* points, int count,
                              std::vector<std::string>& results) {
    mutex_guard<thread_mutex> guard(hwrProcessMutex_);
    // Without a band, the points are added to the session that an earlier band opened.
    if (rect) {
        // A band starts a new line: close whatever session the last line left open.
        const int rc = restartHwr("GrpcWapper::onlineHwrMode", manner);
        if (rc != 0) return rc;
        // isStart_ is set only after restartHwr succeeds, so resetHwr later stops only a session
        // that actually started.
        isStart_ = true;
    }
    const int rc = hwrEngine_->Recognize(points, count, rect, results);
    if (rc != 0) {
        hwrEngine_->Stop();
        DONGLELOG_ERROR("GrpcWapper::onlineHwrMode | Recognize ret: %d", rc);
    }
    return rc;
}

void GrpcWapper::onNotifyHwr(ImeParamsBody& msg) {
    // Payloads over 1000 bytes are logged by size only. Shorter association words pass through
    // loggableText, while point data is logged as it is.
    if (msg.data.size() > LOGGED_DATA_BYTES) {
        DONGLELOG_INFO("GrpcWapper::onNotifyHwr | cmd: %s, data size: %d", msg.command.c_str(),
                       static_cast<int>(msg.data.size()));
    } else {
        // The word of an association is typed text; points are not.
        const std::string shown =
            msg.command == imeipc::kCmdWordAssociation ? loggableText(msg.data) : msg.data;
        DONGLELOG_INFO("GrpcWapper::onNotifyHwr | cmd: %s, data: %s", msg.command.c_str(), shown.c_str());
    }
    // Readiness is checked after logging, so a message that arrives before the engine is ready
    // still leaves a trace.
    if (!hwrReady_.load(std::memory_order_acquire)) {
        DONGLELOG_ERROR("GrpcWapper::onNotifyHwr | hwr engine is not ready.");
        return;
    }
    const ImeGrpcParam params = msg.params;
    if (msg.command == imeipc::kCmdProcess) {
        hwrProcess(msg, params);
    } else if (msg.command == imeipc::kCmdCommit) {
        hwrCommit(msg);
    } else if (msg.command == imeipc::kCmdFakeKey) {
        hwrFakeKey(msg);
    } else if (msg.command == imeipc::kCmdWordAssociation) {
        hwrWordAssociation(msg, params);
    }
}

// Parses the JSON, reads the points and the optional band, runs online or offline recognition and
// replies with the results. Each failure sends an error reply: -1 for bad input, or the engine's
// code.
void GrpcWapper::hwrProcess(const ImeParamsBody& msg, const ImeGrpcParam& params) {
    Json::Value root;
    if (!hwrprotocol::parseJson(msg.data, root)) {
        DONGLELOG_ERROR("GrpcWapper::onNotifyHwr | Failed to parse json string");
        replyError(msg, params, -1, "Failed to parse json string");
        return;
    }
    // Errors thrown by readPoints or intParam are caught below and answered with their message.
    try {
        std::vector<Glyr_POINT_T> pts = hwrprotocol::readPoints(root);
        const int n = static_cast<int>(pts.size());
        if (n == 0) {
            DONGLELOG_ERROR("GrpcWapper::onNotifyHwr | Empty points");
            replyError(msg, params, -1, "Empty points");
            return;
        }
        Glyr_RECT rect{};
        Glyr_RECT* band = nullptr;
        // When no band is given, band stays null and Recognize derives the writing area from the
        // points themselves.
        if (hwrprotocol::readBand(params, rect)) {
            band = &rect;
            DONGLELOG_INFO("GrpcWapper::onNotifyHwr | rect: %d, %d, %d, %d", rect.left, rect.right, rect.top,
                           rect.bottom);
        }
        std::vector<std::string> results;
        int rc;
        if (params.count(imeipc::kParamOnline)) {
            DONGLELOG_INFO("GrpcWapper::onNotifyHwr | online");
            // The manner is read only with a band, because only a restart applies it; without a
            // band the 0 is never used.
            const int manner = band ? hwrprotocol::intParam(params, imeipc::kParamRecogManner) : 0;
            rc = onlineHwrMode(manner, band, pts.data(), n, results);
        } else {
            auto it = params.find(imeipc::kParamRecogManner);
            DONGLELOG_INFO("GrpcWapper::onNotifyHwr | offline, recogManner: %s",
                           it == params.end() ? "" : it->second.c_str());
            rc = offlineHwrMode(hwrprotocol::intParam(params, imeipc::kParamRecogManner), band, pts.data(), n,
                                results);
        }
        if (rc != 0) {
            DONGLELOG_ERROR("GrpcWapper::onNotifyHwr | hwr process, ret: %d", rc);
            replyError(msg, params, rc, "Failed to process");
            return;
        }
        DONGLELOG_INFO("GrpcWapper::onNotifyHwr | result size: %d", static_cast<int>(results.size()));
        // When no engine has been handed over yet, each word is sent with empty pinyin.
        const std::string data = resultsJson(orrEngine(), results);
        DONGLELOG_INFO("GrpcWapper::onNotifyHwr | resp: %s", loggableText(data).c_str());
        replyData(msg, params, data);
    } catch (const std::exception& e) {
        DONGLELOG_ERROR("GrpcWapper::onNotifyHwr | Json error: %s", e.what());
        replyError(msg, params, -1, e.what());
    }
}

namespace {

// The "str" of a handwriting "commit" or "fakekey"; null (logged) when missing.
const std::string* hwrStrParam(const ImeParamsBody& msg) {
    // The pointer refers into msg.params and stays valid while msg lives.
    auto it = msg.params.find(imeipc::kParamStr);
    if (it != msg.params.end()) return &it->second;
    DONGLELOG_ERROR("GrpcWapper::onNotifyHwr | clientname:%s, cmd:%s without str", msg.clientname.c_str(),
                    msg.command.c_str());
    return nullptr;
}

}  // namespace

void GrpcWapper::hwrCommit(const ImeParamsBody& msg) {
    const std::string* str = hwrStrParam(msg);
    if (!str) return;
    mutex_guard<thread_mutex> guard(gkestimeMutex_);
    // A non-zero key from commitKey is pressed as a key; zero means the text is committed. Key
    // strings are logged as they are, and committed text through loggableText.
    const int key = hwrprotocol::commitKey(*str);
    DONGLELOG_INFO("GrpcWapper::onNotifyHwr | clientname:%s, cmd:%s str:%s", msg.clientname.c_str(),
                   msg.command.c_str(), key ? str->c_str() : loggableText(*str).c_str());
    if (key) {
        pressKey(key);
    } else {
        commitStr(*str);
    }
}

void GrpcWapper::hwrFakeKey(const ImeParamsBody& msg) {
    const std::string* str = hwrStrParam(msg);
    if (!str) return;
    mutex_guard<thread_mutex> guard(gkestimeMutex_);
    // Strings that fakeKey does not map to a key are logged and dropped.
    const int key = hwrprotocol::fakeKey(*str);
    if (!key) {
        DONGLELOG_WARN("GrpcWapper::onNotifyHwr | clientname:%s, cmd:%s str:%s", msg.clientname.c_str(),
                       msg.command.c_str(), loggableText(*str).c_str());
        return;
    }
    pressKey(key);
    DONGLELOG_INFO("GrpcWapper::onNotifyHwr | clientname:%s, cmd:%s str:%s", msg.clientname.c_str(),
                   msg.command.c_str(), str->c_str());
}

void GrpcWapper::hwrWordAssociation(const ImeParamsBody& msg, const ImeGrpcParam& params) {
    // Empty input is answered with kNoResults without touching the engine.
    if (msg.data.empty()) {
        DONGLELOG_WARN("GrpcWapper::onNotifyHwr | empty data");
        replyData(msg, params, hwrprotocol::kNoResults);
        return;
    }
    // Associations are serialised on their own mutex, so they do not wait for recognition under
    // hwrProcessMutex_.
    mutex_guard<thread_mutex> guard(hwrAssociationMutex_);
    Engine* engine = orrEngine();
    if (!engine) {
        // The engine is handed over at the first input reset after its start-up.
        DONGLELOG_ERROR("GrpcWapper::onNotifyHwr | WordAssociation ret %d (no engine yet)", -1);
        replyError(msg, params, -1, "Failed to WordAssociation");
        return;
    }
    std::string simple;
    const int trc = engine->TradToSimple(msg.data, simple);
    DONGLELOG_DEBUG("GrpcWapper::onNotifyHwr | TradToSimple, ret: %d, data: %s, len: %d", trc,
                    loggableText(simple).c_str(), static_cast<int>(simple.size()));
    // When conversion fails, association runs on the empty string rather than on partial output.
    if (trc != 0) simple.clear();
    std::vector<std::string> words;
    int count = 0;
    const int rc = engine->WordAssociation(simple, words, count);
    if (rc != 0) {
        DONGLELOG_ERROR("GrpcWapper::onNotifyHwr | WordAssociation ret %d", rc);
        replyError(msg, params, rc, "Failed to WordAssociation");
        return;
    }
    DONGLELOG_INFO("GrpcWapper::onNotifyHwr | result size: %d, count: %d", static_cast<int>(words.size()),
                   count);
    const std::string data = resultsJson(engine, words);
    DONGLELOG_INFO("GrpcWapper::onNotifyHwr | resp: %s", loggableText(data).c_str());
    replyData(msg, params, data);
}
