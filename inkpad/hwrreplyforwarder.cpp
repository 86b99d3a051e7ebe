#include "hwrreplyforwarder.h"

#include <algorithm>

#include "imeipccommands.h"

HwrReplyForwarder* HwrReplyForwarder::process() {
    static HwrReplyForwarder* forwarder = new HwrReplyForwarder(GrpcClient::GetImeGrpcClientMgrI());
    return forwarder;
}

HwrReplyForwarder::HwrReplyForwarder(GrpcClient::ImeGrpcClientMgrI* ipc) : m_ipc(ipc) {}

void HwrReplyForwarder::attach(GrpcClient::GrpcClientNotify* area) {
    bool start = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        start = !m_started;
        m_started = true;
        m_areas.push_back(area);
    }
    if (start) {
        m_ipc->GlobalInitalizeGrpc();
        m_ipc->NewGrpcClient(imeipc::kClientHwr);
        m_ipc->setNotify(this);
    }
}

void HwrReplyForwarder::detach(GrpcClient::GrpcClientNotify* area) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_areas.erase(std::remove(m_areas.begin(), m_areas.end(), area), m_areas.end());
}

void HwrReplyForwarder::onNotify(ImeParamsBody& body) {
    std::lock_guard<std::mutex> guard(m_mutex);
    for (auto* area : m_areas) area->onNotify(body);
}

void HwrReplyForwarder::onResponse(ImeParamsBody& body) {
    std::lock_guard<std::mutex> guard(m_mutex);
    for (auto* area : m_areas) area->onResponse(body);
}
