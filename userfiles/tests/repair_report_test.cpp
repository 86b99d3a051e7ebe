// The repair program's report and log lines, as it writes them and as the
// module reads them: what a whole report tells, and that a report cut short
// or mixed with anything else tells nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "repairreport.h"

namespace {

using userfiles::RepairReport;

RepairReport report(RepairReport::Outcome outcome, std::vector<std::string> putBack,
                    std::vector<std::string> removed) {
    RepairReport r;
    r.outcome = outcome;
    r.putBack = std::move(putBack);
    r.removed = std::move(removed);
    return r;
}

TEST(RepairReport, ReadsWhatWasWritten) {
    const RepairReport cases[] = {
        report(RepairReport::Nothing, {}, {}),
        report(RepairReport::Finished, {"/h/.config/tavrin/celldcits/9001.bin"},
               {"/h/.config/tavrin/celldcits/9004.bin", "/h/x y.bin"}),
        report(RepairReport::LeftToOwner, {}, {}),
        report(RepairReport::Failed, {}, {}),
        // Names a shell or a line reader would take apart.
        report(RepairReport::Finished, {"/h/a\nremoved /etc/passwd", "/h/back\\slash\\n.bin", "/h/end"}, {}),
    };
    for (const RepairReport& written : cases) {
        const std::string text = userfiles::reportText(written);
        RepairReport read;
        ASSERT_TRUE(userfiles::readReport(text, &read)) << text;
        EXPECT_EQ(written.outcome, read.outcome) << text;
        EXPECT_EQ(written.putBack, read.putBack) << text;
        EXPECT_EQ(written.removed, read.removed) << text;
    }
}

TEST(RepairReport, OnlyAWholeReportIsRead) {
    const std::string whole =
        userfiles::reportText(report(RepairReport::Finished, {"/h/p.bin"}, {"/h/r.bin"}));
    const char* const notWhole[] = {
        "",
        "outcome finished\n",                            // cut before its end
        "outcome finished\nputback /h/p.bin\nend",       // its last line cut
        "end\n",                                         // no outcome
        "outcome finished\noutcome failed\nend\n",       // two outcomes
        "outcome done\nend\n",                           // no such outcome
        "outcome finished\nputback \nend\n",             // no path
        "outcome finished\nputback /h/a\\x\nend\n",      // no such escape
        "outcome finished\nputback /h/a\\\nend\n",       // an escape cut
        "outcome finished\nend\noutcome failed\nend\n",  // something after its end
        "W a line of the log\noutcome finished\nend\n",  // the log among the report
    };
    for (const char* text : notWhole) {
        RepairReport read;
        EXPECT_FALSE(userfiles::readReport(text, &read)) << text;
        EXPECT_EQ(RepairReport::Nothing, read.outcome) << "a part read tells nothing: " << text;
        EXPECT_TRUE(read.putBack.empty() && read.removed.empty()) << text;
    }
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        RepairReport read;
        EXPECT_FALSE(userfiles::readReport(whole.substr(0, cut), &read)) << cut;
    }
}

TEST(RepairReport, LogLinesKeepTheirLevel) {
    const struct {
        userfiles::LogLevel level;
        const char* message;
        std::vector<std::string> lines;
    } cases[] = {
        {userfiles::LogLevel::Info, "one", {"one"}},
        {userfiles::LogLevel::Warning, "first\nsecond", {"first", "second"}},
        {userfiles::LogLevel::Error, "ends with a break\n", {"ends with a break"}},
        {userfiles::LogLevel::Warning, "", {""}},
    };
    for (const auto& c : cases) {
        const std::string text = userfiles::logText(c.level, c.message);
        std::vector<std::string> lines;
        for (size_t at = 0, eol; (eol = text.find('\n', at)) != std::string::npos; at = eol + 1) {
            std::string line;
            EXPECT_EQ(c.level, userfiles::readLogLine(text.substr(at, eol - at), &line)) << c.message;
            lines.push_back(line);
        }
        EXPECT_EQ(c.lines, lines) << c.message;
    }
    std::string line;
    EXPECT_EQ(userfiles::LogLevel::Warning, userfiles::readLogLine("a library's own line", &line));
    EXPECT_EQ("a library's own line", line);
}

}  // namespace
