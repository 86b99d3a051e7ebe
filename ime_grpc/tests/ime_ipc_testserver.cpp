// The panel IPC server with a recording dispatcher that answers every message
// with its echo (errStr names the callback slot it arrived on). Start it and
// talk to it with ime_ipc_testclient or any client of "ime.proto".
//
// Publishes its port in $HOME/.config/tavrin/server.ini, prints "port N", then
// one line per received message (between the log lines); ends at the end of
// its standard input.
#include <iostream>
#include <mutex>
#include <string>

#include "dongle_log.h"
#include "imeconfmgr.h"
#include "recording_dispatcher.h"

int main() {
    dongleLibLogInit();  // as the module does: $HOME/.cache/tavrin/ime, and the console
    static auto* dispatcher = new ipctest::RecordingDispatcher(true);
    static std::mutex printMutex;
    dispatcher->onRecorded = [](const ipctest::Received& r) {
        std::lock_guard<std::mutex> guard(printMutex);
        std::cout << r.slot << " clientname=" << r.body.clientname << " command=" << r.body.command
                  << " params=" << r.body.params.size() << " data=" << r.body.data.size()
                  << " echo=" << r.echoResult << std::endl;
    };
    GrpcServer::ImeGrpcServerMgrI* server = GrpcServer::GetImeGrpcServerMgrI();
    server->setNotify(dispatcher);
    if (server->initalize() != 0) {
        std::cerr << "server did not start" << std::endl;
        return 1;
    }
    server->setServerFlag("kestime");
    {
        std::lock_guard<std::mutex> guard(printMutex);
        std::cout << "port " << ImeConfMgr::instance().loadLocalPort() << std::endl;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
