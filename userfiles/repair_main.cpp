// kestime-userfiles-repair: the start repair (finishAtStart) in a process of
// its own, for the input method's module, which loads neither Qt nor the
// swap's code into fcitx for a repair it rarely needs. It takes no argument
// and reads nothing but the environment's home; its report goes to standard
// output and the swap's log to standard error (repairreport.h), which the
// module writes into its own log.
#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <string>

#include "repairreport.h"
#include "startrepair.h"
#include "userfileswap.h"

namespace {

void toStandardError(QtMsgType type, const QMessageLogContext&, const QString& message) {
    userfiles::LogLevel level = userfiles::LogLevel::Error;
    if (type == QtDebugMsg || type == QtInfoMsg) level = userfiles::LogLevel::Info;
    if (type == QtWarningMsg) level = userfiles::LogLevel::Warning;
    const std::string text = userfiles::logText(level, message.toUtf8().toStdString());
    fputs(text.c_str(), stderr);
    fflush(stderr);
}

std::vector<std::string> paths(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& path : list) out.push_back(path.toUtf8().toStdString());
    return out;
}

userfiles::RepairReport::Outcome outcomeOf(userfiles::StartRepair::Outcome outcome) {
    switch (outcome) {
        case userfiles::StartRepair::Finished:
            return userfiles::RepairReport::Finished;
        case userfiles::StartRepair::LeftToOwner:
            return userfiles::RepairReport::LeftToOwner;
        case userfiles::StartRepair::Failed:
            return userfiles::RepairReport::Failed;
        case userfiles::StartRepair::Nothing:
            break;
    }
    return userfiles::RepairReport::Nothing;
}

// Standard output for the report alone: what the libraries print there (the
// online library's log mirrors its lines) goes to standard error, as log lines.
FILE* reportStream() {
    const int report = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (report < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return nullptr;
    return fdopen(report, "w");
}

}  // namespace

int main(int argc, char* argv[]) {
    FILE* out = reportStream();
    if (!out) return 1;
    qInstallMessageHandler(toStandardError);
    // The locale's file names, as the settings program reads them.
    QCoreApplication app(argc, argv);
    userfiles::RepairReport report;
    const QString home = UserFileSwap::home();
    if (!home.isEmpty()) {
        const userfiles::StartRepair repair = userfiles::finishAtStart(home);
        report.outcome = outcomeOf(repair.outcome);
        report.putBack = paths(repair.putBack);
        report.removed = paths(repair.removed);
    }
    const std::string text = userfiles::reportText(report);
    fputs(text.c_str(), out);
    return fclose(out) == 0 ? 0 : 1;
}
