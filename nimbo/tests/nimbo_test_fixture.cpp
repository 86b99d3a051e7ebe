/*
 * Sets up each test's temporary HOME with the library's folders and optional initial state, starts
 * the fake service, and points each host variable at its plain or TLS listener; teardown then
 * checks that the fake recorded no violations.
 */
#include "nimbo_test_fixture.h"

#include <sys/stat.h>

void NimboTestFixture::SetUp() {
    for (const char* dir : {"/.config", "/.config/tavrin", "/.cache", "/.cache/tavrin", "/.cache/tavrin/ime"})
        ASSERT_EQ(mkdir((tmp_.path() + dir).c_str(), 0700), 0);
    if (initialState_) testsupport::writeFile(stateFile(), initialState_);
    ASSERT_TRUE(fake_.start()) << fake_.error();
    bool tls = false;
    for (const HostSetting& setting : hostSettings_) {
        const std::string host = setting.transport == kTls ? fake_.httpsHost() : fake_.httpHost();
        hosts_.push_back(std::make_unique<testsupport::ScopedEnv>(setting.variable, host.c_str()));
        tls = tls || setting.transport == kTls;
    }
    // The fake's certificate is trusted only when at least one host uses TLS.
    if (tls) ca_ = std::make_unique<testsupport::ScopedEnv>("NIMBO_CA_FILE", fake_.certFile().c_str());
}

void NimboTestFixture::TearDown() {
    Json::Value violations = fake_.violations();
    EXPECT_EQ(violations.size(), 0u) << violations.toStyledString();
}
