/*
 * Wraps the speech library's dictation calls behind two worker threads. The caller begins a
 * session, appends audio blocks into a locked queue, and ends the session. The result thread
 * drains the queue into the library, polls for results and hands them to the callback; between
 * sessions it runs a pending warm-up session. The probe thread connects to a configured host while
 * dictation is recent, and a failed probe makes the next result poll report an error. A generation
 * counter drops callbacks from a session that ended before the current one began, and stop flags
 * with condition variables bound every wait.
 */
#include "iat_wapper.h"

#include <arpa/inet.h>
#include <json/json.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dongle_log.h"
#include "sp_home.h"
#include "vox/vox_ime.h"

// The speech library recognises locally: without a probe host, no probe.
#ifndef KESTIME_PROBE_HOST
#define KESTIME_PROBE_HOST ""
#endif

namespace {
// Builds {"errcode": code} as indented JSON, the error text handed to the callback.
std::string errcodeJson(int code) {
    Json::Value root(Json::objectValue);
    root["errcode"] = code;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    return Json::writeString(builder, root);
}

// Any of these recognition statuses means the library has nothing more for this session.
bool endsSession(int rec_stat) {
    return rec_stat == VSP_REC_STATUS_COMPLETE || rec_stat == VSP_REC_STATUS_MAX_SPEECH ||
           rec_stat == VSP_REC_STATUS_NO_MATCH || rec_stat == VSP_REC_STATUS_NON_SPEECH_DETECTED;
}
}  // namespace

VoxCalls VoxCalls::library() {
    VoxCalls calls;
    calls.login = VspLogin;
    calls.logout = VspLogout;
    calls.sessionBegin = DctrSessionBegin;
    calls.audioWrite = DctrAudioWrite;
    calls.getResult = DctrGetResult;
    calls.sessionEnd = DctrSessionEnd;
    return calls;
}

// Copies the caller's bytes so the block outlives them; a length of zero or less keeps a one-byte
// allocation with len 0.
IatWapper::ptr_len_block::ptr_len_block(const char* bytes, int length, bool isLast)
    : data(new char[length > 0 ? length : 1]), len(length > 0 ? length : 0), last(isLast) {
    if (len > 0) memcpy(data, bytes, len);
}

IatWapper::ptr_len_block::~ptr_len_block() { delete[] data; }

IatWapper::IatWapper() : IatWapper(VoxCalls::library()) {}

// emptyAudio_ holds 64,000 zero bytes, queued as the final block once sessionEnd asks the session
// to stop. The threads start last, after the probe target is read.
IatWapper::IatWapper(const VoxCalls& calls) : calls_(calls), emptyAudio_(64000, '\0') {
    DONGLELOG_FUNC_TRACE("\"IatWapper::IatWapper\"");
    probeTargetFromEnvironment(probeHost_, probePort_);
    startThreads();
}

IatWapper::~IatWapper() {
    DONGLELOG_FUNC_TRACE("\"IatWapper::~IatWapper\"");
    // The stop flag is set first so every wait predicate sees it. Each mutex is then taken once
    // before its notify, so a thread that has just checked its predicate is already waiting and
    // does not miss the wake.
    threadStopFlag = true;
    // The probe thread may be waiting for a name look-up without a time bound.
    lookup_.abandon();
    { std::lock_guard<std::mutex> lock(sleepMutex_); }
    sleepCv_.notify_all();
    { std::lock_guard<std::mutex> lock(warmMutex_); }
    warmCv_.notify_all();
    if (getResultThread.joinable()) getResultThread.join();
    if (sockekCheckThread.joinable()) sockekCheckThread.join();
    mutex_guard<thread_mutex> guard(m_buff_vec_mutex);
    for (ptr_len_block* block : m_buff_vec) delete block;
    m_buff_vec.clear();
}

void IatWapper::startThreads() {
    getResultThread = std::thread(&IatWapper::getResultSvc, this);
    sockekCheckThread = std::thread(&IatWapper::socketCheckSvc, this);
}

void IatWapper::pause(int ms) {
    std::unique_lock<std::mutex> lock(sleepMutex_);
    sleepCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return threadStopFlag.load(); });
}

// Like pause, but a newly requested warm-up also ends the wait, so the result thread runs it
// without waiting out the rest of its 100 ms idle.
void IatWapper::idle(int ms) {
    std::unique_lock<std::mutex> lock(sleepMutex_);
    sleepCv_.wait_for(lock, std::chrono::milliseconds(ms),
                      [this] { return threadStopFlag.load() || warmPending_.load(); });
}

// Reads host[:port] from the build-time default, replaced by a non-empty KESTIME_PROBE_HOST. A
// port after a single colon is used when it lies in 1–65535, so "example.org:8080" gives port
// 8080; an out-of-range port is dropped and 80 kept. A host with several colons is kept whole,
// with port 80.
void IatWapper::probeTargetFromEnvironment(std::string& host, int& port) {
    host = KESTIME_PROBE_HOST;
    port = 80;
    const char* env = getenv("KESTIME_PROBE_HOST");
    if (env && *env) host = env;
    if (host.empty()) return;
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos && host.find(':') == colon) {
        const int given = atoi(host.c_str() + colon + 1);
        if (given > 0 && given < 65536) port = given;
        host.erase(colon);
    }
}

void IatWapper::setProbeTarget(const std::string& host, int port) {
    std::lock_guard<std::mutex> lock(probeMutex_);
    probeHost_ = host;
    probePort_ = port;
}

void IatWapper::setStopWait(std::chrono::milliseconds wait) { stopWait_ = wait; }

void IatWapper::setResolver(HostLookup::Resolver resolver) { lookup_.setResolver(resolver); }

void IatWapper::setClosedHook(std::function<void()> hook) {
    mutex_guard<thread_mutex> guard(ojbMutex);
    closedHook_ = std::move(hook);
}

// An empty host turns the probe off, and with it the network error path in getResult.
bool IatWapper::probing() {
    std::lock_guard<std::mutex> lock(probeMutex_);
    return !probeHost_.empty();
}

void IatWapper::warmUp(const std::string& params) {
    {
        std::lock_guard<std::mutex> lock(warmMutex_);
        // Parameters equal to the last warm-up's are ignored, so repeated calls start no second
        // warm-up session.
        if (params == lastWarmParams_) return;
        lastWarmParams_ = params;
        warmParams_ = params;
        warmPending_ = true;
    }
    { std::lock_guard<std::mutex> lock(sleepMutex_); }
    sleepCv_.notify_all();
}

// Runs on the result thread between sessions: takes the pending parameters, then begins a session
// and ends it at once. warming_ stays set meanwhile so that waitForWarmUp knows a warm-up is under
// way.
void IatWapper::runWarmUp() {
    std::string params;
    {
        std::lock_guard<std::mutex> lock(warmMutex_);
        if (!warmPending_) return;
        params.swap(warmParams_);
        warmPending_ = false;
        warming_ = true;
    }
    int errcode = 0;
    const char* id = calls_.sessionBegin(nullptr, params.c_str(), &errcode);
    if (errcode == 0 && id) {
        calls_.sessionEnd(id, nullptr);
        DONGLELOG_INFO("IatWapper::runWarmUp | model ready");
    } else {
        // The session begin of a dictation reports it to the user.
        DONGLELOG_WARN("IatWapper::runWarmUp | DctrSessionBegin errcode:%d", errcode);
    }
    {
        std::lock_guard<std::mutex> lock(warmMutex_);
        warming_ = false;
    }
    warmCv_.notify_all();
}

// Returns when no warm-up is pending or running, on shutdown, or after stopWait_, so that
// sessionBegin normally follows the warm-up session rather than running beside it.
void IatWapper::waitForWarmUp() {
    std::unique_lock<std::mutex> lock(warmMutex_);
    // Bounded: fcitx's main thread waits here.
    if (!warmCv_.wait_for(lock, stopWait_,
                          [this] { return (!warmPending_ && !warming_) || threadStopFlag.load(); })) {
        DONGLELOG_WARN("IatWapper::sessionBegin | model still loading after %lld ms, not waiting longer",
                       static_cast<long long>(stopWait_.count()));
    }
}

int IatWapper::LoginVox() {
    DONGLELOG_FUNC_TRACE("\"IatWapper::LoginVox\"");
    const std::string imeHome = sp::home_dir("~") + "/.cache/tavrin/ime";
    DONGLELOG_INFO("IatWapper::LoginVox | ime_home:%s", imeHome.c_str());
    const std::string params = "appid = b7f04c39, work_dir =" + imeHome;
    const int rc = calls_.login(nullptr, nullptr, params.c_str());
    if (rc == 0) return 0;
    DONGLELOG_ERROR("IatWapper::LoginVox | VspLogin ret:%d", rc);
    return -1;
}

void IatWapper::LogoutVox() {
    DONGLELOG_FUNC_TRACE("\"IatWapper::LogoutVox\"");
    calls_.logout();
}

bool IatWapper::isWorking() { return sessionOpen_.load(); }

// Returns 0 without a new session when one is already open. Each new session raises the generation
// under ojbMutex, drops audio left from the previous session and resets the flags the result
// thread reads. sessionOpen_ is set last, so appendAudio accepts blocks only once all of this is
// done.
int IatWapper::sessionBegin(const char* params) {
    DONGLELOG_FUNC_TRACE("\"IatWapper::sessionBegin\"");
    if (!isWorking()) waitForWarmUp();
    mutex_guard<thread_mutex> guard(ojbMutex);
    if (session_id) return 0;
    // From here on, callbacks of an earlier session are dropped.
    ++generation_;
    int errcode = 0;
    const char* id = calls_.sessionBegin(nullptr, params, &errcode);
    if (errcode != 0 || !id) {
        DONGLELOG_ERROR("IatWapper::sessionBegin | DctrSessionBegin errcode:%d", errcode);
        return -1;
    }
    session_id = id;
    DONGLELOG_INFO("IatWapper::sessionBegin | DctrSessionBegin session_id:%s", session_id);
    {
        mutex_guard<thread_mutex> queueGuard(m_buff_vec_mutex);
        for (ptr_len_block* block : m_buff_vec) delete block;
        m_buff_vec.clear();
    }
    stopGetResultFlag = false;
    sessionFinished = false;
    doGetResultFlag = false;
    iatUsedTime_ = std::chrono::steady_clock::now();
    sessionOpen_ = true;
    return 0;
}

// Only asks the result thread to finish and returns 0 either way. That thread appends the final
// empty block, runs until the session ends and clears sessionOpen_, which this waits for up to
// stopWait_.
int IatWapper::sessionEnd(std::string hints) {
    DONGLELOG_FUNC_TRACE("\"IatWapper::sessionEnd\"");
    if (!isWorking()) return 0;
    stopGetResultFlag = true;
    std::unique_lock<std::mutex> lock(endMutex_);
    // Bounded: fcitx's main thread waits here.
    if (!endCv_.wait_for(lock, stopWait_, [this] { return !sessionOpen_.load() || threadStopFlag.load(); })) {
        DONGLELOG_WARN("IatWapper::sessionEnd | session still finishing after %lld ms, not waiting longer",
                       static_cast<long long>(stopWait_.count()));
    }
    return 0;
}

// Copies the bytes into the queue and raises doGetResultFlag so that the result thread writes them
// and polls. Fails after the session finished, when none is open, and for null or empty data.
int IatWapper::appendAudio(const char* data, int len, bool last) {
    if (sessionFinished || !sessionOpen_ || !data || len <= 0) {
        DONGLELOG_ERROR("IatWapper::appendAudio | sessionFinished");
        return -1;
    }
    ptr_len_block* block = new ptr_len_block(data, len, last);
    {
        mutex_guard<thread_mutex> guard(m_buff_vec_mutex);
        m_buff_vec.push_back(block);
    }
    doGetResultFlag = true;
    return 0;
}

int IatWapper::setAnsCb(IatWapperCB cb, void* user_data) {
    DONGLELOG_FUNC_TRACE("\"IatWapper::setAnsCb\"");
    mutex_guard<thread_mutex> guard(ojbMutex);
    cb_ = cb;
    user_data_ = user_data;
    DONGLELOG_INFO("IatWapper::setAnsCb | cb:%p, user_data:%p", reinterpret_cast<void*>(cb), user_data);
    return 0;
}

// Takes the whole queue in one swap, so appendAudio waits only for the swap. Blocks go to the
// library in order, each freed once written; on the first error the rest are freed unsent and an
// error callback reports the code.
int IatWapper::AudioWrite() {
    std::vector<ptr_len_block*> batch;
    {
        mutex_guard<thread_mutex> guard(m_buff_vec_mutex);
        batch.swap(m_buff_vec);
    }
    const char* sid = nullptr;
    {
        mutex_guard<thread_mutex> guard(ojbMutex);
        sid = session_id;
    }
    int status = VSP_AUDIO_SAMPLE_CONTINUE;
    int rc = 0;
    size_t i = 0;
    for (; i < batch.size(); ++i) {
        ptr_len_block* block = batch[i];
        if (block->last) status = VSP_AUDIO_SAMPLE_FIRST;
        int epStatus = 0;
        int recStatus = 0;
        rc = calls_.audioWrite(sid, block->data, static_cast<unsigned int>(block->len), status, &epStatus,
                               &recStatus);
        if (rc != 0) break;
        delete block;
    }
    if (rc == 0) return 0;
    for (; i < batch.size(); ++i) delete batch[i];
    const std::string text = errcodeJson(rc);
    DONGLELOG_ERROR("IatWapper::AudioWrite | DctrAudioWrite error:%s", text.c_str());
    doIatWapperCB("error", text.c_str(), true, servedGeneration_);
    return rc;
}

int IatWapper::getResult(int& rec_stat) {
    mutex_guard<thread_mutex> guard(ojbMutex);
    // With probing on and the last probe failed, the session is ended with errcode -2 instead of
    // polling the library.
    if (!isNetOk_ && probing()) {
        sessionFinished = true;
        const std::string text = errcodeJson(-2);
        DONGLELOG_ERROR("IatWapper::getResult | 网络错误：%s", text.c_str());
        doIatWapperCB("error", text.c_str(), true, servedGeneration_);
        return 0;
    }
    int errcode = 0;
    rec_stat = 0;
    const char* text = calls_.getResult(session_id, &rec_stat, 0, &errcode);
    if (errcode != 0) {
        sessionFinished = true;
        const std::string err = errcodeJson(errcode);
        DONGLELOG_ERROR("IatWapper::getResult | DctrGetResult error:%s", err.c_str());
        doIatWapperCB("error", err.c_str(), true, servedGeneration_);
    }
    // A final status ends the session even when text came with it, so that text goes out with
    // finish set.
    if (endsSession(rec_stat)) sessionFinished = true;
    if (text) {
        doIatWapperCB("result", text, sessionFinished, servedGeneration_);
    } else if (sessionFinished) {
        doIatWapperCB("result", "", true, servedGeneration_);
    }
    return errcode;
}

// Alternates between serving an open session and running a pending warm-up, idling up to 100 ms
// between rounds.
void IatWapper::getResultSvc() {
    DONGLELOG_FUNC_TRACE("\"IatWapper::getResultSvc\"");
    while (!threadStopFlag) {
        bool open = false;
        uint64_t generation = 0;
        {
            mutex_guard<thread_mutex> guard(ojbMutex);
            open = session_id != nullptr;
            generation = generation_;
        }
        if (open) {
            runSession(generation);
        } else {
            runWarmUp();
        }
        idle(100);
    }
}

void IatWapper::runSession(uint64_t generation) {
    servedGeneration_ = generation;
    int rec_stat = 0;
    // Every 50 ms, once sessionEnd has asked for it, the final empty block is queued each round.
    // Whenever audio is waiting, it is written and a result is polled, and an error from either
    // leaves the loop.
    while (!threadStopFlag && !sessionFinished) {
        if (stopGetResultFlag) appendAudio(emptyAudio_.data(), emptyAudioLen_, true);
        if (doGetResultFlag) {
            if (AudioWrite() != 0) break;
            if (getResult(rec_stat) != 0) break;
        }
        pause(50);
    }
    // The session is closed under ojbMutex, so sessionBegin cannot start a new one half-way.
    // sessionOpen_ is cleared under endMutex_, so the waiting sessionEnd cannot miss the notify.
    // The hook and the final callback run after the lock is released because doIatWapperCB takes
    // ojbMutex itself.
    std::function<void()> hook;
    {
        mutex_guard<thread_mutex> guard(ojbMutex);
        DONGLELOG_INFO("IatWapper::getResultSvc | DctrSessionEnd session_id:%s", session_id);
        calls_.sessionEnd(session_id, nullptr);
        session_id = nullptr;
        sessionFinished = true;
        {
            std::lock_guard<std::mutex> lock(endMutex_);
            sessionOpen_ = false;
        }
        endCv_.notify_all();
        hook = closedHook_;
    }
    if (hook) hook();
    // Always sends a closing empty result, tagged with the session's own generation so it is
    // dropped if a new session has already begun.
    doIatWapperCB("result", "", true, generation);
}

// Probes only within 30 s of the last session begin and only while a host is set, with a 4 s
// timeout, then sleeps a second. A result is not stored when shutdown began during the probe.
void IatWapper::socketCheckSvc() {
    while (!threadStopFlag) {
        bool recent = false;
        {
            mutex_guard<thread_mutex> guard(ojbMutex);
            recent = std::chrono::steady_clock::now() - iatUsedTime_ < std::chrono::seconds(30);
        }
        std::string host;
        int port = 80;
        {
            std::lock_guard<std::mutex> lock(probeMutex_);
            host = probeHost_;
            port = probePort_;
        }
        if (recent && !host.empty()) {
            const bool ok = is_pingok(host, port, 4, lookup_) == 0;
            if (threadStopFlag) break;
            mutex_guard<thread_mutex> guard(ojbMutex);
            isNetOk_ = ok;
        }
        pause(1000);
    }
}

// The callback runs under ojbMutex and only when the generation still matches the current one, so
// a result of an ended session that arrives after a new sessionBegin is dropped.
void IatWapper::doIatWapperCB(const char* type, const char* ans, bool finish, uint64_t generation) {
    DONGLELOG_FUNC_TRACE("\"IatWapper::doIatWapperCB\"");
    DONGLELOG_INFO("IatWapper::doIatWapperCB | type:%s, ans:%s, finish:%d,", type ? type : "NULL",
                   ans ? ans : "NULL", finish ? 1 : 0);
    mutex_guard<thread_mutex> guard(ojbMutex);
    if (generation != generation_) {
        DONGLELOG_INFO("IatWapper::doIatWapperCB | dropped: its session ended before the current one began");
        return;
    }
    if (cb_) cb_(type, ans, finish, user_data_);
}

// Parses one JSON result: isLast comes from a boolean "ls", and the kind from "pgs" ("rpl"
// replaces, any other value appends, no key means none). The text is the first candidate "w" of
// each "ws" slot's "cw" list, appended to ans without clearing it, so ws
// [{cw:[{w:"he"}]},{cw:[{w:"llo"}]}] adds "hello". Malformed slots are skipped.
int IatWapper::paserIatResultPgs(const char* pgs, std::string& ans, IatResultType& resultType, bool& isLast) {
    if (!pgs) return -1;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    const size_t size = strlen(pgs);
    if (!reader->parse(pgs, pgs + size, &root, &errors) || !root.isObject()) {
        DONGLELOG_ERROR("IatWapper::paserIatResultPgs | not a JSON object: %s", errors.c_str());
        return -1;
    }
    const Json::Value& ls = root["ls"];
    isLast = ls.isBool() && ls.asBool();
    if (!root.isMember("pgs")) {
        resultType = eIatResultType_NoPgs;
    } else {
        const Json::Value& kind = root["pgs"];
        resultType =
            kind.isString() && kind.asString() == "rpl" ? eIatResultType_PgsRpl : eIatResultType_PgsApd;
    }
    const Json::Value& ws = root["ws"];
    if (ws.isArray()) {
        for (Json::ArrayIndex i = 0; i < ws.size(); ++i) {
            const Json::Value& slot = ws[i];
            const Json::Value* cw = slot.isObject() ? &slot["cw"] : nullptr;
            if (!cw || !cw->isArray()) {
                DONGLELOG_WARN(
                    "IatWapper::paserIatResultPgs | word slot %u without a candidate list, skipped", i);
                continue;
            }
            if (cw->empty()) continue;
            const Json::Value& first = (*cw)[0];
            const Json::Value* w = first.isObject() ? &first["w"] : nullptr;
            if (!w || !w->isString()) {
                DONGLELOG_WARN("IatWapper::paserIatResultPgs | word slot %u without a word text, skipped", i);
                continue;
            }
            ans += w->asString();
        }
    } else if (!ws.isNull()) {
        DONGLELOG_WARN("IatWapper::paserIatResultPgs | \"ws\" is not a list, no words taken");
    }
    DONGLELOG_INFO("IatWapper::paserIatResultPgs | ans:%s, resultType:%d, isLast:%d", ans.c_str(),
                   static_cast<int>(resultType), isLast ? 1 : 0);
    return 0;
}

int is_pingok(const std::string& host, int port, int timeout_sec) {
    HostLookup lookup;
    return is_pingok(host, port, timeout_sec, lookup);
}

int is_pingok(const std::string& host, int port, int timeout_sec, HostLookup& lookup) {
    struct sockaddr_in addr;
    if (lookup.resolve(host, &addr) != 0) return -1;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    char ip[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &addr.sin_addr, ip, sizeof(ip));

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        DONGLELOG_ERROR("is_pingok | server ip=%s catch except", ip);
        return -1;
    }
    struct timeval tv;
    tv.tv_sec = timeout_sec;
    tv.tv_usec = 0;
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
    const int rc = connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr));
    const int err = errno;
    close(fd);
    if (rc == 0) return 0;
    if (err == EINPROGRESS) {
        DONGLELOG_ERROR("is_pingok | server ip=%s timeout", ip);
        return -1;
    }
    DONGLELOG_DEBUG("is_pingok | server ip=%s OK", ip);
    return 0;
}
