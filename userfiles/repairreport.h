// What the repair program (kestime-userfiles-repair) tells the program that
// runs it: the start repair's result on its standard output, its log on its
// standard error, one message a line. Free of Qt: the input method's module
// reads it without loading the swap's own code.
//
// Standard output: "outcome <nothing|finished|left-to-owner|failed>", then
// "putback <path>" and "removed <path>" for each cloud dictionary, then
// "end". A path's backslashes and line breaks are written as "\\" and "\n".
// Standard error: "<I|W|E> <text>" for each line of a log message.
#pragma once

#include <string>
#include <vector>

namespace userfiles {

// StartRepair (startrepair.h) as the repair program reports it.
struct RepairReport {
    enum Outcome { Nothing, Finished, LeftToOwner, Failed };
    Outcome outcome = Nothing;
    std::vector<std::string> putBack;
    std::vector<std::string> removed;
};

const char* outcomeName(RepairReport::Outcome outcome);

// The report as the repair program writes it.
std::string reportText(const RepairReport& report);
// The report in `text`; false (and an empty report) when it is not whole
// (cut short before "end", or holding a line of no report), which tells
// nothing of what was done.
bool readReport(const std::string& text, RepairReport* report);

enum class LogLevel { Info, Warning, Error };

// A log message as lines of the standard error, each with its level.
std::string logText(LogLevel level, const std::string& message);
// One line of the standard error, without its line break: its level, and its
// text into `text`. A line in no such form (a library's own output) is a
// warning as it stands.
LogLevel readLogLine(const std::string& line, std::string* text);

}  // namespace userfiles
