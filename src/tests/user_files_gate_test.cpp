// What the module may do with the user files through a start with work left:
// nothing before the repair ran, reads after a failed one, everything once one
// succeeded; and what fcitx's main thread does for the settings at each step,
// once.
#include "user_files_gate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using State = UserFilesGate::State;

struct Step {
    const char* what;
    int repair;  // -1: none; 0: a repair succeeded; 1: one failed
    State from, to;
    bool mayRead, mayWrite;
    bool firstRead, releaseWrites;  // the main thread's steps after it
};

struct GateCase {
    const char* name;
    bool workLeft;
    std::vector<Step> steps;
};

const GateCase kCases[] = {
    {"NothingLeft",
     false,
     {{"at create", -1, State::Open, State::Open, true, true, false, false},
      {"a failure reported later changes nothing", 1, State::Open, State::Open, true, true, false, false}}},
    {"RepairedAtTheStart",
     true,
     {{"at create", -1, State::Pending, State::Pending, false, false, false, false},
      {"repaired", 0, State::Pending, State::Open, true, true, true, true},
      {"once", -1, State::Open, State::Open, true, true, false, false}}},
    {"FailedThenRepaired",
     true,
     {{"at create", -1, State::Pending, State::Pending, false, false, false, false},
      {"failed", 1, State::Pending, State::Failed, true, false, true, false},
      {"failed again", 1, State::Failed, State::Failed, true, false, false, false},
      {"repaired", 0, State::Failed, State::Open, true, true, false, true},
      {"once", -1, State::Open, State::Open, true, true, false, false},
      {"a failure after that changes nothing", 1, State::Open, State::Open, true, true, false, false}}},
};

TEST(UserFilesGate, StatesAndTheSettingsSteps) {
    for (const GateCase& c : kCases) {
        UserFilesGate gate;
        gate.begin(c.workLeft);
        for (const Step& s : c.steps) {
            const std::string what = std::string(c.name) + ": " + s.what;
            if (s.repair >= 0) {
                const UserFilesGate::Change change = gate.repaired(s.repair == 1);
                EXPECT_EQ(s.from, change.from) << what;
                EXPECT_EQ(s.to, change.to) << what;
            }
            EXPECT_EQ(s.to, gate.state()) << what;
            EXPECT_EQ(s.mayRead, gate.mayRead()) << what;
            EXPECT_EQ(s.mayWrite, gate.mayWrite()) << what;
            const UserFilesGate::SettingsSteps steps = gate.settingsSteps();
            EXPECT_EQ(s.firstRead, steps.firstRead) << what;
            EXPECT_EQ(s.releaseWrites, steps.releaseWrites) << what;
        }
    }
}

}  // namespace
