/*
 * Carries panel messages both ways for the module: StartServer makes this object the IPC server's
 * callback, dispatch threads then enter through onNotify and onResponse, and setGlobalIme records
 * which _FcitxRime is current under gkestimeMutex_. A symbol-pad "commit" goes through
 * onNotifySymbol to commitStr, which checks the current record under the lock and posts
 * commitOnMainThread to MainThreadQueue. The posted task takes the lock again and checks the
 * record again, because the current input method may have changed while the task waited. Selection
 * notices go out through the SelectionNotifier, whose sending function is sendToPanel.
 */
#include "grpc_wapper.h"

#include "dongle_log.h"
#include "fcitx_kestime.h"
#include "main_thread_queue.h"

namespace {
// The notifier's sending function: the body goes to the IPC server's asynchronous send, and that
// call's result is returned.
int sendToPanel(ImeParamsBody& body) { return GrpcServer::GetImeGrpcServerMgrI()->AsyncSendData(body); }
}  // namespace

GrpcWapper::GrpcWapper() : notifier_(sendToPanel) {}

GrpcWapper::~GrpcWapper() { notifier_.stop(); }

void GrpcWapper::StartServer() {
    GrpcServer::ImeGrpcServerMgrI* server = GrpcServer::GetImeGrpcServerMgrI();
    server->setNotify(this);
    // A failed initialisation is only logged; the server flag is still set afterwards.
    const int rc = server->initalize();
    if (rc != 0) DONGLELOG_ERROR("GrpcWapper::StartServer | initalize ret:%d", rc);
    server->setServerFlag("kestime");
}

void GrpcWapper::setGlobalIme(_FcitxRime* kestime) {
    {
        mutex_guard<thread_mutex> guard(gkestimeMutex_);
        DONGLELOG_INFO("GrpcWapper::setGlobalIme | kestime:%p", static_cast<void*>(kestime));
        gkestime_ = kestime;
    }
    // The notice is given after the guard's scope ends, so the notifier is never called while
    // gkestimeMutex_ is held; it only learns whether a record is set.
    notifier_.notify(kestime != nullptr);
}

void GrpcWapper::setOrrEngineInst(Engine* e) { pOrrEngine_.store(e, std::memory_order_release); }

void GrpcWapper::stopNotifier() { notifier_.stop(); }

_FcitxRime* GrpcWapper::currentIme() {
    mutex_guard<thread_mutex> guard(gkestimeMutex_);
    return gkestime_;
}

void GrpcWapper::commitStr(std::string text) {
    mutex_guard<thread_mutex> guard(gkestimeMutex_);
    if (!gkestime_) {
        DONGLELOG_WARN("GrpcWapper::commitStr | gkestime_ is NULL ans :%s not commit!!!", loggableText(text).c_str());
        return;
    }
    // The task captures this and its own copy of the text. The check here only filters early:
    // commitOnMainThread repeats it on the main thread.
    MainThreadQueue::instance().post([this, text] { commitOnMainThread(text); });
}

void GrpcWapper::commitOnMainThread(const std::string& text) {
    mutex_guard<thread_mutex> guard(gkestimeMutex_);
    // The input method may have been switched away while the task waited.
    if (!gkestime_) {
        DONGLELOG_WARN("GrpcWapper::commitStr | gkestime_ is NULL ans :%s not commit!!!", loggableText(text).c_str());
        return;
    }
    FcitxInstance* owner = gkestime_->owner;
    // When no input context has focus, the text is logged by size or content and dropped.
    FcitxInputContext* ic = FcitxInstanceGetCurrentIC(owner);
    if (!ic) {
        DONGLELOG_WARN("GrpcWapper::commitStr | no input context, %s not committed", loggableText(text).c_str());
        return;
    }
    FcitxInstanceCommitString(owner, ic, text.c_str());
    DONGLELOG_INFO("GrpcWapper::commitStr | ic:%p, CommitString :%s", static_cast<void*>(ic),
                   loggableText(text).c_str());
}

void GrpcWapper::onNotify(ImeParamsBody& msg) {
    DONGLELOG_INFO("GrpcWapper::onNotify | clientname:%s, cmd:%s", msg.clientname.c_str(), msg.command.c_str());
    if (msg.clientname == "symbolpad") {
        onNotifySymbol(msg);
    }
    // Handwriting ("SpecificHwr") and dictionary ("SpecificThesaurus") commands
    // are served by their own handlers; every other client is ignored.
}

void GrpcWapper::onResponse(ImeParamsBody& msg) {
    DONGLELOG_INFO("GrpcWapper::onResponse | parmas.clientname:%s, parmas.command:%s", msg.clientname.c_str(),
                   msg.command.c_str());
    // A Qimpanel "imeSelect" reply sends the present selection notice again, with whatever record
    // is current at that moment.
    if (msg.clientname == "Qimpanel" && msg.command == "imeSelect") setGlobalIme(currentIme());
}

void GrpcWapper::onNotifySymbol(ImeParamsBody& msg) {
    // Only "commit" is handled; other symbol-pad commands are ignored without a reply.
    if (msg.command != "commit") return;
    auto it = msg.params.find("str");
    if (it == msg.params.end()) {
        DONGLELOG_ERROR("GrpcWapper::onNotify | clientname:%s, cmd:%s without str", msg.clientname.c_str(),
                        msg.command.c_str());
        return;
    }
    DONGLELOG_INFO("GrpcWapper::onNotify | clientname:%s, cmd:%s str:%s", msg.clientname.c_str(),
                   msg.command.c_str(), loggableText(it->second).c_str());
    commitStr(it->second);
}
