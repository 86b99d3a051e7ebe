// What a program's start tells the module after its repair of the user files,
// over a recording stand-in of the IPC client: each dictionary put back is
// loaded from its file, each removed one unloaded, and no file is touched.
#include "startrepairnotice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_ipc_client.h"
#include "imeipccommands.h"
#include "test_support.h"

namespace {

struct Sent {
    std::string command;
    std::string path;
    bool operator==(const Sent& o) const { return command == o.command && path == o.path; }
};

void PrintTo(const Sent& s, std::ostream* os) { *os << s.command << " " << s.path; }

struct NoticeCase {
    const char* name;
    std::vector<std::string> putBack;  // names in the folder
    std::vector<std::string> removed;
    std::vector<Sent> sent;  // paths by name in the folder
};

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

const NoticeCase kCases[] = {
    {"Nothing", {}, {}, {}},
    {"PutBackLoadedFromTheirFiles",
     {"9001.bin", "9003.bin"},
     {},
     {{"addRes", "9001.bin"}, {"addRes", "9003.bin"}}},
    {"RemovedUnloaded", {}, {"9004.bin"}, {{"delRes", "9004.bin"}}},
    {"Both", {"9001.bin"}, {"9004.bin"}, {{"addRes", "9001.bin"}, {"delRes", "9004.bin"}}},
    {"NameThatNamesNoDictionaryRefused",
     {"9001.bin.part", "x y.bin"},
     {"9004.bin"},
     {{"delRes", "9004.bin"}}},
};

class RepairNotice : public testing::TestWithParam<NoticeCase> {};

TEST_P(RepairNotice, TellsEachChangeAndTouchesNoFile) {
    const NoticeCase& c = GetParam();
    const testsupport::TempDir folder;
    userfiles::StartRepair repair;
    repair.outcome = userfiles::StartRepair::Finished;
    for (const std::string& name : c.putBack) {
        testsupport::writeFile(folder.file(name), "CELL " + name);
        repair.putBack.append(QString::fromStdString(folder.file(name)));
    }
    // A file the repair set aside would still be there under another name;
    // one left in place here shows that nothing deletes it.
    for (const std::string& name : c.removed) {
        testsupport::writeFile(folder.file(name), "KEPT " + name);
        repair.removed.append(QString::fromStdString(folder.file(name)));
    }
    FakeIpc ipc;
    EXPECT_EQ(appcommon::tellModuleOfRepair(&ipc, repair), int(c.sent.size()));

    std::vector<Sent> sent;
    for (const ImeParamsBody& body : ipc.sent) {
        EXPECT_EQ(body.clientname, imeipc::kClientThesaurus);
        // From the file: the module fetches nothing by an id.
        EXPECT_TRUE(body.params.empty()) << body.command;
        sent.push_back({body.command, body.data});
    }
    std::vector<Sent> expected;
    for (const Sent& s : c.sent) expected.push_back({s.command, folder.file(s.path)});
    EXPECT_EQ(sent, expected);
    for (const std::string& name : c.putBack)
        EXPECT_EQ(testsupport::readFile(folder.file(name)), "CELL " + name);
    for (const std::string& name : c.removed)
        EXPECT_EQ(testsupport::readFile(folder.file(name)), "KEPT " + name);
}

INSTANTIATE_TEST_SUITE_P(Repairs, RepairNotice, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<NoticeCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
