// The store of the recently used row: "usersymbol.bin" in ".config/tavrin" of
// the home folder the password database gives (not the one HOME names), a
// UTF-8 INI file with group `usesymbol` and key `symbols`.
#pragma once

#include <QString>
#include <QVariant>
#include <string>

class QSettings;

class UseSymbolConf {
public:
    // The process's store, created on first use and destroyed at exit.
    static UseSymbolConf* instance();

    // `homeDir` empty: the password database's home of the running user.
    explicit UseSymbolConf(const std::string& homeDir = std::string());
    ~UseSymbolConf();
    UseSymbolConf(const UseSymbolConf&) = delete;
    UseSymbolConf& operator=(const UseSymbolConf&) = delete;

    // Opens the file; called once before the window exists.
    void initalizeConf();
    // The stored row; "" when the file, the group or the key is missing or
    // cannot be read. Lines Qt cannot parse do not hide the ones it can.
    QString loadUseSymbolsConf();
    // Writes the row at once (the file is replaced whole). A file with lines
    // Qt cannot parse is first copied beside itself ("usersymbol.bin.unreadable-
    // <time>"), and left alone when that copy fails. A row that did not reach
    // the file is not kept: the store goes on reading what the file holds, and
    // takeSaveFailure says why.
    void saveUseSymbolsConf(const QString& symbols);
    // Why the last save did not reach the file, in words for the user; empty
    // when it did. Taking it clears it.
    QString takeSaveFailure();

    const std::string& confPath() const { return m_confPath; }

private:
    // Copies the file aside before a rewrite; false when it could not be copied.
    bool keepUnreadableOriginal();
    // Notes why a save did not reach the file; the object holds the file's row.
    void noteFailedSave(int status);

    std::string m_homeDir;
    std::string m_confPath;
    QSettings* m_settings = nullptr;
    // The file held lines Qt could not parse when it was read, and has not
    // been rewritten since.
    bool m_readError = false;
    // The file could not be read at all: the row starts empty.
    bool m_unreadable = false;
    // Why the last save did not reach the file.
    QString m_failure;
};
