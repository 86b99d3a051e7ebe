#include "dictfile.h"

#include <QDebug>
#include <QFile>
#include <QStringList>
#include <utility>

#include "programlog.h"
#include "sp_atomic_file.h"
#include "sp_home.h"

namespace prefcenter {

namespace {

const char kPhraseFile[] = "/.config/tavrin/usercustom.bin";

// Code units as they stand, so text the store does not understand (a lone
// surrogate) survives a save byte for byte.
QString decodeUtf16Le(const QByteArray& bytes, int from) {
    QString text;
    text.reserve((bytes.size() - from) / 2);
    for (int i = from; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[i]);
        const auto hi = static_cast<unsigned char>(bytes[i + 1]);
        text.append(QChar(static_cast<char16_t>(lo | (hi << 8))));
    }
    return text;
}

void appendUtf16Le(QByteArray& out, const QString& text) {
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        out.append(static_cast<char>(unit & 0xFF));
        out.append(static_cast<char>(unit >> 8));
    }
}

PhraseLine parseLine(const QString& raw, int key) {
    PhraseLine line;
    line.raw = raw;
    line.entry.fourth = QString::number(key);
    QString text = raw;
    if (text.endsWith('\r')) text.chop(1);
    if (text.isEmpty()) return line;
    const QStringList abbreviation = text.split('=');
    if (abbreviation.size() != 2) return line;
    line.entry.first = abbreviation[0];
    const QStringList rest = abbreviation[1].split(',');
    if (rest.size() != 2) return line;
    line.entry.third = rest[0];
    line.entry.second = rest[1];
    line.parsed = true;
    return line;
}

}  // namespace

QVector<PhraseLine> parsePhraseFile(const QByteArray& bytes) {
    const bool marked = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                        static_cast<unsigned char>(bytes[1]) == 0xFE;
    if (!bytes.isEmpty() && !marked) {
        qWarning().noquote() << "DictFile::init | no byte-order mark, read as UTF-16LE all the same";
    }
    if (bytes.size() % 2 != 0) {
        qWarning().noquote() << "DictFile::init | odd length" << bytes.size() << ", last byte ignored";
    }
    QStringList raws = decodeUtf16Le(bytes, marked ? 2 : 0).split('\n');
    // The newline ends the last line; it does not start another.
    if (raws.last().isEmpty()) raws.removeLast();
    QVector<PhraseLine> lines;
    lines.reserve(raws.size());
    for (const QString& raw : raws) {
        lines.append(parseLine(raw, lines.size() + 1));
        if (!lines.last().parsed) {
            qWarning().noquote() << "DictFile::init | line" << lines.size()
                                 << "not understood, kept as it is";
        }
    }
    return lines;
}

QByteArray encodePhraseFile(const QVector<PhraseLine>& lines) {
    QByteArray out("\xFF\xFE", 2);
    for (const PhraseLine& line : lines) {
        const UserDict& e = line.entry;
        appendUtf16Le(out, line.parsed ? e.first + '=' + e.third + ',' + e.second : line.raw);
        appendUtf16Le(out, QStringLiteral("\n"));
    }
    return out;
}

QString passwordHomePath(const char* relative) {
    const std::optional<std::string> home = sp::find_home(sp::kHomePasswordFirst);
    return QString::fromStdString(home.value_or(std::string())) + QString::fromUtf8(relative);
}

}  // namespace prefcenter

using prefcenter::PhraseLine;

DictFile::DictFile() : DictFile(prefcenter::passwordHomePath(prefcenter::kPhraseFile)) {}

DictFile::DictFile(const QString& path) : m_path(path) { init(); }

namespace {

// The file's bytes; false when it cannot be opened.
bool readWhole(const QString& path, QByteArray* bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        bytes->clear();
        return false;
    }
    *bytes = file.readAll();
    return true;
}

}  // namespace

void DictFile::init() {
    m_exists = readWhole(m_path, &m_onDisk);
    if (!m_exists) {
        return;
    }
    m_counter = 0;
    const QVector<PhraseLine> lines = prefcenter::parsePhraseFile(m_onDisk);
    for (const PhraseLine& line : lines) {
        ++m_counter;
        m_entries.append(line.entry);
        m_lines.append(line);
    }
}

bool DictFile::rereadIfReplaced() {
    QByteArray now;
    if (readWhole(m_path, &now) == m_exists && now == m_onDisk) {
        return false;
    }
    qWarning().noquote() << "DictFile |" << m_path
                         << "changed since it was read: read again, the change applies to what it holds now";
    refresh();
    m_reloaded = true;
    return true;
}

bool DictFile::takeReloaded() { return std::exchange(m_reloaded, false); }

int DictFile::indexOfKey(const QString& key) const {
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].fourth == key) return i;
    }
    return -1;
}

int DictFile::currentIndexOf(const QString& key) {
    const int at = indexOfKey(key);
    const UserDict named = at >= 0 ? m_entries[at] : UserDict();
    if (!rereadIfReplaced() || at < 0) {
        return at;
    }
    for (int i = 0; i < m_entries.size(); ++i) {
        const UserDict& e = m_entries[i];
        if (e.first == named.first && e.second == named.second && e.third == named.third) return i;
    }
    qWarning().noquote() << "DictFile | the entry" << loggableText(named.first)
                         << "is not in the file read again, left out";
    return -1;
}

int DictFile::addUserDict(QString abbreviation, QString phrase, QString position) {
    rereadIfReplaced();
    ++m_counter;
    PhraseLine line;
    line.entry = {abbreviation, phrase, position, QString::number(m_counter)};
    line.parsed = true;
    m_entries.append(line.entry);
    m_lines.append(line);
    save();
    return m_counter;
}

void DictFile::deleteUserDict(QString key) {
    const int at = currentIndexOf(key);
    if (at >= 0) {
        m_entries.remove(at);
        m_lines.remove(at);
    }
    save();
}

void DictFile::updateUserDict(QString abbreviation, QString phrase, QString position, QString key) {
    const int at = currentIndexOf(key);
    if (at >= 0) {
        m_entries[at] = {abbreviation, phrase, position, m_entries[at].fourth};
        m_lines[at].parsed = true;
    }
    save();
}

void DictFile::save() {
    // Callers may change the vector they were handed; it is what gets written.
    QVector<PhraseLine> lines(m_entries.size());
    for (int i = 0; i < m_entries.size(); ++i) {
        lines[i].entry = m_entries[i];
        lines[i].parsed = i >= m_lines.size() || m_lines[i].parsed;
        if (!lines[i].parsed) lines[i].raw = m_lines[i].raw;
    }
    const QByteArray bytes = prefcenter::encodePhraseFile(lines);
    std::string error;
    if (sp::write_file_atomically(QFile::encodeName(m_path).toStdString(), bytes.constData(),
                                  static_cast<size_t>(bytes.size()), sp::AtomicWriteOptions::keepingAll(),
                                  &error) != sp::kAtomicWriteOk) {
        qWarning().noquote() << "DictFile::save | not written:" << QString::fromStdString(error);
        return;
    }
    m_onDisk = bytes;
    m_exists = true;
}

void DictFile::refresh() {
    m_entries.clear();
    m_lines.clear();
    init();
}
