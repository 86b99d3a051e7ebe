// A panel IPC client to talk to a running server by hand, and the probe that
// the server tests run under another user id.
//
//   ime_ipc_testclient [--port N] NAME        interactive: logs in as NAME, then
//       each input line "command [key=value ...] [| data]" is sent; a line
//       starting with "!" is sent as a reply (response true); "heartbeat" sends
//       one. Every received message is printed.
//   ime_ipc_testclient --probe --port N NAME  logs in, sends a heartbeat and
//       exits 1 when answered, 0 when the server refused the call or closed
//       the connection unanswered, 2 otherwise.
//   --via ADDR  connects from ADDR at the server's own port (ADDR "network":
//       the machine's network address; exit 3 when it has none), through a
//       relay in this process, as a program posing as another socket does.
//
// Without --port the port is read from "server.ini".
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "bound_relay.h"
#include "imeconfmgr.h"
#include "ipc_test_client.h"
#include "loopback_socket.h"

namespace {

void printMessage(const Ime::ImeParam& m) {
    std::ostringstream out;
    out << "<< clientname=" << m.clientname() << " command=" << m.command()
        << " response=" << (m.response() ? "true" : "false") << " errCode=" << m.errcode()
        << " errStr=" << m.errstr();
    for (const auto& p : m.params()) out << " " << p.first << "=" << p.second;
    out << " data(" << m.data().size() << ")=" << m.data();
    std::cout << out.str() << std::endl;
}

// A plain connection to `port` that the server closes unanswered within a few
// seconds: the server refuses this client when it connects.
bool closedAtConnect(int port) {
    const int fd = ipctest::connectLoopback(port);
    bool closed = false;
    if (fd >= 0) {
        pollfd in{fd, POLLIN, 0};
        char byte = 0;
        if (poll(&in, 1, 3000) == 1) {
            const ssize_t n = recv(fd, &byte, 1, 0);
            closed = n == 0 || (n < 0 && errno == ECONNRESET);
        }
    }
    if (fd >= 0) close(fd);
    return closed;
}

// The status of a call that failed, and whether the server refused the client.
bool printRefusal(const grpc::Status& status, const std::function<bool()>& closedAtConnect) {
    std::cout << "status " << status.error_code() << " " << status.error_message() << std::endl;
    if (status.error_code() == grpc::StatusCode::PERMISSION_DENIED) return true;
    if (status.error_code() == grpc::StatusCode::UNAVAILABLE && closedAtConnect()) {
        std::cout << "refused at connection" << std::endl;
        return true;
    }
    return false;
}

int probe(int port, const std::string& name, const std::function<bool()>& closedAtConnect) {
    ipctest::IpcTestClient client(port, false, std::chrono::seconds(30));
    client.login(name);
    client.heartbeat(name);
    client.send(name, "ping");
    Ime::ImeParam reply;
    if (client.read(&reply)) return 1;
    return printRefusal(client.finishWithoutReading(), closedAtConnect) ? 0 : 2;
}

// "command [key=value ...] [| data]"
bool sendLine(ipctest::IpcTestClient& client, const std::string& name, std::string line) {
    bool response = false;
    if (!line.empty() && line[0] == '!') {
        response = true;
        line.erase(0, 1);
    }
    std::string data;
    const size_t bar = line.find('|');
    if (bar != std::string::npos) {
        data = line.substr(bar + 1);
        if (!data.empty() && data[0] == ' ') data.erase(0, 1);
        line.erase(bar);
    }
    std::istringstream in(line);
    std::string command, word;
    if (!(in >> command)) return true;
    ImeGrpcParam params;
    while (in >> word) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos)
            params[word] = "";
        else
            params[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return client.send(name, command, params, data, response);
}

int interactive(int port, const std::string& name, const std::function<bool()>& closedAtConnect) {
    ipctest::IpcTestClient client(port, false, std::chrono::hours(24 * 365));
    if (!client.login(name)) {
        // Ended before the login was written: the status tells refused from unreachable.
        printRefusal(client.finishWithoutReading(), closedAtConnect);
        return 2;
    }
    std::thread reader([&] {
        Ime::ImeParam m;
        while (client.read(&m)) printMessage(m);
        std::cout << "stream ended" << std::endl;
    });
    std::cout << "logged in as " << name << " on port " << port << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!sendLine(client, name, line)) break;
    }
    client.writesDone();
    reader.join();  // the server ends the call once it has seen the half-close
    const grpc::Status status = client.status();
    std::cout << "status " << status.error_code() << " " << status.error_message() << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool probeMode = false;
    int port = 0;
    std::string name, via;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--probe") == 0)
            probeMode = true;
        else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--via") == 0 && i + 1 < argc)
            via = argv[++i];
        else
            name = argv[i];
    }
    if (name.empty()) {
        std::cerr << "usage: " << argv[0] << " [--probe] [--port N] [--via ADDR] NAME" << std::endl;
        return 2;
    }
    if (port <= 0) port = ImeConfMgr::instance().loadLocalPort();
    if (via == "network") {
        via = ipctest::networkAddress();
        if (via.empty()) {
            std::cerr << "no network address on this machine" << std::endl;
            return 3;
        }
    }
    // A relay carries one connection: the call's, or the plain check's.
    const int serverPort = port;
    auto relayed = [&via, serverPort]() {
        return std::unique_ptr<ipctest::BoundRelay>(
            via.empty() ? nullptr : new ipctest::BoundRelay(via, serverPort, serverPort));
    };
    std::unique_ptr<ipctest::BoundRelay> relay = relayed();
    if (relay) {
        if (relay->port() < 0) return 2;
        port = relay->port();
    }
    auto check = [&relayed, serverPort]() {
        std::unique_ptr<ipctest::BoundRelay> own = relayed();
        return closedAtConnect(own ? own->port() : serverPort);
    };
    return probeMode ? probe(port, name, check) : interactive(port, name, check);
}
