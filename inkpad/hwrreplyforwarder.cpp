/*
 * Supplies the panel's single reply forwarder, created on first use over the process's IPC client
 * and registered under the HWR client name.
 */
#include "hwrreplyforwarder.h"

#include "imeipccommands.h"

HwrReplyForwarder* HwrReplyForwarder::process() {
    static HwrReplyForwarder* forwarder = new HwrReplyForwarder(GrpcClient::GetImeGrpcClientMgrI());
    return forwarder;
}

HwrReplyForwarder::HwrReplyForwarder(GrpcClient::ImeGrpcClientMgrI* ipc)
    : GrpcClient::IpcReplyForwarder(ipc, imeipc::kClientHwr) {}
