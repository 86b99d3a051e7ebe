#include "usesymbolconf.h"

#include <QSettings>
#include <QTextCodec>

#include "dongle_log.h"
#include "dump_tool.h"

namespace {

const char kGroup[] = "usesymbol";
const char kKey[] = "symbols";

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
    if (m_settings->status() != QSettings::NoError) {
        DONGLELOG_WARN("UseSymbolConf::initalizeConf | unreadable %s (status %d), the row starts empty",
                       m_confPath.c_str(), static_cast<int>(m_settings->status()));
    }
}

QString UseSymbolConf::loadUseSymbolsConf() {
    if (!m_settings || m_settings->status() != QSettings::NoError) return QString();
    m_settings->beginGroup(kGroup);
    const QString symbols = m_settings->value(kKey).toString();
    m_settings->endGroup();
    return symbols;
}

void UseSymbolConf::saveUseSymbolsConf(const QString& symbols) {
    if (!m_settings) return;
    m_settings->beginGroup(kGroup);
    m_settings->setValue(kKey, symbols);
    m_settings->endGroup();
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        DONGLELOG_WARN("UseSymbolConf::saveUseSymbolsConf | could not write %s (status %d)",
                       m_confPath.c_str(), static_cast<int>(m_settings->status()));
    }
}
