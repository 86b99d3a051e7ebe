// One speech session at a time over the speech library: log-in, session begin,
// a queue of audio blocks written by the result thread, polling of partial and
// final results, session end, and a network-check thread whose reachability
// probe gates the polling. Both threads belong to the object: its destructor
// stops and joins them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    // 0: a session is open (also when one already was); -1: refused.
    int sessionBegin(const char* params);
    // Asks the result thread to finish the session (it feeds silence marked as
    // the last block) and waits until it has, at most the stop bound. Always 0.
    int sessionEnd(std::string hints = std::string());
    // -1 when no session takes audio; otherwise a copy of the block is queued.
    int appendAudio(const char* data, int len, bool last);
    int setAnsCb(IatWapperCB cb, void* user_data);

    // 0, or -1 when `pgs` is not a JSON object (outputs then unchanged).
    static int paserIatResultPgs(const char* pgs, std::string& ans, IatResultType& resultType, bool& isLast);

    // The reachability probe's target (the host may carry ":port").
    void setProbeTarget(const std::string& host, int port);
    // How long sessionEnd waits for the result thread.
    void setStopWait(std::chrono::milliseconds wait);
    // The probe target from KESTIME_PROBE_HOST ("host" or "host:port"), else the built-in host.
    static void probeTargetFromEnvironment(std::string& host, int& port);

private:
    int AudioWrite();
    int getResult(int& rec_stat);
    void getResultSvc();
    void socketCheckSvc();
    void doIatWapperCB(const char* type, const char* ans, bool finish);
    // Sleeps up to `ms`, waking early when the threads are told to stop.
    void pause(int ms);
    void startThreads();

    VoxCalls calls_;
    std::vector<ptr_len_block*> m_buff_vec;
    thread_mutex m_buff_vec_mutex;
    const char* session_id = nullptr;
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
    std::chrono::milliseconds stopWait_{5000};
};

// 0 when host:port is reachable (connected, or refused: the host answered),
// -1 on a time-out or a failed name look-up.
int is_pingok(const std::string& host, int port, int timeout_sec);

extern IatWapper* iatWapper;
