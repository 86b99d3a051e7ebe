#include "usesymbolconf.h"

#include <sys/stat.h>

#include <QSettings>
#include <QTextCodec>

#include "dongle_log.h"
#include "dump_tool.h"
#include "settingsfilekeeper.h"
#include "settingsfilesave.h"
#include "unreadableini.h"
#include "writefailure.h"

namespace {

const char kGroup[] = "usesymbol";
const char kKey[] = "symbols";

// Tells a rewrite of the file: Qt's save puts a new file in its place, or
// writes it in place with a new time. Empty when the file is missing.
std::string fileStamp(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::string();
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_size);
}

}  // namespace

UseSymbolConf* UseSymbolConf::instance() {
    static UseSymbolConf conf;
    return &conf;
}

UseSymbolConf::UseSymbolConf(const std::string& homeDir) : m_homeDir(homeDir) {}

UseSymbolConf::~UseSymbolConf() { delete m_settings; }

void UseSymbolConf::initalizeConf() {
    if (m_settings) return;
    // Without a password-database entry: HOME, then "/tmp" (never the root folder).
    const std::string home = m_homeDir.empty() ? CTools::get_current_user_dir() : m_homeDir;
    m_confPath = home + "/.config/tavrin/usersymbol.bin";
    m_settings = new QSettings(QString::fromStdString(m_confPath), QSettings::IniFormat);
    m_settings->setIniCodec(QTextCodec::codecForName("UTF-8"));
    m_settings->allKeys();  // Qt parses on first access
    if (m_settings->status() == QSettings::FormatError) {
        m_readError = true;
        // Qt keeps every line it could parse; only the others are missing.
        DONGLELOG_WARN(
            "UseSymbolConf::initalizeConf | %s is not fully readable, the row keeps what could be read",
            m_confPath.c_str());
    } else if (m_settings->status() != QSettings::NoError) {
        m_unreadable = true;
        DONGLELOG_WARN("UseSymbolConf::initalizeConf | cannot read %s (status %d), the row starts empty",
                       m_confPath.c_str(), static_cast<int>(m_settings->status()));
    }
}

QString UseSymbolConf::loadUseSymbolsConf() {
    // After a failed write Qt's status stays an access error for good, while
    // the object holds the file's row again (see noteFailedSave).
    if (!m_settings || m_unreadable) return QString();
    m_settings->beginGroup(kGroup);
    const QString symbols = m_settings->value(kKey).toString();
    m_settings->endGroup();
    return symbols;
}

bool UseSymbolConf::keepUnreadableOriginal() {
    const QString path = QString::fromStdString(m_confPath);
    const QString copy = appcommon::keepUnreadableIniCopy(path);
    if (copy.isEmpty()) {
        DONGLELOG_WARN(
            "UseSymbolConf::saveUseSymbolsConf | %s is not fully readable and could not be copied "
            "beside it; left as it is",
            m_confPath.c_str());
        return false;
    }
    DONGLELOG_WARN("UseSymbolConf::saveUseSymbolsConf | %s is not fully readable, original kept as %s",
                   m_confPath.c_str(), copy.toUtf8().constData());
    return true;
}

void UseSymbolConf::saveUseSymbolsConf(const QString& symbols) {
    m_failure.clear();
    if (!m_settings) return;
    const QString path = QString::fromStdString(m_confPath);
    // Qt rewrites the whole file from what it could parse, dropping the rest:
    // such a file is copied aside first.
    if (m_readError || appcommon::iniFileIsUnreadable(path)) {
        if (!keepUnreadableOriginal()) {
            m_failure = appcommon::writeFailureReason(path);
            return;
        }
    }
    // Private, and not held up by a lock a stopped program left.
    appcommon::prepareSettingsSave(path);
    appcommon::SettingsFileKeeper keeper(path);
    const std::string before = fileStamp(m_confPath);
    m_settings->beginGroup(kGroup);
    const bool had = m_settings->contains(kKey);
    const QVariant old = m_settings->value(kKey);
    m_settings->setValue(kKey, symbols);
    m_settings->endGroup();
    // Qt writes the whole file through a temporary file and a rename.
    m_settings->sync();
    // Qt keeps an object's first error (a read error, an earlier failed
    // write) for its whole life, where it would hide this write's outcome;
    // then the file on disk tells.
    const QSettings::Status status = m_settings->status();
    const std::string after = fileStamp(m_confPath);
    // A copy cut short is replaced by the file as it was, which the object
    // holds again.
    if (!keeper.wholeOnDisk(m_settings)) {
        noteFailedSave(static_cast<int>(status));
        return;
    }
    const bool written = status == QSettings::NoError || (!after.empty() && after != before);
    if (written) {
        m_readError = false;  // Qt's rewrite holds only what it could read
        m_unreadable = false;
        DONGLELOG_INFO("UseSymbolConf::saveUseSymbolsConf | row written to %s", m_confPath.c_str());
        return;
    }
    // Qt keeps a refused change pending and would write it with a later
    // flush: the row is set back to the file's first.
    m_settings->beginGroup(kGroup);
    if (had) {
        m_settings->setValue(kKey, old);
    } else {
        m_settings->remove(kKey);
    }
    m_settings->endGroup();
    keeper.settlePending(m_settings);
    noteFailedSave(static_cast<int>(status));
}

void UseSymbolConf::noteFailedSave(int status) {
    m_failure = appcommon::writeFailureReason(QString::fromStdString(m_confPath));
    DONGLELOG_WARN(
        "UseSymbolConf::saveUseSymbolsConf | could not write %s (status %d): %s; the file keeps its row",
        m_confPath.c_str(), status, m_failure.toUtf8().constData());
}

QString UseSymbolConf::takeSaveFailure() {
    QString failure;
    failure.swap(m_failure);
    return failure;
}
