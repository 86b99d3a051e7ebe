/*
 * Runs the fake online service as a python3 child process in a fresh temporary folder and drives
 * it over plain HTTP. start creates the folder and spawns the script with its stdout and stderr
 * appended to fake.log there. It then relies on waitForPorts, which polls ports.json until the
 * script has written its two listener ports and its certificate path. The control calls all go
 * through post or getJson to exchange and need httpPort_, so they only make sense after start
 * returned true. stop ends the child and deletes the folder, and log can read fake.log only until
 * then.
 */
#include "fake_nimbo.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

// Copied into the child's environment with two variables replaced.
extern char** environ;

namespace {

// libcurl write callback: appends each chunk to the std::string passed as WRITEDATA; returning any
// count other than size * count would make curl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// A missing or still empty file yields an empty string, which waitForPorts treats as "not up yet".
std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// nftw callback; with FTW_DEPTH a folder's entries are visited before the folder itself, so remove
// finds the folder empty.
int removeEntry(const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }

// The control channel: plain HTTP to the fake, nothing of the library under test.
bool exchange(const std::string& url, const std::string* body, std::string* reply) {
    // POST when body is given, GET otherwise; true only when the transfer succeeded and the status
    // was 200.
    CURL* h = curl_easy_init();
    if (!h) return false;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its timeout.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, reply);
    if (body) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->c_str());
        // An explicit size means curl does not measure the body with strlen.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
    }
    CURLcode rc = curl_easy_perform(h);
    long status = 0;
    // status stays 0 when no response arrived, so the call counts as failed.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(h);
    return rc == CURLE_OK && status == 200;
}

}  // namespace

bool FakeNimbo::start() {
    char tmpl[] = "/tmp/fake-nimbo-XXXXXX";
    // mkdtemp rewrites the XXXXXX in tmpl in place, so tmpl then holds the created path.
    if (!mkdtemp(tmpl)) {
        error_ = "mkdtemp failed";
        return false;
    }
    workdir_ = tmpl;
    std::string portFile = workdir_ + "/ports.json";
    std::string logFile = workdir_ + "/fake.log";

    std::vector<std::string> env;
    // Drops inherited copies so the two pushed below are the only ones the child sees.
    for (char** e = environ; *e; ++e)
        if (strncmp(*e, "PYTHONPATH=", 11) != 0 && strncmp(*e, "PYTHONDONTWRITEBYTECODE=", 24) != 0)
            env.push_back(*e);
    env.push_back(std::string("PYTHONPATH=") + FAKE_NIMBO_PROTO_PY + ":" + FAKE_NIMBO_PYDIR);
    // Keeps the source folder free of compiled files.
    env.push_back("PYTHONDONTWRITEBYTECODE=1");
    std::vector<char*> envp;
    // These pointers point into the strings of env, so env must outlive posix_spawn.
    for (auto& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);

    std::vector<std::string> args = {"/usr/bin/python3", FAKE_NIMBO_SCRIPT, "--workdir",
                                     workdir_,           "--port-file",     portFile};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's fd 1 is opened on fake.log in append mode, created with mode 0600 if absent.
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Makes fd 2 a copy of fd 1, so stderr lands in the same log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // posix_spawn uses argv[0] as the full path, with no PATH search; rc is an error number, not
    // -1/errno.
    int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // Reset so stop does not signal an unknown pid.
        pid_ = -1;
        error_ = "cannot start /usr/bin/python3";
        return false;
    }
    // On failure the folder stays, and the child may still run; stop, also called by the
    // destructor, cleans up both.
    return waitForPorts();
}

bool FakeNimbo::waitForPorts() {
    std::string portFile = workdir_ + "/ports.json";
    // Generous: the fake makes its certificate first; a machine under load is slow.
    for (int i = 0; i < 600; ++i) {
        int status = 0;
        // WNOHANG returning pid_ means the child has exited and is now reaped, so pid_ is cleared
        // before stop could signal it.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "the fake exited early:\n" + log();
            return false;
        }
        std::string text = readAll(portFile);
        Json::Value info;
        std::istringstream in(text);
        // A half-written file fails to parse and is simply retried on the next pass.
        if (!text.empty() && Json::parseFromStream(Json::CharReaderBuilder(), in, &info, nullptr)) {
            httpPort_ = info["http"].asInt();
            httpsPort_ = info["https"].asInt();
            certFile_ = info["cert"].asString();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error_ = "the fake did not come up:\n" + log();
    return false;
}

void FakeNimbo::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        bool gone = false;
        // Up to 200 checks of 25 ms give the fake about 5 seconds to exit after SIGTERM.
        for (int i = 0; i < 200 && !gone; ++i) {
            gone = waitpid(pid_, &status, WNOHANG) == pid_;
            if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (!gone) {
            kill(pid_, SIGKILL);
            // A blocking wait reaps the killed child so it does not linger as a zombie.
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    if (!workdir_.empty()) {
        // FTW_PHYS keeps the walk from following symbolic links; 16 caps the open descriptors.
        nftw(workdir_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
        workdir_.clear();
    }
}

std::string FakeNimbo::log() const {
    // Empty once stop has cleared workdir_, so failure messages take the log before stop.
    return workdir_.empty() ? std::string() : readAll(workdir_ + "/fake.log");
}

bool FakeNimbo::post(const std::string& path, const std::string& body) {
    std::string reply;
    // Control calls use the plain listener, never the TLS one.
    return exchange("http://" + httpHost() + path, &body, &reply);
}

Json::Value FakeNimbo::getJson(const std::string& path) {
    std::string reply;
    Json::Value value(Json::nullValue);
    // A transport failure or non-200 status gives a null value.
    if (!exchange("http://" + httpHost() + path, nullptr, &reply)) return value;
    std::istringstream in(reply);
    Json::parseFromStream(Json::CharReaderBuilder(), in, &value, nullptr);
    return value;
}

bool FakeNimbo::script(const std::string& cmd, const std::string& repliesJson) {
    // cmd is placed between quotes as it stands, so it must need no JSON escaping; repliesJson
    // must be a JSON array.
    return post("/_fake/script", "{\"cmd\": \"" + cmd + "\", \"replies\": " + repliesJson + "}");
}

bool FakeNimbo::seedAccounts(const std::string& usersJson) {
    return post("/_fake/account/seed", "{\"users\": " + usersJson + "}");
}

bool FakeNimbo::paceDictionaries(int chunk, double interval) {
    // std::to_string of a double prints six decimals, e.g. 0.25 becomes "0.250000", still a valid
    // JSON number.
    return post("/_fake/dict_pace",
                "{\"chunk\": " + std::to_string(chunk) + ", \"interval\": " + std::to_string(interval) + "}");
}

Json::Value FakeNimbo::requests() { return getJson("/_fake/requests"); }

// Gives 0 when the request fails, as the null value has no "held" member.
int FakeNimbo::heldAnswers() { return getJson("/_fake/account/held")["held"].asInt(); }

bool FakeNimbo::releaseHeld() { return post("/_fake/account/release", "{}"); }

Json::Value FakeNimbo::violations() { return getJson("/_fake/violations"); }
