/*
 * Receives panel messages on the IPC server's dispatch threads and routes them by client name to
 * the symbol pad, handwriting and thesaurus handlers. It also keeps the record of the current
 * input method in gkestime_ under gkestimeMutex_. A commit checks that record twice: once when it
 * is posted, and again on fcitx's main thread through MainThreadQueue, because a switch-away or
 * forgetIme may clear it in between. Selection notices and thesaurus replies both leave through
 * sendToPanel; notices go through notifier_, which is built with that function.
 */
#include "grpc_wapper.h"

#include "dongle_log.h"
#include "fcitx_kestime.h"
#include "imeipccommands.h"
#include "main_thread_queue.h"
#include "thesaurus_commands.h"

namespace {
// Both paths send through the IPC server's asynchronous send, and its return code is passed back
// unchanged.
int sendToPanel(ImeParamsBody& body) { return GrpcServer::GetImeGrpcServerMgrI()->AsyncSendData(body); }
}  // namespace

GrpcWapper::GrpcWapper() : notifier_(sendToPanel) {}

GrpcWapper::~GrpcWapper() {
    // The notifier thread is stopped before the handwriting recognizer is released and the members
    // are destroyed.
    notifier_.stop();
    releaseHwrEngine();
}

void GrpcWapper::StartServer() {
    GrpcServer::ImeGrpcServerMgrI* server = GrpcServer::GetImeGrpcServerMgrI();
    // The callback is registered before initalize, so it is already in place when the server
    // starts.
    server->setNotify(this);
    const int rc = server->initalize();
    // A failed initalize is only logged; the server flag is still set.
    if (rc != 0) DONGLELOG_ERROR("GrpcWapper::StartServer | initalize ret:%d", rc);
    server->setServerFlag("kestime");
}

void GrpcWapper::setGlobalIme(_FcitxRime* kestime) {
    {
        mutex_guard<thread_mutex> guard(gkestimeMutex_);
        DONGLELOG_INFO("GrpcWapper::setGlobalIme | kestime:%p", static_cast<void*>(kestime));
        gkestime_ = kestime;
    }
    // The notice goes out after the lock is dropped, so sending never holds gkestimeMutex_. Only
    // whether the record is non-null is sent.
    notifier_.notify(kestime != nullptr);
}

void GrpcWapper::setOrrEngineInst(Engine* e) { pOrrEngine_.store(e, std::memory_order_release); }

void GrpcWapper::stopNotifier() { notifier_.stop(); }

_FcitxRime* GrpcWapper::currentIme() {
    mutex_guard<thread_mutex> guard(gkestimeMutex_);
    return gkestime_;
}

void GrpcWapper::forgetIme(_FcitxRime* kestime) {
    mutex_guard<thread_mutex> guard(gkestimeMutex_);
    // The record is cleared only when it matches, so destroying an older instance leaves a newer
    // record in place.
    if (gkestime_ == kestime) gkestime_ = nullptr;
}

void GrpcWapper::commitStr(std::string text) {
    mutex_guard<thread_mutex> guard(gkestimeMutex_);
    if (!gkestime_) {
        DONGLELOG_WARN("GrpcWapper::commitStr | gkestime_ is NULL ans :%s not commit!!!",
                       loggableText(text).c_str());
        return;
    }
    // The task copies the text and keeps this. The check above only avoids a useless post; the
    // task checks again when it runs.
    MainThreadQueue::instance().post([this, text] { commitOnMainThread(text); });
}

void GrpcWapper::commitOnMainThread(const std::string& text) {
    mutex_guard<thread_mutex> guard(gkestimeMutex_);
    // The input method may have been switched away while the task waited.
    if (!gkestime_) {
        DONGLELOG_WARN("GrpcWapper::commitStr | gkestime_ is NULL ans :%s not commit!!!",
                       loggableText(text).c_str());
        return;
    }
    FcitxInstance* owner = gkestime_->owner;
    // The commit goes to whichever input context is current when the task runs, which may not be
    // the one current when the panel sent it.
    FcitxInputContext* ic = FcitxInstanceGetCurrentIC(owner);
    if (!ic) {
        DONGLELOG_WARN("GrpcWapper::commitStr | no input context, %s not committed",
                       loggableText(text).c_str());
        return;
    }
    FcitxInstanceCommitString(owner, ic, text.c_str());
    DONGLELOG_INFO("GrpcWapper::commitStr | ic:%p, CommitString :%s", static_cast<void*>(ic),
                   loggableText(text).c_str());
}

void GrpcWapper::onNotify(ImeParamsBody& msg) {
    // The dispatch thread has no handler: nothing may escape from here.
    try {
        DONGLELOG_INFO("GrpcWapper::onNotify | clientname:%s, cmd:%s", msg.clientname.c_str(),
                       msg.command.c_str());
        if (msg.clientname == imeipc::kClientSymbolPad) {
            onNotifySymbol(msg);
        } else if (msg.clientname == imeipc::kClientHwr) {
            // Tried again before each message until it succeeds.
            if (!hwrReady_.load(std::memory_order_acquire)) InitHwrEngine();
            onNotifyHwr(msg);
        } else if (msg.clientname == imeipc::kClientThesaurus) {
            onNotifyThesaurus(msg);
        }
    } catch (const std::exception& e) {
        DONGLELOG_ERROR("GrpcWapper::onNotify | clientname:%s, cmd:%s failed: %s", msg.clientname.c_str(),
                        msg.command.c_str(), e.what());
    } catch (...) {
        DONGLELOG_ERROR("GrpcWapper::onNotify | clientname:%s, cmd:%s failed", msg.clientname.c_str(),
                        msg.command.c_str());
    }
}

void GrpcWapper::onNotifyThesaurus(ImeParamsBody& msg) {
    DONGLELOG_INFO("GrpcWapper::onNotifyThesaurus | cmd: %s, data: %s", msg.command.c_str(),
                   msg.data.c_str());
    Engine* engine = orrEngine();
    if (!engine) {
        DONGLELOG_ERROR("GrpcWapper::onNotifyThesaurus | pOrrEngine_ is nullptr.");
        return;
    }
    // The reply starts with code 0 and empty data and is filled in by run. When run returns false,
    // no reply is sent.
    ImeParamsBody reply = ThesaurusCommands::makeReply(msg, 0, std::string());
    {
        // Held across the download too, so that loads and unloads never interleave.
        mutex_guard<thread_mutex> guard(thesaurusMutex_);
        if (!ThesaurusCommands(engine).run(msg, reply)) return;
    }
    // The reply is sent after thesaurusMutex_ is released.
    sendToPanel(reply);
}

void GrpcWapper::onResponse(ImeParamsBody& msg) {
    DONGLELOG_INFO("GrpcWapper::onResponse | parmas.clientname:%s, parmas.command:%s", msg.clientname.c_str(),
                   msg.command.c_str());
    // Only the panel's response to "imeSelect" triggers a resend; every other response is just
    // logged.
    if (msg.clientname == "Qimpanel" && msg.command == "imeSelect") resendSelection();
}

void GrpcWapper::resendSelection() {
    bool selected = false;
    {
        // Read only: writing back what was read could restore a record that a
        // switch-away or destroy cleared in between.
        mutex_guard<thread_mutex> guard(gkestimeMutex_);
        DONGLELOG_INFO("GrpcWapper::setGlobalIme | kestime:%p", static_cast<void*>(gkestime_));
        selected = gkestime_ != nullptr;
    }
    notifier_.notify(selected);
}

void GrpcWapper::onNotifySymbol(ImeParamsBody& msg) {
    // Every symbol-pad command except "commit" is ignored without a log line.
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
