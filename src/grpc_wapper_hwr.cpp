// The handwriting panel's commands ("SpecificHwr"): recognition of the strokes
// written so far, commits and editing keys, and word association.
#include <json/json.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "dongle_log.h"
#include "fcitx_kestime.h"
#include "grpc_wapper.h"
#include "hwr_engine.h"
#include "imeipccommands.h"
#include "module_paths.h"
#include "orr_engine.h"
#include "x11_fakeinput.h"

namespace {

// Log lines show the data only up to this size; longer payloads by size.
constexpr size_t LOGGED_DATA_BYTES = 1000;

// Replies use the same asynchronous send as the selection notices; its result is not checked by
// the callers.
int sendReply(ImeParamsBody& body) { return GrpcServer::GetImeGrpcServerMgrI()->AsyncSendData(body); }

void replyError(const ImeParamsBody& msg, const ImeGrpcParam& params, int code, const std::string& text) {
    // replyError and replyData build the same reply to the request's client and command. They
    // differ only in the data and in the three following arguments: true, the code and the text
    // here, and false, 0 and an empty text in replyData.
    ImeParamsBody reply(msg.clientname, msg.command, params, std::string(), true, code, text, false);
    sendReply(reply);
}

void replyData(const ImeParamsBody& msg, const ImeGrpcParam& params, const std::string& data) {
    ImeParamsBody reply(msg.clientname, msg.command, params, data, false, 0, std::string(), false);
    sendReply(reply);
}

// A decimal integer parameter; the exception's text is what the panel is told.
int intParam(const ImeGrpcParam& params, const char* name) {
    // A missing parameter throws out_of_range, and its text ("missing parameter left", for
    // example) becomes the panel's error message in hwrProcess.
    auto it = params.find(name);
    if (it == params.end()) throw std::out_of_range(std::string("missing parameter ") + name);
    const std::string& text = it->second;
    char* end = nullptr;
    errno = 0;
    // Base 10. An empty text never reaches strtol, so end is never read unset. "42" gives 42.
    // "12a" fails because end points at 'a'. "+5" and " 7" fail on their first character. "-"
    // fails because strtol stops at the start and end then points at '-'.
    const long v = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || !(isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-'))
        throw std::invalid_argument(std::string("parameter ") + name + " is not a decimal integer");
    // errno was cleared just before strtol, so ERANGE comes from this call. A value that fits a
    // long but not an int, such as 3000000000 on a 64-bit long, is also rejected here.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
        throw std::out_of_range(std::string("parameter ") + name + " is out of range");
    return static_cast<int>(v);
}

// {"results":[{"pinyin":p,"word":w},...]} plus a line feed; "null" and a line
// feed when there is no word, as the panel expects.
std::string resultsJson(Engine* engine, const std::vector<std::string>& words) {
    Json::Value root;
    for (const std::string& w : words) {
        std::string pinyin;
        // Until setOrrEngineInst has run, engine is null and each word gets an empty pinyin. The
        // return value of WordToPinyin is not checked either.
        if (engine) engine->WordToPinyin(w, pinyin);
        Json::Value item;
        item["pinyin"] = pinyin;
        item["word"] = w;
        root["results"].append(item);
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;  // the words as they are, not as \u escapes
    return Json::writeString(builder, root) + "\n";
}

// The points of a "process" request; throws for values of the wrong type.
std::vector<Glyr_POINT_T> readPoints(const Json::Value& points) {
    // A point without x or y reads 0 for it. A non-numeric value makes asInt throw, and
    // hwrProcess's catch turns that into an error reply. Each value is narrowed to int16_t.
    std::vector<Glyr_POINT_T> out(points.size());
    for (Json::ArrayIndex i = 0; i < points.size(); ++i) {
        const Json::Value& p = points[i];
        out[i].x = static_cast<int16_t>(p.get("x", 0).asInt());
        out[i].y = static_cast<int16_t>(p.get("y", 0).asInt());
    }
    return out;
}

// The reader's error text is discarded; callers only learn whether parsing succeeded.
bool parseJson(const std::string& text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
}

// The panel's editing keys: keysym by name, BackSpace through its own call.
struct KeyName {
    const char* name;
    int keysym;
};

// A commit whose "str" matches one of these names is pressed as a key instead of being committed
// as text. Enter is accepted here, while FAKE_KEYS has no Enter entry.
const KeyName COMMIT_KEYS[] = {
    {imeipc::kFakeLeft, X11Fakeinput::kLeft},
    {imeipc::kFakeRight, X11Fakeinput::kRight},
    {imeipc::kFakeUp, X11Fakeinput::kUp},
    {imeipc::kFakeDown, X11Fakeinput::kDown},
    {imeipc::kFakeBackspace, X11Fakeinput::kBackSpace},
    {imeipc::kFakeSpace, X11Fakeinput::kSpace},
    {imeipc::kFakeEnter, X11Fakeinput::kReturn},
};

const KeyName FAKE_KEYS[] = {
    {"left", X11Fakeinput::kLeft}, {"right", X11Fakeinput::kRight},         {"up", X11Fakeinput::kUp},
    {"down", X11Fakeinput::kDown}, {"backspace", X11Fakeinput::kBackSpace}, {"space", X11Fakeinput::kSpace},
};

template <size_t N>
const KeyName* findKey(const KeyName (&table)[N], const std::string& name) {
    // Linear search by exact string comparison; the first matching entry wins, and an unknown name
    // gives null.
    for (const KeyName& k : table)
        if (name == k.name) return &k;
    return nullptr;
}

void pressKey(int keysym) {
    // BackSpace goes through SendCtrlBackSpace with a count of 1; every other keysym goes through
    // Sendkey.
    if (keysym == X11Fakeinput::kBackSpace) {
        X11Fakeinput::SendCtrlBackSpace(1);
    } else {
        X11Fakeinput::Sendkey(keysym);
    }
}

}  // namespace

int GrpcWapper::InitHwrEngine() {
    DONGLELOG_FUNC_TRACE("GrpcWapper::InitHwrEngine");
    // A message that finds an initialisation under way waits for it and uses its outcome.
    mutex_guard<thread_mutex> guard(hwrProcessMutex_);
    // Once an initialisation has succeeded, later calls return 0 at once until releaseHwrEngine
    // clears the flag.
    if (hwrReady_.load(std::memory_order_acquire)) return 0;
    // The object outlives a failed attempt, so a later call retries Init on the same object.
    if (!hwrEngine_) hwrEngine_ = new HwrEngine;
    const std::string imeDir = std::string(modpaths::resourceRoot()) + "/ime";
    int rc = hwrEngine_->Init(HwrEngine::ModelPath(imeDir));
    // After any failed step hwrReady_ stays false, so onNotifyHwr refuses every handwriting
    // command. The half-set-up object is taken back by releaseHwrEngine's not-ready branch.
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
    // The release store pairs with the acquire loads in onNotifyHwr and releaseHwrEngine. A thread
    // that sees true also sees the engine's completed set-up.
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
    // If UnloadResource or Release fails, the method returns with the object still allocated and
    // hwrReady_ still true, so the engine stays in use.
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
    // Clearing isStart_ keeps resetHwr from stopping a session on an engine created later.
    isStart_ = false;
    // The library no longer reads the engine's buffers.
    delete hwrEngine_;
    hwrEngine_ = nullptr;
}

int GrpcWapper::resetHwr() {
    // Only onlineHwrMode sets isStart_; an offline request stops its own session, so nothing is
    // left here to close.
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
    int rc = resetHwr();
    if (rc != 0) DONGLELOG_ERROR("%s | resetHwr ret: %d", caller, rc);
    // SetRecogManner and Start still run after a failed reset; only their failures end the
    // restart.
    rc = hwrEngine_->SetRecogManner(manner);
    if (rc != 0) {
        DONGLELOG_ERROR("%s | SetRecogManner ret: %d", caller, rc);
        return rc;
    }
    rc = hwrEngine_->Start();
    if (rc != 0) DONGLELOG_ERROR("%s | Start ret: %d", caller, rc);
    return rc;
}

int GrpcWapper::offlineHwrMode(int manner, Glyr_RECT* rect, Glyr_POINT_T* points, int count,
                               std::vector<std::string>& results) {
    mutex_guard<thread_mutex> guard(hwrProcessMutex_);
    // An offline request is one whole session: restart in `manner`, recognise every point with the
    // optional band, then stop. isStart_ is never set on this path.
    int rc = restartHwr("GrpcWapper::offlineHwrMode", manner);
    if (rc != 0) return rc;
    rc = hwrEngine_->Recognize(points, count, rect, results);
    if (rc != 0) {
        // On a failed recognition the session is stopped, Stop's own result is ignored, and
        // Recognize's code is what the caller gets.
        hwrEngine_->Stop();
        DONGLELOG_ERROR("GrpcWapper::offlineHwrMode | Recognize ret: %d", rc);
        return rc;
    }
    rc = hwrEngine_->Stop();
    if (rc != 0) DONGLELOG_ERROR("GrpcWapper::offlineHwrMode | Stop ret: %d", rc);
    return rc;
}

int GrpcWapper::onlineHwrMode(int manner, Glyr_RECT* rect, Glyr_POINT_T* points, int count,
                              std::vector<std::string>& results) {
    mutex_guard<thread_mutex> guard(hwrProcessMutex_);
    // Without a band the points go to the session a previous band opened, and `manner` is not
    // used. hwrProcess passes 0 in that case.
    if (rect) {
        // A band starts a new line: close whatever session the last line left open.
        const int rc = restartHwr("GrpcWapper::onlineHwrMode", manner);
        if (rc != 0) return rc;
        // Marks the session as open, so the next band or offline request stops it first.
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
    // Data of, say, 1500 bytes is logged only as its size; up to 1000 bytes are logged as content.
    if (msg.data.size() > LOGGED_DATA_BYTES) {
        DONGLELOG_INFO("GrpcWapper::onNotifyHwr | cmd: %s, data size: %d", msg.command.c_str(),
                       static_cast<int>(msg.data.size()));
    } else {
        // The word of an association is typed text; points are not.
        const std::string shown =
            msg.command == imeipc::kCmdWordAssociation ? loggableText(msg.data) : msg.data;
        DONGLELOG_INFO("GrpcWapper::onNotifyHwr | cmd: %s, data: %s", msg.command.c_str(), shown.c_str());
    }
    if (!hwrReady_.load(std::memory_order_acquire)) {
        DONGLELOG_ERROR("GrpcWapper::onNotifyHwr | hwr engine is not ready.");
        return;
    }
    const ImeGrpcParam params = msg.params;
    // A command not listed here gets no handling and no reply.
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

void GrpcWapper::hwrProcess(const ImeParamsBody& msg, const ImeGrpcParam& params) {
    Json::Value root;
    if (!parseJson(msg.data, root)) {
        DONGLELOG_ERROR("GrpcWapper::onNotifyHwr | Failed to parse json string");
        replyError(msg, params, -1, "Failed to parse json string");
        return;
    }
    try {
        // A root that is not an object, or one without "points", gives a null value of size 0 and
        // the "Empty points" reply.
        const Json::Value points = root.isObject() ? root["points"] : Json::Value();
        const int n = static_cast<int>(points.size());
        if (n == 0) {
            DONGLELOG_ERROR("GrpcWapper::onNotifyHwr | Empty points");
            replyError(msg, params, -1, "Empty points");
            return;
        }
        std::vector<Glyr_POINT_T> pts = readPoints(points);
        Glyr_RECT rect{};
        Glyr_RECT* band = nullptr;
        // The presence of the left parameter decides that a band is sent. All four edges are then
        // required, and one that is missing or malformed throws into the catch below.
        if (params.count(imeipc::kParamLeft)) {
            rect.left = intParam(params, imeipc::kParamLeft);
            rect.right = intParam(params, imeipc::kParamRight);
            rect.top = intParam(params, imeipc::kParamTop);
            rect.bottom = intParam(params, imeipc::kParamBottom);
            band = &rect;
            DONGLELOG_INFO("GrpcWapper::onNotifyHwr | rect: %d, %d, %d, %d", rect.left, rect.right, rect.top,
                           rect.bottom);
        }
        std::vector<std::string> results;
        int rc;
        if (params.count(imeipc::kParamOnline)) {
            DONGLELOG_INFO("GrpcWapper::onNotifyHwr | online");
            // The recognition manner is read only when a band opens a new session. A continuation
            // needs none, so it is not required there.
            const int manner = band ? intParam(params, imeipc::kParamRecogManner) : 0;
            rc = onlineHwrMode(manner, band, pts.data(), n, results);
        } else {
            auto it = params.find(imeipc::kParamRecogManner);
            DONGLELOG_INFO("GrpcWapper::onNotifyHwr | offline, recogManner: %s",
                           it == params.end() ? "" : it->second.c_str());
            // Offline requests always need the recognition manner. When it is missing, the log
            // shows an empty value and intParam then throws, which produces the error reply.
            rc = offlineHwrMode(intParam(params, imeipc::kParamRecogManner), band, pts.data(), n, results);
        }
        if (rc != 0) {
            DONGLELOG_ERROR("GrpcWapper::onNotifyHwr | hwr process, ret: %d", rc);
            replyError(msg, params, rc, "Failed to process");
            return;
        }
        DONGLELOG_INFO("GrpcWapper::onNotifyHwr | result size: %d", static_cast<int>(results.size()));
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
    // The "str" is pressed as a key when it matches a name in COMMIT_KEYS: the Enter name, for
    // example, sends Return. Any other text is committed through commitStr.
    const KeyName* key = findKey(COMMIT_KEYS, *str);
    DONGLELOG_INFO("GrpcWapper::onNotifyHwr | clientname:%s, cmd:%s str:%s", msg.clientname.c_str(),
                   msg.command.c_str(), key ? key->name : loggableText(*str).c_str());
    if (key) {
        pressKey(key->keysym);
    } else {
        commitStr(*str);
    }
}

void GrpcWapper::hwrFakeKey(const ImeParamsBody& msg) {
    const std::string* str = hwrStrParam(msg);
    if (!str) return;
    mutex_guard<thread_mutex> guard(gkestimeMutex_);
    // Only the six names of FAKE_KEYS are accepted. Any other name is logged and dropped without a
    // reply to the panel.
    const KeyName* key = findKey(FAKE_KEYS, *str);
    if (!key) {
        DONGLELOG_WARN("GrpcWapper::onNotifyHwr | clientname:%s, cmd:%s str:%s", msg.clientname.c_str(),
                       msg.command.c_str(), loggableText(*str).c_str());
        return;
    }
    pressKey(key->keysym);
    DONGLELOG_INFO("GrpcWapper::onNotifyHwr | clientname:%s, cmd:%s str:%s", msg.clientname.c_str(),
                   msg.command.c_str(), key->name);
}

void GrpcWapper::hwrWordAssociation(const ImeParamsBody& msg, const ImeGrpcParam& params) {
    if (msg.data.empty()) {
        DONGLELOG_WARN("GrpcWapper::onNotifyHwr | empty data");
        // The empty-data reply is an empty results array, unlike resultsJson, which writes "null"
        // when a non-empty request finds no words.
        replyData(msg, params, "{\"results\": []}");
        return;
    }
    // hwrAssociationMutex_ is separate from hwrProcessMutex_, so an association can run while a
    // recognition is under way. Associations themselves run one at a time.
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
    // When the conversion fails, the association runs on an empty string instead of on the
    // unconverted text.
    if (trc != 0) simple.clear();
    std::vector<std::string> words;
    int count = 0;
    // count is only logged; the reply is built from words alone.
    const int rc = engine->WordAssociation(simple, words, count);
    if (rc != 0) {
        DONGLELOG_ERROR("GrpcWapper::onNotifyHwr | WordAssociation ret %d", rc);
        replyError(msg, params, rc, "Failed to WordAssociation");
        return;
    }
    DONGLELOG_INFO("GrpcWapper::onNotifyHwr | result size: %d, count: %d", static_cast<int>(words.size()),
                   count);
    // The words get their pinyin from the same engine that produced them.
    const std::string data = resultsJson(engine, words);
    DONGLELOG_INFO("GrpcWapper::onNotifyHwr | resp: %s", loggableText(data).c_str());
    replyData(msg, params, data);
}
