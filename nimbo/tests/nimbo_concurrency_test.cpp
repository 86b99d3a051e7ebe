// Calls from several threads at once through the exported API, against the fake
// service: a download that runs for long holds up no other call, and a cancelled
// download or service call ends soon, with the caller's data untouched.
//
// The waits below are failure limits, not measurements: each expected state comes
// within a fraction of them, and without the behaviour it would take minutes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "nimbo_api.h"
#include "nimbo_config.h"
#include "nimbo_test_fixture.h"
#include "own_process_case.h"
#include "silent_service.h"
#include "test_support.h"

namespace {

using testsupport::ranInAProcessOfItsOwn;

constexpr std::chrono::seconds kLimit(20);

// Both service hosts at a listener that never answers, with limits far beyond
// the test's own, so that only a cancel (or closing the listener) ends a call.
// The TLS handshake that never comes counts against the connect limit.
struct SilentHosts {
    explicit SilentHosts(const testsupport::SilentService& silent)
        : resources("NIMBO_RESOURCE_HOST", silent.host().c_str()),
          accounts("NIMBO_ACCOUNT_HOST", silent.host().c_str()) {}
    testsupport::ScopedEnv resources;
    testsupport::ScopedEnv accounts;
    testsupport::ScopedEnv connect{"NIMBO_CONNECT_TIMEOUT", "9999"};
    testsupport::ScopedEnv stall{"NIMBO_LOW_SPEED_TIME", "9999"};
    testsupport::ScopedEnv total{"NIMBO_CALL_TIMEOUT", "9999"};
};

class NimboConcurrency : public NimboTestFixture {
protected:
    NimboConcurrency() : NimboTestFixture({"NIMBO_RESOURCE_HOST"}, kTls, "[common]\nuid=U-7\n") {}

    // 640 bytes a second for hours: above the minimum speed set below, so only a
    // cancel or the overall limit ends it.
    std::string endlessDownload() const {
        return "http://" + fake_.httpHost() + "/raw/drip?n=10000000&chunk=64&interval=0.1";
    }

    // True once the fake has seen the download's request.
    bool downloadStarted() {
        for (int i = 0; i < 200; ++i) {
            Json::Value requests = fake_.requests();
            for (const Json::Value& r : requests)
                if (r["path"].asString() == "/raw/drip") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The overall limit ends the download in any case, so a failing test ends too.
    testsupport::ScopedEnv minSpeed_{"NIMBO_DOWNLOAD_MIN_SPEED", "1"};
    testsupport::ScopedEnv total_{"NIMBO_DOWNLOAD_TIMEOUT", "60"};
};

TEST_F(NimboConcurrency, ShortCallsGoThroughWhileADownloadRuns) {
    if (ranInAProcessOfItsOwn()) return;
    std::atomic<bool> cancel(false);
    std::string data = "kept";
    auto download = std::async(
        std::launch::async, [&] { return NimboApi::downloadResourceByUrl(endlessDownload(), data, cancel); });
    ASSERT_TRUE(downloadStarted());

    const std::vector<std::function<int()>> calls = {
        [] {
            ZqThesaurusRequest req;
            req.moreid = "0";
            req.size = "10";
            req.resType = RES_RECOMMENDED;
            ZqThesaurusResponse resp;
            return NimboApi::getThesaurus(req, resp);
        },
        [] {
            ZqAreaThesaurusCtgResponse resp;
            return NimboApi::getAreaThesaurusCtg(resp);
        },
        [this] {
            std::string other;
            return NimboApi::downloadResourceByUrl("http://" + fake_.httpHost() + "/dict/567.zip", other);
        },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        auto call = std::async(std::launch::async, calls[i]);
        ASSERT_EQ(call.wait_for(kLimit), std::future_status::ready) << "call " << i << " waited";
        EXPECT_EQ(call.get(), 0) << "call " << i;
    }
    EXPECT_NE(download.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);

    cancel = true;
    ASSERT_EQ(download.wait_for(kLimit), std::future_status::ready);
    EXPECT_EQ(download.get(), -1);
    EXPECT_EQ(data, "kept");
}

TEST_F(NimboConcurrency, CancelEndsADownloadSoon) {
    if (ranInAProcessOfItsOwn()) return;
    const struct {
        const char* name;
        bool cancelFirst;
    } cases[] = {{"WhileItRuns", false}, {"BeforeItStarts", true}};
    for (const auto& c : cases) {
        std::atomic<bool> cancel(c.cancelFirst);
        std::string data = std::string("ke\0pt", 5);
        auto download = std::async(std::launch::async, [&] {
            return NimboApi::downloadResourceByUrl(endlessDownload(), data, cancel);
        });
        if (!c.cancelFirst) {
            ASSERT_TRUE(downloadStarted()) << c.name;
            cancel = true;
        }
        ASSERT_EQ(download.wait_for(kLimit), std::future_status::ready) << c.name;
        EXPECT_EQ(download.get(), -1) << c.name;
        EXPECT_EQ(data, std::string("ke\0pt", 5)) << c.name;
    }
}

// An untouched flag changes nothing: the file arrives whole.
TEST_F(NimboConcurrency, DownloadWithAFlagNeverSet) {
    if (ranInAProcessOfItsOwn()) return;
    std::atomic<bool> cancel(false);
    std::string data;
    EXPECT_EQ(NimboApi::downloadResourceByUrl("http://" + fake_.httpHost() + "/dict/567.zip", data, cancel),
              0);
    EXPECT_EQ(data.substr(0, 4), std::string("PK\x03\x04", 4));
}

// The service calls a program gives up when it closes, against a service that
// takes the connection and never answers. The limits are set far beyond the
// test's own, so only the cancel can end a call. Afterwards the shared handle
// serves the next call as before.
TEST_F(NimboConcurrency, CancelEndsAServiceCallSoon) {
    if (ranInAProcessOfItsOwn()) return;
    // The call's result code, and whether the caller's record kept what it held.
    struct Outcome {
        int rc;
        bool untouched;
    };
    const std::string kept = "kept";
    auto catalogue = [](ZqThesaurusResponse& resp, const std::atomic<bool>& cancel) {
        ZqThesaurusRequest req;
        req.moreid = "0";
        req.size = "10";
        req.resType = RES_RECOMMENDED;
        return NimboApi::getThesaurus(req, resp, cancel);
    };
    auto thesaurus = [&](const std::atomic<bool>& cancel) {
        ZqThesaurusResponse resp;
        resp.isEnd = 7;
        const int rc = catalogue(resp, cancel);
        return Outcome{rc, resp.isEnd == 7 && resp.resVec.empty()};
    };
    const struct {
        const char* name;
        bool cancelFirst;
        std::function<Outcome(const std::atomic<bool>&)> call;
    } cases[] = {
        {"Thesaurus", false, thesaurus},
        {"ThesaurusAlreadyCancelled", true, thesaurus},
        {"AreaCategories", false,
         [](const std::atomic<bool>& cancel) {
             ZqAreaThesaurusCtgResponse resp;
             const int rc = NimboApi::getAreaThesaurusCtg(resp, cancel);
             return Outcome{rc, resp.ctgVec.empty()};
         }},
        {"AreaList", false,
         [](const std::atomic<bool>& cancel) {
             ZqAreaThesaurusResRequest req;
             req.ctgId = "3";
             ZqAreaThesaurusResResponse resp;
             const int rc = NimboApi::getAreaThesaurusRes(req, resp, cancel);
             return Outcome{rc, resp.resVec.empty()};
         }},
        {"CodeRequest", false,
         [&](const std::atomic<bool>& cancel) {
             std::string errMsg = kept;
             const int rc = NimboApi::sendVerify(FLOWNO_REGISTER, "13800000000", errMsg, cancel);
             return Outcome{rc, errMsg == kept};
         }},
        {"CodeCheck", false,
         [&](const std::atomic<bool>& cancel) {
             std::string errMsg = kept;
             const int rc = NimboApi::verifyCode("123456", errMsg, cancel);
             return Outcome{rc, errMsg == kept};
         }},
        {"Registration", false,
         [&](const std::atomic<bool>& cancel) {
             std::string errMsg = kept;
             const int rc = NimboApi::accountRegister("13800000000", "secret1", errMsg, cancel);
             return Outcome{rc, errMsg == kept};
         }},
        {"NewPassword", false,
         [&](const std::atomic<bool>& cancel) {
             std::string errMsg = kept;
             const int rc = NimboApi::modifyPassword("13800000000", "secret1", errMsg, cancel);
             return Outcome{rc, errMsg == kept};
         }},
        // Given up or not, a logout forgets the account here.
        {"Logout", false,
         [&](const std::atomic<bool>& cancel) {
             NimboConfig::setNickname("Nick");
             std::string errMsg = kept;
             const int rc = NimboApi::accountLogout(errMsg, cancel);
             return Outcome{rc, errMsg == kept && NimboConfig::getNickname().empty()};
         }},
        {"Backup", false,
         [&](const std::atomic<bool>& cancel) {
             testsupport::writeFile(tmp_.path() + "/.config/tavrin/userdict.bin", "a dictionary");
             std::vector<ZqAccountResourceType> types{RES_USER_DICT};
             std::string errMsg = kept;
             const int rc = NimboApi::uploadUserdata(types, errMsg, cancel);
             return Outcome{rc, errMsg == kept};
         }},
        {"Restore", false,
         [&](const std::atomic<bool>& cancel) {
             const std::string dict = tmp_.path() + "/.config/tavrin/userdict.bin";
             testsupport::writeFile(dict, "a dictionary");
             std::vector<ZqAccountResourceType> types{RES_USER_DICT};
             std::string errMsg = kept;
             const int rc = NimboApi::downloadUserdata(types, errMsg, cancel);
             return Outcome{rc, errMsg == kept && testsupport::readFile(dict) == "a dictionary"};
         }},
    };
    for (const auto& c : cases) {
        {
            testsupport::SilentService silent;
            const SilentHosts hosts(silent);
            std::atomic<bool> cancel(c.cancelFirst);
            auto call = std::async(std::launch::async, [&] { return c.call(cancel); });
            if (!c.cancelFirst) {
                ASSERT_TRUE(silent.awaitCaller(20000)) << c.name;
                cancel = true;
            }
            if (call.wait_for(kLimit) != std::future_status::ready) {
                silent.close();  // resets the connection, so the failing call ends
                FAIL() << c.name << " was not given up";
            }
            const Outcome outcome = call.get();
            EXPECT_EQ(outcome.rc, -1) << c.name;
            EXPECT_TRUE(outcome.untouched) << c.name;
            if (c.cancelFirst) {
                EXPECT_FALSE(silent.awaitCaller(0)) << c.name << ": something was sent";
            }
        }
        std::atomic<bool> never(false);
        ZqThesaurusResponse resp;
        EXPECT_EQ(catalogue(resp, never), 0) << c.name;
        EXPECT_FALSE(resp.resVec.empty()) << c.name;
    }
}

// A cancelled call waiting behind another that hangs (a plain call, which no
// flag can end) gives up its wait and sends nothing: a program closing one
// dialog is not held for the other call's whole stall time.
TEST_F(NimboConcurrency, CancelEndsTheWaitForTheCallAhead) {
    if (ranInAProcessOfItsOwn()) return;
    testsupport::SilentService silent;
    const SilentHosts hosts(silent);
    auto ahead = std::async(std::launch::async, [] {
        ZqAreaThesaurusCtgResponse resp;
        return NimboApi::getAreaThesaurusCtg(resp);
    });
    ASSERT_TRUE(silent.awaitCaller(20000));

    std::atomic<bool> cancel(false);
    std::string errMsg = "kept";
    auto behind =
        std::async(std::launch::async, [&] { return NimboApi::verifyCode("123456", errMsg, cancel); });
    EXPECT_EQ(behind.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    cancel = true;
    const bool gaveUp = behind.wait_for(kLimit) == std::future_status::ready;
    const bool sent = silent.awaitCaller(0);
    silent.close();  // resets the connection: the call ahead ends
    ahead.wait();
    ASSERT_TRUE(gaveUp) << "the cancelled call waited for the one ahead";
    EXPECT_EQ(behind.get(), -1);
    EXPECT_EQ(errMsg, "kept");
    EXPECT_FALSE(sent) << "the cancelled call was sent";
}

}  // namespace
