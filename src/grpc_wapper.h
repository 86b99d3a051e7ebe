// The module's receiver of panel messages and its voice towards the outside
// candidate panel. Panel messages arrive on the IPC server's dispatch threads;
// everything that must touch fcitx is handed to fcitx's main thread through
// MainThreadQueue.
#pragma once

#include <atomic>
#include <string>

#include "imegrpcservermgri.h"
#include "selection_notifier.h"
#include "thread_mutex.h"

struct _FcitxRime;
class Engine;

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
    Engine* orrEngine() const { return pOrrEngine_.load(std::memory_order_acquire); }

    thread_mutex gkestimeMutex_;
    thread_mutex hwrProcessMutex_;
    thread_mutex hwrAssociationMutex_;
    thread_mutex thesaurusMutex_;
    _FcitxRime* gkestime_ = nullptr;
    std::atomic<bool> hwrReady_{false};
    std::atomic<Engine*> pOrrEngine_{nullptr};
    bool isStart_ = false;

private:
    void onNotifySymbol(ImeParamsBody& msg);
    // Runs on fcitx's main thread.
    void commitOnMainThread(const std::string& text);

    SelectionNotifier notifier_;
};
