/*
 * Fans the client library's notifications and responses out to the dialogs attached at the time.
 * One mutex is held across the list and each forwarded call, so detach waits for a call in
 * progress. Only the first attach starts the library.
 */
#include "thesaurusforwarder.h"

#include <algorithm>

#include "imeipccommands.h"

ThesaurusForwarder* ThesaurusForwarder::process() {
    static ThesaurusForwarder* forwarder = new ThesaurusForwarder(GrpcClient::GetImeGrpcClientMgrI());
    return forwarder;
}

ThesaurusForwarder::ThesaurusForwarder(GrpcClient::ImeGrpcClientMgrI* ipc) : m_ipc(ipc) {}

void ThesaurusForwarder::attach(GrpcClient::GrpcClientNotify* listener) {
    bool start = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        start = !m_started;
        m_started = true;
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            m_listeners.push_back(listener);
    }
    // Started outside the lock, so a callback into onNotify or onResponse during start-up cannot
    // block on the mutex this thread holds.
    if (start) {
        m_ipc->GlobalInitalizeGrpc();
        m_ipc->NewGrpcClient(imeipc::kClientThesaurus);
        m_ipc->setNotify(this);
    }
}

void ThesaurusForwarder::detach(GrpcClient::GrpcClientNotify* listener) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void ThesaurusForwarder::onNotify(ImeParamsBody& body) {
    std::lock_guard<std::mutex> guard(m_mutex);
    for (auto* listener : m_listeners) listener->onNotify(body);
}

void ThesaurusForwarder::onResponse(ImeParamsBody& body) {
    std::lock_guard<std::mutex> guard(m_mutex);
    for (auto* listener : m_listeners) listener->onResponse(body);
}
