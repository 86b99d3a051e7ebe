// The common ground of the tests that run libnimbo (or a program built on it) against
// the fake service: a temporary HOME with the folders the library writes to, the fake
// started, the library pointed at it, and the fake's complaints checked after every test.
// The library keeps its state file, its log and its counters once per process: cases
// that rely on a process where it never ran begin with testsupport::ranInAProcessOfItsOwn().
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fake_nimbo.h"
#include "test_support.h"

class NimboTestFixture : public ::testing::Test {
protected:
    enum Transport { kPlain, kTls };
    // A setting that points a service at the fake's listener of that transport.
    struct HostSetting {
        const char* variable;
        Transport transport;
    };

    // `hostVariables` name the settings that point services at the fake;
    // `initialState`, when given, is "nimbo.ini" before the test starts.
    NimboTestFixture(const std::vector<const char*>& hostVariables, Transport transport,
                     const char* initialState = nullptr)
        : initialState_(initialState) {
        for (const char* variable : hostVariables) hostSettings_.push_back({variable, transport});
    }
    // Services on different listeners.
    NimboTestFixture(std::vector<HostSetting> hostSettings, const char* initialState = nullptr)
        : hostSettings_(std::move(hostSettings)), initialState_(initialState) {}

    void SetUp() override;
    void TearDown() override;

    std::string stateFile() const { return tmp_.path() + "/.config/tavrin/nimbo.ini"; }
    std::string state() const { return testsupport::readFile(stateFile()); }
    std::string nimboLog() const {
        return testsupport::readFile(tmp_.path() + "/.cache/tavrin/ime/nimbo.log");
    }

    std::vector<HostSetting> hostSettings_;
    const char* initialState_;

    testsupport::TempDir tmp_;
    testsupport::ScopedEnv home_{"HOME", tmp_.path().c_str()};
    // Only a bound against a fault: a busy machine can take more than a second for
    // the fake's first byte. Tests of a stalled service set a short one.
    testsupport::ScopedEnv stall_{"NIMBO_LOW_SPEED_TIME", "60"};
    FakeNimbo fake_;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> hosts_;
    std::unique_ptr<testsupport::ScopedEnv> ca_;
};
