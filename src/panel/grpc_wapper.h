// The module's receiver of panel messages and its voice towards the outside
// candidate panel. Panel messages arrive on the IPC server's dispatch threads;
// everything that must touch fcitx is handed to fcitx's main thread through
// MainThreadQueue.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "imegrpcservermgri.h"
#include "selection_notifier.h"
#include "thread_mutex.h"

struct _FcitxRime;
class Engine;
class HwrEngine;
struct Glyr_POINT_T;
struct Glyr_RECT;

class GrpcWapper : public GrpcServer::GrpcServerNotify {
public:
    GrpcWapper();
    ~GrpcWapper();

    // Starts the panel IPC server with this object as its callback and
    // "kestime" as the server's own name.
    void StartServer();
    // Records whether this input method is current (null: another one is) and
    // sends the selection notice without waiting for it.
    void setGlobalIme(_FcitxRime* kestime);
    // Sends the selection notice again for the record held now, leaving it as it is.
    void resendSelection();
    // From now on the dictionary and association commands have an engine.
    void setOrrEngineInst(Engine* e);
    // Commits into fcitx's current input context on fcitx's main thread, while
    // this input method is the current one.
    void commitStr(std::string text);
    // Ends the notifier thread (module destroy); a later notice restarts it.
    void stopNotifier();

    void onNotify(ImeParamsBody& msg) override;
    void onResponse(ImeParamsBody& msg) override;

    _FcitxRime* currentIme();
    // Forgets `kestime` if it is the current record (it is about to be freed),
    // without a selection notice; work still queued for it then finds none.
    void forgetIme(_FcitxRime* kestime);
    Engine* orrEngine() const { return pOrrEngine_.load(std::memory_order_acquire); }
    bool hwrReady() const { return hwrReady_.load(std::memory_order_acquire); }
    // An online recognition session is open.
    bool isStart() const { return isStart_; }
    HwrEngine* hwrEngine() const { return hwrEngine_; }

    // Makes the handwriting recognizer ready; 0, or the failing step's code.
    int InitHwrEngine();
    // Handwriting recognition (grpc_wapper_hwr.cpp). Releases the recognizer
    // and frees its buffers (at process exit, from the destructor).
    void releaseHwrEngine();
    // Closes an open online session; the stop code (0 when none was open).
    int resetHwr();
    // One recognition in a session of its own.
    int offlineHwrMode(int manner, Glyr_RECT* rect, Glyr_POINT_T* points, int count,
                       std::vector<std::string>& results);
    // With a band a new session (line) starts; without one the open session goes on.
    int onlineHwrMode(int manner, Glyr_RECT* rect, Glyr_POINT_T* points, int count,
                      std::vector<std::string>& results);

private:
    // The handwriting tests drive onNotifyHwr as the router does.
    friend class GrpcWapperHwrTest;
    void onNotifySymbol(ImeParamsBody& msg);
    // "process", "commit", "fakekey" and "wordAssociation" of the handwriting panel.
    void onNotifyHwr(ImeParamsBody& msg);
    void hwrProcess(const ImeParamsBody& msg, const ImeGrpcParam& params);
    void hwrCommit(const ImeParamsBody& msg);
    void hwrFakeKey(const ImeParamsBody& msg);
    void hwrWordAssociation(const ImeParamsBody& msg, const ImeGrpcParam& params);
    int restartHwr(const char* caller, int manner);
    // "addRes" and "delRes" of the cloud-dictionary dialog.
    void onNotifyThesaurus(ImeParamsBody& msg);
    // Runs on fcitx's main thread.
    void commitOnMainThread(const std::string& text);

    thread_mutex gkestimeMutex_;
    thread_mutex hwrProcessMutex_;
    thread_mutex hwrAssociationMutex_;
    thread_mutex thesaurusMutex_;
    _FcitxRime* gkestime_ = nullptr;
    std::atomic<bool> hwrReady_{false};
    std::atomic<Engine*> pOrrEngine_{nullptr};
    bool isStart_ = false;
    // The handwriting recognizer; created and released by its own code.
    HwrEngine* hwrEngine_ = nullptr;
    SelectionNotifier notifier_;
};
