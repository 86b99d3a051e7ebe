/*
 * Shares one manager client name among several listeners. On the first attach, start initializes
 * the manager, registers the name and installs the forwarder as the manager's notifier. Incoming
 * onNotify and onResponse calls go to each attached listener under m_mutex, so detach never
 * returns while a delivery is under way.
 */
#include "ipcreplyforwarder.h"

#include <algorithm>
#include <utility>

namespace GrpcClient {

IpcReplyForwarder::IpcReplyForwarder(ImeGrpcClientMgrI* ipc, std::string clientName)
    : m_ipc(ipc), m_clientName(std::move(clientName)) {}

void IpcReplyForwarder::start() {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // m_started is set under the lock but the manager calls run after it is released; any
        // later start returns at once.
        if (m_started) return;
        m_started = true;
    }
    m_ipc->GlobalInitalizeGrpc();
    m_ipc->NewGrpcClient(m_clientName);
    m_ipc->setNotify(this);
}

void IpcReplyForwarder::attach(GrpcClientNotify* listener) {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) {
            m_listeners.push_back(listener);
        }
    }
    start();
}

void IpcReplyForwarder::detach(GrpcClientNotify* listener) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void IpcReplyForwarder::onNotify(ImeParamsBody& body) {
    std::lock_guard<std::mutex> guard(m_mutex);
    // m_mutex is held during delivery, so a listener must not attach or detach from inside this
    // callback.
    for (auto* listener : m_listeners) listener->onNotify(body);
}

void IpcReplyForwarder::onResponse(ImeParamsBody& body) {
    std::lock_guard<std::mutex> guard(m_mutex);
    for (auto* listener : m_listeners) listener->onResponse(body);
}

}  // namespace GrpcClient
