/*
 * Writes a RepairReport as line-based text and reads it back strictly, and marks log messages line
 * by line with a level letter and reads those marks back. The report's keys, outcome names and the
 * "end" line are shared between writer and reader, so readReport accepts what reportText writes
 * and nothing short of it. Paths are escaped so that each one stays on a single line.
 */
#include "repairreport.h"

#include <cstring>

namespace userfiles {

namespace {

// Indexed by RepairReport::Outcome, so its order has to follow the enum from Nothing to Failed.
const char* const kOutcomes[] = {"nothing", "finished", "left-to-owner", "failed"};
const char kOutcomeKey[] = "outcome ";
const char kPutBackKey[] = "putback ";
const char kRemovedKey[] = "removed ";
const char kEnd[] = "end";

// Example: a path "a\b" followed by a line break and "c" is written as "a\\b\nc", which fits on
// one line.
std::string escaped(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Rejects a lone trailing backslash or an unknown escape, and it also rejects an empty path, so
// "putback " with nothing after the key fails.
bool unescaped(const std::string& text, std::string* path) {
    path->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            *path += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        if (text[i] == '\\') {
            *path += '\\';
        } else if (text[i] == 'n') {
            *path += '\n';
        } else {
            return false;
        }
    }
    return !path->empty();
}

// When the line is shorter than the key, compare takes the whole line, which differs from the key,
// so nothing reads out of range.
bool startsWith(const std::string& line, const char* key, std::string* rest) {
    const size_t n = strlen(key);
    if (line.compare(0, n, key) != 0) return false;
    *rest = line.substr(n);
    return true;
}

bool readOutcome(const std::string& name, RepairReport::Outcome* outcome) {
    for (int i = RepairReport::Nothing; i <= RepairReport::Failed; ++i) {
        if (name == kOutcomes[i]) {
            *outcome = RepairReport::Outcome(i);
            return true;
        }
    }
    return false;
}

// One line of the report before its end; false when it is no line of one.
bool readLine(const std::string& line, RepairReport* report, bool* outcomeSeen) {
    std::string rest, path;
    if (startsWith(line, kOutcomeKey, &rest)) {
        // A second "outcome" line makes the report fail to read.
        if (*outcomeSeen || !readOutcome(rest, &report->outcome)) return false;
        *outcomeSeen = true;
        return true;
    }
    std::vector<std::string>* list = nullptr;
    if (startsWith(line, kPutBackKey, &rest)) list = &report->putBack;
    if (startsWith(line, kRemovedKey, &rest)) list = &report->removed;
    if (!list || !unescaped(rest, &path)) return false;
    list->push_back(path);
    return true;
}

const char kLevels[] = {'I', 'W', 'E'};

}  // namespace

const char* outcomeName(RepairReport::Outcome outcome) { return kOutcomes[outcome]; }

std::string reportText(const RepairReport& report) {
    std::string text = std::string(kOutcomeKey) + outcomeName(report.outcome) + "\n";
    for (const std::string& path : report.putBack) text += kPutBackKey + escaped(path) + "\n";
    for (const std::string& path : report.removed) text += kRemovedKey + escaped(path) + "\n";
    return text + kEnd + "\n";
}

// The result is built in `read` and copied over only at a correct "end", so any failure leaves
// `report` empty.
bool readReport(const std::string& text, RepairReport* report) {
    *report = RepairReport();
    RepairReport read;
    bool outcomeSeen = false;
    size_t at = 0;
    for (;;) {
        const size_t eol = text.find('\n', at);
        if (eol == std::string::npos) return false;  // cut short before its end
        const std::string line = text.substr(at, eol - at);
        at = eol + 1;
        if (line == kEnd) {
            // "end" has to be the last line: for "outcome failed\nend\nx" this check fails.
            if (!outcomeSeen || at != text.size()) return false;
            *report = read;
            return true;
        }
        if (!readLine(line, &read, &outcomeSeen)) return false;
    }
}

// Example: Warning with "a\nb" gives "W a\nW b\n", and "a\n" gives only "W a\n". An empty message
// still gives one line, "I " or "W " or "E ", followed by a line break.
std::string logText(LogLevel level, const std::string& message) {
    const std::string mark = std::string(1, kLevels[static_cast<int>(level)]) + " ";
    std::string text;
    size_t at = 0;
    for (;;) {
        const size_t eol = message.find('\n', at);
        text += mark + message.substr(at, eol == std::string::npos ? std::string::npos : eol - at) + "\n";
        // A message's own last line break ends its last line.
        if (eol == std::string::npos || eol + 1 == message.size()) return text;
        at = eol + 1;
    }
}

// A line that carries no mark (for example "I" with nothing after it) comes back whole as a
// warning.
LogLevel readLogLine(const std::string& line, std::string* text) {
    for (int i = 0; i < 3; ++i) {
        if (line.size() >= 2 && line[0] == kLevels[i] && line[1] == ' ') {
            *text = line.substr(2);
            return static_cast<LogLevel>(i);
        }
    }
    *text = line;
    return LogLevel::Warning;
}

}  // namespace userfiles
