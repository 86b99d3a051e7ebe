// One speech session at a time over the speech library: log-in, session begin,
// a queue of audio blocks written by the result thread, polling of partial and
// final results, session end, and a network-check thread whose reachability
// probe gates the polling when a probe host is configured. Both threads belong
// to the object: its destructor stops and joins them, never waiting on a name
// look-up (which runs on a detached thread of its own).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host_lookup.h"
#include "thread_mutex.h"

// type "result" or "error"; ans: the library's result text (possibly empty) or
// an error text; finish: the session has ended.
typedef void (*IatWapperCB)(const char* type, const char* ans, bool finish, void* user_data);

// The speech library's entry points; the library itself unless a test swaps them.
struct VoxCalls {
    int (*login)(const char* usr, const char* pwd, const char* params);
    int (*logout)();
    const char* (*sessionBegin)(const char* grammarList, const char* params, int* errorCode);
    int (*audioWrite)(const char* sessionID, const void* waveData, unsigned int waveLen, int audioStatus,
                      int* epStatus, int* recogStatus);
    const char* (*getResult)(const char* sessionID, int* rsltStatus, int waitTime, int* errorCode);
    int (*sessionEnd)(const char* sessionID, const char* hints);

    static VoxCalls library();
};

class IatWapper {
public:
    enum IatResultType { eIatResultType_NoPgs = 0, eIatResultType_PgsRpl = 1, eIatResultType_PgsApd = 2 };

    struct ptr_len_block {
        ptr_len_block(const char* bytes, int length, bool isLast);
        ~ptr_len_block();
        ptr_len_block(const ptr_len_block&) = delete;
        ptr_len_block& operator=(const ptr_len_block&) = delete;
        char* data;
        int len;
        bool last;
    };

    IatWapper();
    explicit IatWapper(const VoxCalls& calls);
    ~IatWapper();

    // 0 when the speech library accepted the login, -1 otherwise.
    int LoginVox();
    void LogoutVox();
    // A session is open (never waits for the result thread).
    bool isWorking();
    // 0: a session is open (also when one already was); -1: refused. A
    // warm-up still loading the model waits to be done first.
    int sessionBegin(const char* params);
    // Has the result thread, while no session is open, begin and end a session
    // with these parameters: the library keeps the model it loaded for the next
    // session of the language, so a later sessionBegin on fcitx's main thread
    // costs no model load. The parameters of the last warm-up are not repeated.
    void warmUp(const std::string& params);
    // Asks the result thread to finish the session (it feeds silence marked as
    // the last block) and waits until it has, at most the stop bound. Always 0.
    int sessionEnd(std::string hints = std::string());
    // -1 when no session takes audio; otherwise a copy of the block is queued.
    int appendAudio(const char* data, int len, bool last);
    int setAnsCb(IatWapperCB cb, void* user_data);

    // 0, or -1 when `pgs` is not a JSON object (outputs then unchanged).
    static int paserIatResultPgs(const char* pgs, std::string& ans, IatResultType& resultType, bool& isLast);

    // The reachability probe's target (the host may carry ":port"); an empty
    // host: no probe, results are polled regardless.
    void setProbeTarget(const std::string& host, int port);
    // How long sessionEnd waits for the result thread (and sessionBegin for a warm-up).
    void setStopWait(std::chrono::milliseconds wait);
    // The probe target from KESTIME_PROBE_HOST ("host" or "host:port"), else the
    // built-in host, which is empty unless the build names one.
    static void probeTargetFromEnvironment(std::string& host, int& port);
    // For tests: the probe's name resolver (run on the look-up thread).
    void setResolver(HostLookup::Resolver resolver);
    // For tests: runs on the result thread after a session is closed and before
    // its final callback, where a new session may begin.
    void setClosedHook(std::function<void()> hook);

private:
    int AudioWrite();
    int getResult(int& rec_stat);
    void getResultSvc();
    // Feeds and polls the open session until it finishes; then closes it.
    void runSession(uint64_t generation);
    void socketCheckSvc();
    // Calls the callback unless a newer session was begun since session
    // `generation` (a late callback of an ended session would act on the new one).
    void doIatWapperCB(const char* type, const char* ans, bool finish, uint64_t generation);
    // Sleeps up to `ms`, waking early when the threads are told to stop.
    void pause(int ms);
    // The same, waking early as well for a warm-up (the result thread while idle).
    void idle(int ms);
    void runWarmUp();
    void waitForWarmUp();
    bool probing();
    void startThreads();

    VoxCalls calls_;
    std::vector<ptr_len_block*> m_buff_vec;
    thread_mutex m_buff_vec_mutex;
    const char* session_id = nullptr;
    // Advanced at every session begin; the session the result thread serves, under ojbMutex.
    uint64_t generation_ = 0;
    uint64_t servedGeneration_ = 0;
    std::thread getResultThread;
    std::thread sockekCheckThread;
    std::atomic<bool> stopGetResultFlag{true};
    std::atomic<bool> doGetResultFlag{false};
    std::atomic<bool> threadStopFlag{false};
    std::atomic<bool> sessionFinished{false};
    // session_id is set; read without the lock so audio and the main thread never wait.
    std::atomic<bool> sessionOpen_{false};
    IatWapperCB cb_ = nullptr;
    void* user_data_ = nullptr;
    thread_mutex ojbMutex;
    std::string emptyAudio_;
    int emptyAudioLen_ = 64000;
    std::chrono::steady_clock::time_point iatUsedTime_;
    bool isNetOk_ = true;

    std::mutex sleepMutex_;
    std::condition_variable sleepCv_;
    std::mutex endMutex_;
    std::condition_variable endCv_;
    std::mutex probeMutex_;
    std::string probeHost_;
    int probePort_ = 80;
    HostLookup lookup_;
    std::chrono::milliseconds stopWait_{5000};
    std::function<void()> closedHook_;

    std::mutex warmMutex_;
    std::condition_variable warmCv_;
    std::string warmParams_;      // waiting to be warmed
    std::string lastWarmParams_;  // the last asked for
    std::atomic<bool> warmPending_{false};
    bool warming_ = false;
};

// 0 when host:port is reachable (connected, or refused: the host answered),
// -1 on a time-out or a failed name look-up.
int is_pingok(const std::string& host, int port, int timeout_sec);
// The same with the look-up through `lookup`, whose wait can be abandoned.
int is_pingok(const std::string& host, int port, int timeout_sec, HostLookup& lookup);

extern IatWapper* iatWapper;
