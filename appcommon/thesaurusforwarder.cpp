/*
 * Creates, on first call, one never-freed forwarder over the library's client manager, registered
 * under the thesaurus client name.
 */
#include "thesaurusforwarder.h"

#include "imeipccommands.h"

ThesaurusForwarder* ThesaurusForwarder::process() {
    static ThesaurusForwarder* forwarder = new ThesaurusForwarder(GrpcClient::GetImeGrpcClientMgrI());
    return forwarder;
}

ThesaurusForwarder::ThesaurusForwarder(GrpcClient::ImeGrpcClientMgrI* ipc)
    : GrpcClient::IpcReplyForwarder(ipc, imeipc::kClientThesaurus) {}
