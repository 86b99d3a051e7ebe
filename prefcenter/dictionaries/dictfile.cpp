/*
 * Reads the custom phrase file into a list of entries, kept side by side with their loaded lines,
 * and writes the whole list back after each add, edit or delete. parsePhraseFile and
 * encodePhraseFile convert between the file's bytes and PhraseLine values; load fills m_entries
 * and m_lines from them and records the bytes in m_onDisk. Before each change the store compares
 * the file with m_onDisk, reads it again if it differs, and finds the named entry anew by its
 * texts. A failed write records its reason for takeSaveFailure, reads the file back and marks the
 * list reloaded for takeReloaded.
 */
#include "dictfile.h"

#include <QDebug>
#include <QFile>
#include <QStringList>
#include <QtEndian>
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
    // Half the bytes after the mark, rounded down: 7 bytes without a mark give 3 code units, so an
    // odd last byte is dropped.
    QString text((bytes.size() - from) / 2, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(bytes.constData() + from, text.size(), text.data());
    return text;
}

void appendUtf16Le(QByteArray& out, const QString& text) {
    // Grows the buffer by two bytes per code unit and writes them in place after the existing
    // bytes, so text already appended is never encoded again.
    const int at = out.size();
    out.resize(at + text.size() * 2);
    qToLittleEndian<char16_t>(text.constData(), text.size(), out.data() + at);
}

PhraseLine parseLine(const QString& raw, int key) {
    PhraseLine line;
    line.raw = raw;
    // The key is the line's number in the file, counted from 1, and is set even for lines that do
    // not parse.
    line.entry.fourth = QString::number(key);
    QString text = raw;
    // A trailing CR is ignored for parsing but stays in raw, so an unparsed line is written back
    // with it.
    if (text.endsWith('\r')) text.chop(1);
    if (text.isEmpty()) return line;
    // Exactly one '=' and, after it, exactly one ',': "ab=2,hello" gives first "ab", third "2"
    // (the position) and second "hello"; "a=b=c" or "ab=2" stay unparsed.
    const QStringList abbreviation = text.split('=');
    if (abbreviation.size() != 2) return line;
    line.entry.first = abbreviation[0];
    const QStringList rest = abbreviation[1].split(',');
    if (rest.size() != 2) return line;
    line.entry.third = rest[0];
    line.entry.second = rest[1];
    line.parsed = true;
    // Rebuilt from the entry when written; a list of many phrases keeps no second copy.
    line.raw.clear();
    return line;
}

}  // namespace

QVector<PhraseLine> parsePhraseFile(const QByteArray& bytes) {
    // Only FF FE at the very start counts as the mark and is skipped; anything else is decoded
    // from byte 0.
    const bool marked = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                        static_cast<unsigned char>(bytes[1]) == 0xFE;
    if (!bytes.isEmpty() && !marked) {
        qWarning().noquote() << "DictFile::init | no byte-order mark, read as UTF-16LE all the same";
    }
    if (bytes.size() % 2 != 0) {
        qWarning().noquote() << "DictFile::init | odd length" << bytes.size() << ", last byte ignored";
    }
    // Empty bytes split into one empty string, which the next step removes, so an empty file gives
    // no lines.
    QStringList raws = decodeUtf16Le(bytes, marked ? 2 : 0).split('\n');
    // The newline ends the last line; it does not start another.
    if (raws.last().isEmpty()) raws.removeLast();
    QVector<PhraseLine> lines;
    lines.reserve(raws.size());
    for (const QString& raw : raws) {
        // lines.size() + 1, taken before the append, is this line's number counted from 1.
        lines.append(parseLine(raw, lines.size() + 1));
        if (!lines.last().parsed) {
            qWarning().noquote() << "DictFile::init | line" << lines.size()
                                 << "not understood, kept as it is";
        }
    }
    return lines;
}

QByteArray encodePhraseFile(const QVector<PhraseLine>& lines) {
    static const QString equals('='), comma(','), newline('\n');
    // Every save starts with the mark, whether or not the file read had one, and every line, the
    // last included, ends with a newline.
    QByteArray out("\xFF\xFE", 2);
    // Room for a typical line each, so a long list is seldom moved while it grows.
    out.reserve(2 + lines.size() * 32);
    for (const PhraseLine& line : lines) {
        const UserDict& e = line.entry;
        if (line.parsed) {
            // A parsed line is written as abbreviation=position,phrase, without any CR it had.
            for (const QString* part : {&e.first, &equals, &e.third, &comma, &e.second})
                appendUtf16Le(out, *part);
        } else {
            appendUtf16Le(out, line.raw);
        }
        appendUtf16Le(out, newline);
    }
    return out;
}

QString passwordHomePath(const char* relative) {
    const std::optional<std::string> home = sp::find_home(sp::kHomePasswordFirst);
    return QString::fromStdString(home.value_or(std::string())) + QString::fromUtf8(relative);
}

}  // namespace prefcenter

using prefcenter::PhraseLine;

// Delegates so the default store opens the phrase file under the password-database home and loads
// it at once.
DictFile::DictFile() : DictFile(prefcenter::passwordHomePath(prefcenter::kPhraseFile)) {}

DictFile::DictFile(const QString& path) : m_path(path) { init(); }

namespace {

// The file's bytes; false when it cannot be opened.
bool readWhole(const QString& path, QByteArray* bytes) {
    QFile file(path);
    // A file that cannot be opened reads as no bytes, and refreshIfChanged compares that together
    // with the existence flag.
    if (!file.open(QIODevice::ReadOnly)) {
        bytes->clear();
        return false;
    }
    *bytes = file.readAll();
    return true;
}

}  // namespace

void DictFile::init() {
    QByteArray bytes;
    const bool exists = readWhole(m_path, &bytes);
    load(exists, bytes);
}

void DictFile::load(bool exists, const QByteArray& bytes) {
    m_exists = exists;
    m_onDisk = bytes;
    // Without a readable file the entries and counter are left as they are; load appends, so every
    // reload path clears the lists first.
    if (!m_exists) {
        return;
    }
    // The counter ends as the number of lines, so the first entry added after loading 4 lines gets
    // key 5.
    m_counter = 0;
    const QVector<PhraseLine> lines = prefcenter::parsePhraseFile(m_onDisk);
    m_entries.reserve(m_entries.size() + lines.size());
    m_lines.reserve(m_lines.size() + lines.size());
    for (const PhraseLine& line : lines) {
        ++m_counter;
        m_entries.append(line.entry);
        m_lines.append(line);
    }
}

bool DictFile::rereadIfReplaced() {
    if (!refreshIfChanged()) {
        return false;
    }
    qWarning().noquote() << "DictFile |" << m_path
                         << "changed since it was read: read again, the change applies to what it holds now";
    m_reloaded = true;
    return true;
}

bool DictFile::refreshIfChanged() {
    QByteArray now;
    const bool exists = readWhole(m_path, &now);
    // Equal existence and equal bytes mean the file is what this store last read or wrote; a
    // successful save updates m_onDisk, so the store's own writes never count as a change.
    if (exists == m_exists && now == m_onDisk) {
        return false;
    }
    m_entries.clear();
    m_lines.clear();
    load(exists, now);
    return true;
}

bool DictFile::takeReloaded() { return std::exchange(m_reloaded, false); }

FileFolderCommon::SaveFailure DictFile::takeSaveFailure() { return std::exchange(m_failure, SaveFailure()); }

int DictFile::indexOfKey(const QString& key) const {
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].fourth == key) return i;
    }
    return -1;
}

int DictFile::currentIndexOf(const QString& key) {
    const int at = indexOfKey(key);
    // The entry is copied before the reread, because the reread replaces m_entries and the key may
    // then name a different line.
    const UserDict named = at >= 0 ? m_entries[at] : UserDict();
    if (!rereadIfReplaced() || at < 0) {
        return at;
    }
    // The first entry with the same three texts wins: key 3, after a line was inserted above it,
    // is found at index 3 with key 4.
    for (int i = 0; i < m_entries.size(); ++i) {
        const UserDict& e = m_entries[i];
        if (e.first == named.first && e.second == named.second && e.third == named.third) return i;
    }
    qWarning().noquote() << "DictFile | the entry" << loggableText(named.first)
                         << "is not in the file read again, left out";
    return -1;
}

int DictFile::addUserDict(QString abbreviation, QString phrase, QString position) {
    // Read first so the new key follows the current file's line count and the append goes onto
    // that file's list.
    rereadIfReplaced();
    ++m_counter;
    PhraseLine line;
    line.entry = {abbreviation, phrase, position, QString::number(m_counter)};
    line.parsed = true;
    m_entries.append(line.entry);
    m_lines.append(line);
    save();
    // Returned even when the write failed; the failure reaches the caller through takeSaveFailure.
    return m_counter;
}

void DictFile::deleteUserDict(QString key) {
    const int at = currentIndexOf(key);
    if (at >= 0) {
        m_entries.remove(at);
        m_lines.remove(at);
    }
    // Saves even when the key was not found, which writes the list as it now stands.
    save();
}

void DictFile::updateUserDict(QString abbreviation, QString phrase, QString position, QString key) {
    const int at = currentIndexOf(key);
    if (at >= 0) {
        // The key is kept, and the line is marked parsed so it is rebuilt from the new texts
        // rather than from its old raw text.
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
        // Entries beyond m_lines, appended directly to the vector getUserDict hands out, have no
        // loaded line and are written as parsed.
        lines[i].parsed = i >= m_lines.size() || m_lines[i].parsed;
        if (!lines[i].parsed) lines[i].raw = m_lines[i].raw;
    }
    const QByteArray bytes = prefcenter::encodePhraseFile(lines);
    std::string error;
    if (sp::write_file_atomically(QFile::encodeName(m_path).toStdString(), bytes.constData(),
                                  static_cast<size_t>(bytes.size()), sp::AtomicWriteOptions::userFile(),
                                  &error) != sp::kAtomicWriteOk) {
        qWarning().noquote() << "DictFile::save | not written:" << QString::fromStdString(error)
                             << "; the list goes back to what" << m_path << "holds";
        // The writer names the step and the system's reason: the user is told the reason.
        const QString why = QString::fromStdString(error);
        // Keeps the text after the last ": ", so an error "rename: Permission denied" gives
        // "Permission denied"; without ": " the whole text is kept.
        const int colon = why.lastIndexOf(QLatin1String(": "));
        m_failure = {m_path, colon >= 0 ? why.mid(colon + 2) : why};
        // refresh reads the file back, so the list drops the unwritten change and matches the
        // disk; m_reloaded then tells the table to read its rows anew.
        refresh();
        m_reloaded = true;
        return;
    }
    // Recording the written bytes keeps the next rereadIfReplaced from taking this write for a
    // replacement.
    m_onDisk = bytes;
    m_exists = true;
}

void DictFile::refresh() {
    // Cleared first because load appends to the lists.
    m_entries.clear();
    m_lines.clear();
    init();
}
