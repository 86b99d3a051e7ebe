// Starts and stops the fake online service (fake_nimbo.py) for one test, and talks
// to its control endpoints: scripts of replies, recorded requests and violations.
#pragma once

#include <json/json.h>
#include <sys/types.h>

#include <string>

class FakeNimbo {
public:
    FakeNimbo() = default;
    ~FakeNimbo() { stop(); }
    FakeNimbo(const FakeNimbo&) = delete;
    FakeNimbo& operator=(const FakeNimbo&) = delete;

    // Launches the fake and waits until it listens; false (with the reason in
    // error()) when it does not come up.
    bool start();
    void stop();

    // "127.0.0.1:port" of the plain and the TLS listener.
    std::string httpHost() const { return "127.0.0.1:" + std::to_string(httpPort_); }
    std::string httpsHost() const { return "127.0.0.1:" + std::to_string(httpsPort_); }
    // The fake's self-signed certificate (PEM), to be trusted by the client.
    const std::string& certFile() const { return certFile_; }
    const std::string& error() const { return error_; }

    // Replies for a command, in order; the last one repeats. `repliesJson` is a JSON array.
    bool script(const std::string& cmd, const std::string& repliesJson);
    // Accounts the fake holds from the start; `usersJson` is a JSON array of
    // {"username", "password", ...}.
    bool seedAccounts(const std::string& usersJson);
    // Dictionary files (/dict/) and linked user files (/udfile/) sent `chunk` bytes
    // every `interval` seconds from now on.
    bool paceDictionaries(int chunk, double interval);
    Json::Value requests();
    // Account answers scripted with "hold": how many wait, and letting them go.
    int heldAnswers();
    bool releaseHeld();
    Json::Value violations();
    // The fake's own output, for failure messages.
    std::string log() const;

private:
    Json::Value getJson(const std::string& path);
    bool post(const std::string& path, const std::string& body);
    bool waitForPorts();

    pid_t pid_ = -1;
    std::string workdir_;
    std::string certFile_;
    std::string error_;
    int httpPort_ = 0;
    int httpsPort_ = 0;
};
