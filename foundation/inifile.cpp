/*
 * Keeps an INI document in memory as an ordered list of owned sections, each holding its items,
 * plus a name index that points at the same sections. Load reads the file, then parseLoaded walks
 * it line by line: blank and comment lines pile up until the next header or key line takes them as
 * its comment, and any text after the delimiter becomes that line's right comment. Keys that come
 * before the first header go to an unnamed section created first. Getters look a section up by its
 * exact name and use the first item with the key, while setters check their text so that serialize
 * writes something that loads back as the same document. Saving builds the text in list order and
 * hands it to the atomic-write helpers.
 */
#include "inifile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "sp_atomic_file.h"
#include "sp_file.h"

namespace inifile {

namespace {

// trim strips this set; because "\r" is in it, lines ending in CR LF load as if they ended in LF
// alone.
const char kBlanks[] = " \t\n\v\f\r";

// Either byte ends a line, so a written value holding one would load back as two lines.
bool hasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

// "#" stays the comment delimiter until SetCommentDelimiter changes it; loading, checking and
// serializing all use it.
IniFile::IniFile() : commentDelimiter("#") {}

IniFile::~IniFile() { release(); }

// The vector owns every section and the name map only points into it, so both are cleared
// together; the path goes too, so Save has no file until the next Load.
void IniFile::release() {
    for (IniSection* s : sections_vt) delete s;
    sections_vt.clear();
    sections_by_name.clear();
    iniFilePath.clear();
}

// ---- text helpers -------------------------------------------------------

void IniFile::trim(std::string& str) {
    // An explicit blank set: bytes of multi-byte UTF-8 characters are never removed,
    // whatever the locale.
    size_t first = str.find_first_not_of(kBlanks);
    // An all-blank string has no first non-blank byte and becomes empty.
    if (first == std::string::npos) {
        str.clear();
        return;
    }
    // Example: " \tkey = v \r" has first 2 and last 8, so substr(2, 7) gives "key = v".
    size_t last = str.find_last_not_of(kBlanks);
    str = str.substr(first, last - first + 1);
}

// Only leading copies of c are removed; a string made only of c becomes empty.
void IniFile::trimleft(std::string& str, char c) {
    size_t first = str.find_first_not_of(c);
    str.erase(0, first == std::string::npos ? str.size() : first);
}

// Same from the end: when find_last_not_of gives npos the erase starts at 0 and empties the
// string.
void IniFile::trimright(std::string& str, char c) {
    size_t last = str.find_last_not_of(c);
    str.erase(last == std::string::npos ? 0 : last + 1);
}

// compare clamps the count to str's length, so a str shorter than prefix compares unequal and
// gives false.
bool IniFile::StartWith(const std::string& str, const std::string& prefix) {
    return str.compare(0, prefix.size(), prefix) == 0;
}

// Only ASCII letters are folded to upper case; every other byte must match exactly.
bool IniFile::StringCmpIgnoreCase(const std::string& str1, const std::string& str2) {
    std::string a = str1, b = str2;
    for (char& c : a)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (char& c : b)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return a == b;
}

// Splits at the first sep: "a = b = c" with "=" gives "a" and "b = c". Without sep, all the
// trimmed text goes to left, right is emptied and the result is false.
bool IniFile::split(const std::string& str, const std::string& sep, std::string* left, std::string* right) {
    size_t pos = str.find(sep);
    if (pos == std::string::npos) {
        *left = str;
        trim(*left);
        right->clear();
        return false;
    }
    *left = str.substr(0, pos);
    *right = str.substr(pos + sep.size());
    trim(*left);
    trim(*right);
    return true;
}

// A line without "=" fails; the key is what comes before the first one, so a value may itself hold
// "=".
bool IniFile::parse(const std::string& content, std::string* key, std::string* value) {
    return split(content, "=", key, value);
}

bool IniFile::IsCommentLine(const std::string& str) { return StartWith(str, commentDelimiter); }

// ---- reading --------------------------------------------------------------

int IniFile::Load(const std::string& path) {
    // This form puts no limit on the file's size.
    std::string data;
    const int rc = sp::read_whole_file(path.c_str(), data);
    return parseLoaded(path, rc, data);
}

int IniFile::Load(const std::string& path, size_t maxBytes) {
    std::string data;
    const int rc = sp::read_regular_file(path.c_str(), maxBytes, false, data);
    // An oversized file returns before parseLoaded, so the document loaded earlier and its path
    // stay as they were.
    if (rc == EFBIG) {
        errMsg = path + " holds more than " + std::to_string(maxBytes) + " bytes";
        return ERR_FILE_TOO_LARGE;
    }
    return parseLoaded(path, rc, data);
}

int IniFile::parseLoaded(const std::string& path, int readResult, const std::string& data) {
    // The old document is dropped before the read result is judged, so a failed read leaves an
    // empty document whose path is still the requested one.
    release();
    iniFilePath = path;
    if (readResult != 0) {
        errMsg = "open" + path + " file failed";
        return ERR_OPEN_FILE_FAILED;
    }

    // Keys before the first header land here; being first in the list, its items are written
    // before any header.
    IniSection* current = new IniSection();
    addSection(current, false);
    std::string comment, rightComment;

    // Text is cut at each '\n'; a last line without one still counts.
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        std::string line = data.substr(start, end - start);
        start = end + 1;

        trim(line);
        // Blank lines add only delim to the gathered comment, so the blank lines above a key are
        // kept and written back with it.
        if (line.empty()) {
            comment += delim;
            continue;
        }
        if (IsCommentLine(line)) {
            comment += line + delim;
            continue;
        }
        // The right comment is the trimmed text after the first delimiter, without the delimiter:
        // "k = v # note" gives "k = v" and "note".
        std::string cleanLine;
        split(line, commentDelimiter, &cleanLine, &rightComment);
        int rc = StartWith(cleanLine, "[") ? UpdateSection(cleanLine, comment, rightComment, &current)
                                           : AddKeyValuePair(cleanLine, comment, rightComment, current);
        // The first bad line ends the load; sections and keys read before it stay in memory.
        if (rc != RET_OK) return rc;
        comment.clear();
        rightComment.clear();
    }
    return RET_OK;
}

int IniFile::UpdateSection(const std::string& cleanLine, const std::string& comment,
                           const std::string& rightComment, IniSection** section) {
    // Text after the first "]" is ignored, so "[a]b" names "a".
    size_t close = cleanLine.find(']');
    if (close == std::string::npos) {
        errMsg = "no matched ] found";
        return ERR_UNMATCHED_BRACKETS;
    }
    std::string name = cleanLine.substr(1, close - 1);
    // This is checked before trimming: "[]" is rejected here, but "[  ]" trims to "" and then
    // meets the unnamed section, giving ERR_SECTION_ALREADY_EXISTS.
    if (name.empty()) {
        errMsg = "section name is empty";
        return ERR_SECTION_EMPTY;
    }
    trim(name);
    // Names compare exactly, case included, so "[A]" and "[a]" are two sections.
    if (getSection(name) != nullptr) {
        errMsg = "section " + name + "already exist";
        return ERR_SECTION_ALREADY_EXISTS;
    }
    IniSection* s = new IniSection();
    s->name = name;
    s->comment = comment;
    s->rightComment = rightComment;
    // Later key lines go to this section because the caller's pointer now points at it.
    addSection(s, false);
    *section = s;
    return RET_OK;
}

int IniFile::AddKeyValuePair(const std::string& cleanLine, const std::string& comment,
                             const std::string& rightComment, IniSection* section) {
    IniItem item;
    if (!parse(cleanLine, &item.key, &item.value)) {
        errMsg = "parse line failed:" + cleanLine;
        return ERR_PARSE_KEY_VALUE_FAILED;
    }
    item.comment = comment;
    item.rightComment = rightComment;
    // Repeated keys are all kept in file order; getValue sees the first of them, GetValues sees
    // all.
    section->items.push_back(item);
    return RET_OK;
}

// ---- lookups --------------------------------------------------------------

void IniFile::addSection(IniSection* s, bool first) {
    // Inserting at the front keeps an unnamed section ahead of every header.
    if (first)
        sections_vt.insert(sections_vt.begin(), s);
    else
        sections_vt.push_back(s);
    // emplace leaves an existing entry in place; callers add a section only after getSection finds
    // none by that name.
    sections_by_name.emplace(s->name, s);
}

IniSection* IniFile::getSection(const std::string& name) {
    auto found = sections_by_name.find(name);
    return found == sections_by_name.end() ? nullptr : found->second;
}

int IniFile::getValue(const std::string& section, const std::string& key, std::string* value) {
    std::string comment;
    return getValue(section, key, value, &comment);
}

int IniFile::getValue(const std::string& section, const std::string& key, std::string* value,
                      std::string* comment) {
    IniSection* s = getSection(section);
    if (s == nullptr) {
        errMsg = "not find the section " + section;
        return ERR_NOT_FOUND_SECTION;
    }
    // The first item with the key wins.
    for (const IniItem& item : s->items) {
        if (item.key == key) {
            *value = item.value;
            *comment = item.comment;
            return RET_OK;
        }
    }
    errMsg = "not find the key " + key;
    return ERR_NOT_FOUND_KEY;
}

int IniFile::GetStringValue(const std::string& section, const std::string& key, std::string* value) {
    return getValue(section, key, value);
}

int IniFile::GetIntValue(const std::string& section, const std::string& key, int* value) {
    std::string text;
    // atoi runs even when the lookup fails, so *value becomes 0 then; "12px" gives 12, and "abc"
    // gives 0 with RET_OK.
    int rc = getValue(section, key, &text);
    *value = atoi(text.c_str());
    return rc;
}

int IniFile::GetDoubleValue(const std::string& section, const std::string& key, double* value) {
    std::string text;
    // Like GetIntValue: a failed lookup still sets *value, to 0.0.
    int rc = getValue(section, key, &text);
    *value = atof(text.c_str());
    return rc;
}

int IniFile::GetBoolValue(const std::string& section, const std::string& key, bool* value) {
    std::string text;
    int rc = getValue(section, key, &text);
    if (rc != RET_OK) return rc;
    // Only "true" and "false" in any ASCII case, and "1" and "0", are understood; any other text
    // leaves *value untouched yet returns RET_OK.
    if (StringCmpIgnoreCase(text, "true") || text == "1") {
        *value = true;
    } else if (StringCmpIgnoreCase(text, "false") || text == "0") {
        *value = false;
    }
    return RET_OK;
}

void IniFile::GetStringValueOrDefault(const std::string& section, const std::string& key, std::string* value,
                                      const std::string& defaultValue) {
    if (GetStringValue(section, key, value) != RET_OK) *value = defaultValue;
}

void IniFile::GetIntValueOrDefault(const std::string& section, const std::string& key, int* value,
                                   int defaultValue) {
    if (GetIntValue(section, key, value) != RET_OK) *value = defaultValue;
}

void IniFile::GetDoubleValueOrDefault(const std::string& section, const std::string& key, double* value,
                                      double defaultValue) {
    if (GetDoubleValue(section, key, value) != RET_OK) *value = defaultValue;
}

void IniFile::GetBoolValueOrDefault(const std::string& section, const std::string& key, bool* value,
                                    bool defaultValue) {
    // A present key holding text such as "yes" keeps whatever the caller had in *value, not
    // defaultValue, because GetBoolValue returns RET_OK.
    if (GetBoolValue(section, key, value) != RET_OK) *value = defaultValue;
}

int IniFile::GetComment(const std::string& section, const std::string& key, std::string* comment) {
    // The member pointers pick the comment field; an item's comment holds the gathered comment
    // lines with their delimiters and line ends.
    return getCommentField(section, key, &IniSection::comment, &IniItem::comment, comment);
}

int IniFile::GetRightComment(const std::string& section, const std::string& key, std::string* comment) {
    // The right comment is the text that stood after the delimiter, stored without it.
    return getCommentField(section, key, &IniSection::rightComment, &IniItem::rightComment, comment);
}

// An empty key names the section's own comment.
int IniFile::getCommentField(const std::string& section, const std::string& key,
                             std::string IniSection::*sectionField, std::string IniItem::*itemField,
                             std::string* comment) {
    IniSection* s = getSection(section);
    if (s == nullptr) {
        errMsg = "not find the section " + section;
        return ERR_NOT_FOUND_SECTION;
    }
    if (key.empty()) {
        *comment = s->*sectionField;
        return RET_OK;
    }
    for (const IniItem& item : s->items) {
        if (item.key == key) {
            *comment = item.*itemField;
            return RET_OK;
        }
    }
    errMsg = "not find the key " + key;
    return ERR_NOT_FOUND_KEY;
}

int IniFile::GetValues(const std::string& section, const std::string& key, std::vector<std::string>* values) {
    std::vector<std::string> comments;
    return GetValues(section, key, values, &comments);
}

int IniFile::GetValues(const std::string& section, const std::string& key, std::vector<std::string>* values,
                       std::vector<std::string>* comments) {
    // Both lists are emptied first, so they hold only this call's matches.
    values->clear();
    comments->clear();
    IniSection* s = getSection(section);
    if (s == nullptr) {
        errMsg = "not find the section " + section;
        return ERR_NOT_FOUND_SECTION;
    }
    for (const IniItem& item : s->items) {
        if (item.key == key) {
            values->push_back(item.value);
            comments->push_back(item.comment);
        }
    }
    if (values->empty()) {
        errMsg = "not find the key " + key;
        return ERR_NOT_FOUND_KEY;
    }
    return RET_OK;
}

int IniFile::GetSections(std::vector<std::string>* names) {
    // Appends without clearing: the count includes names already in the vector, and after any Load
    // the unnamed section adds "".
    for (const IniSection* s : sections_vt) names->push_back(s->name);
    return static_cast<int>(names->size());
}

// The unnamed section counts too.
int IniFile::GetSectionNum() { return static_cast<int>(sections_vt.size()); }

bool IniFile::HasSection(const std::string& name) { return getSection(name) != nullptr; }

bool IniFile::HasKey(const std::string& section, const std::string& key) {
    IniSection* s = getSection(section);
    if (s == nullptr) return false;
    for (const IniItem& item : s->items) {
        if (item.key == key) return true;
    }
    return false;
}

// ---- changes --------------------------------------------------------------

bool IniFile::checkWritable(const std::string& section, const std::string& key, const std::string& value) {
    // Each of these would come back from the file as a different document, or stop
    // the next load at a rejected line and so lose every later setting.
    std::string trimmedSection = section;
    // Loaded names are trimmed, so a name with outer blanks would come back as another name.
    trim(trimmedSection);
    // A "]" would end the header early, and the delimiter would turn the rest into a right
    // comment.
    bool badSection = hasLineBreak(section) || section.find(']') != std::string::npos ||
                      section.find(commentDelimiter) != std::string::npos || trimmedSection != section;
    // An "=" in a key would move the split, and a key starting with "[" would load as a header.
    bool badKey = hasLineBreak(key) || key.find('=') != std::string::npos ||
                  key.find(commentDelimiter) != std::string::npos || StartWith(key, "[");
    if (badSection || badKey || hasLineBreak(value)) {
        errMsg = "invalid text for key " + key + " of section " + section;
        return false;
    }
    return true;
}

bool IniFile::checkCommentText(const std::string& comment) {
    size_t start = 0;
    while (start < comment.size()) {
        size_t end = comment.find('\n', start);
        if (end == std::string::npos) end = comment.size();
        std::string line = comment.substr(start, end - start);
        start = end + 1;
        trim(line);
        if (!line.empty() && !IsCommentLine(line)) {
            errMsg = "comment line does not begin with " + commentDelimiter + ": " + line;
            return false;
        }
    }
    return true;
}

int IniFile::setValue(const std::string& section, const std::string& key, const std::string& value,
                      const std::string& comment) {
    if (!checkWritable(section, key, value)) return ERR_FAILED;
    // With the default delimiter, "note" is stored as "#note", so it loads back as a comment line.
    std::string fullComment = comment.empty() ? std::string() : commentDelimiter + comment;

    IniSection* s = getSection(section);
    if (s == nullptr) {
        s = new IniSection();
        s->name = section;
        // An empty name goes first so its keys are written before any header, where the loader
        // puts them back into the unnamed section.
        addSection(s, section.empty());
    }
    for (IniItem& item : s->items) {
        if (item.key == key) {
            item.value = value;
            // An existing key's comment is replaced too, so the Set*Value wrappers, which pass "",
            // clear it.
            item.comment = fullComment;
            return RET_OK;
        }
    }
    IniItem item;
    item.key = key;
    item.value = value;
    item.comment = fullComment;
    s->items.push_back(item);
    return RET_OK;
}

int IniFile::SetStringValue(const std::string& section, const std::string& key, const std::string& value) {
    return setValue(section, key, value, "");
}

int IniFile::SetIntValue(const std::string& section, const std::string& key, int value) {
    // 32 bytes hold any int in decimal.
    char buf[32];
    snprintf(buf, sizeof buf, "%d", value);
    return setValue(section, key, buf, "");
}

int IniFile::SetDoubleValue(const std::string& section, const std::string& key, double value) {
    // "%f" of a large double runs to hundreds of digits: size the text first.
    int len = snprintf(nullptr, 0, "%f", value);
    if (len < 0) len = 0;
    // The extra byte is for snprintf's terminator and is cut off afterwards; 1.5 gives "1.500000".
    std::string text(static_cast<size_t>(len) + 1, '\0');
    snprintf(&text[0], text.size(), "%f", value);
    text.resize(static_cast<size_t>(len));
    return setValue(section, key, text, "");
}

int IniFile::SetBoolValue(const std::string& section, const std::string& key, bool value) {
    // Written as "true" or "false", which GetBoolValue reads back.
    return setValue(section, key, value ? "true" : "false", "");
}

int IniFile::SetComment(const std::string& section, const std::string& key, const std::string& comment) {
    return setCommentField(section, key, &IniSection::comment, &IniItem::comment, comment,
                           &IniFile::checkCommentText);
}

int IniFile::SetRightComment(const std::string& section, const std::string& key,
                             const std::string& rightComment) {
    return setCommentField(section, key, &IniSection::rightComment, &IniItem::rightComment, rightComment,
                           &IniFile::checkRightCommentText);
}

// A right comment is written on its key's line, so a line break would start a line the loader
// reads as a key or header.
bool IniFile::checkRightCommentText(const std::string& rightComment) {
    if (!hasLineBreak(rightComment)) return true;
    errMsg = "right comment holds a line break";
    return false;
}

// A missing section is reported before a text that would break the file; an
// empty key names the section's own comment.
int IniFile::setCommentField(const std::string& section, const std::string& key,
                             std::string IniSection::*sectionField, std::string IniItem::*itemField,
                             const std::string& text, bool (IniFile::*textIsSafe)(const std::string&)) {
    IniSection* s = getSection(section);
    if (s == nullptr) {
        errMsg = "Not find the section " + section;
        return ERR_NOT_FOUND_SECTION;
    }
    // The check is passed as a member function pointer, so each comment kind gets its own rule
    // while the lookup code is shared.
    if (!(this->*textIsSafe)(text)) return ERR_FAILED;
    if (key.empty()) {
        s->*sectionField = text;
        return RET_OK;
    }
    for (IniItem& item : s->items) {
        if (item.key == key) {
            item.*itemField = text;
            return RET_OK;
        }
    }
    errMsg = "not find the key " + key;
    return ERR_NOT_FOUND_KEY;
}

void IniFile::DeleteSection(const std::string& section) {
    // Only the first section with that name is removed; deleting "" removes the unnamed section,
    // which setValue would create again at the front.
    for (auto it = sections_vt.begin(); it != sections_vt.end(); ++it) {
        if ((*it)->name == section) {
            sections_by_name.erase(section);
            delete *it;
            sections_vt.erase(it);
            return;
        }
    }
}

// Only the first matching item is removed; later repeats of the key stay.
void IniFile::DeleteKey(const std::string& section, const std::string& key) {
    IniSection* s = getSection(section);
    if (s == nullptr) return;
    for (auto it = s->items.begin(); it != s->items.end(); ++it) {
        if (it->key == key) {
            s->items.erase(it);
            return;
        }
    }
}

// Comments already stored keep the old delimiter's text, while serialize writes right comments and
// checks new text with the new one.
void IniFile::SetCommentDelimiter(const std::string& delimiter) {
    // An empty delimiter would make every line a comment and drop the whole file.
    if (!delimiter.empty()) commentDelimiter = delimiter;
}

const std::string& IniFile::GetErrMsg() { return errMsg; }

// ---- writing --------------------------------------------------------------

namespace {

// delim is added only when text does not already end in '\n', so a stored comment that ends with
// its own line end gets no blank line after it.
void endLine(std::string& text) {
    if (text.empty() || text.back() != '\n') text += delim;
}

}  // namespace

// Each section is written in list order as its comment, its header with the right comment, then
// each item with its comment, the layout parseLoaded reads.
std::string IniFile::serialize() {
    std::string text;
    for (const IniSection* s : sections_vt) {
        if (!s->comment.empty()) {
            text += s->comment;
            // Without a line end the header would be read back as part of the comment.
            endLine(text);
        }
        if (!s->name.empty()) {
            text += "[" + s->name + "]";
            if (!s->rightComment.empty()) text += " " + commentDelimiter + s->rightComment;
            text += delim;
        } else if (!s->rightComment.empty()) {
            text += " " + commentDelimiter + s->rightComment + delim;
        }
        for (const IniItem& item : s->items) {
            if (!item.comment.empty()) {
                text += item.comment;
                endLine(text);
            }
            text += item.key + "=" + item.value;
            if (!item.rightComment.empty()) text += " " + commentDelimiter + item.rightComment;
            endLine(text);
        }
    }
    return text;
}

// Writes to the path of the last Load; without a Load, or after release, that path is empty.
int IniFile::Save() { return SaveAs(iniFilePath); }

int IniFile::SaveAs(const std::string& path) { return saveWith(path, sp::AtomicWriteOptions::keepingAll()); }

int IniFile::SaveAsUserFile(const std::string& path) {
    return saveWith(path, sp::AtomicWriteOptions::userFile());
}

int IniFile::SaveAsUserFile(const std::string& path, const std::string& reservedTemp) {
    sp::AtomicWriteOptions options = sp::AtomicWriteOptions::userFile();
    // Only the reserved temp name differs from the plain user-file options.
    options.reserved_temp = reservedTemp;
    return saveWith(path, options);
}

int IniFile::saveWith(const std::string& path, const sp::AtomicWriteOptions& options) {
    std::string error;
    // The whole text is built before anything is written; on failure errMsg carries the helper's
    // message.
    if (sp::write_file_atomically(path, serialize(), options, &error) != 0) {
        errMsg = "save " + path + " file failed: " + error;
        return ERR_FAILED;
    }
    return RET_OK;
}

int IniFile::SaveWithin(const std::string& path) {
    std::string text = serialize();
    struct stat st;
    // When the new text is shorter than the regular file already there, it is padded with line
    // ends to the old size, so 100 bytes of text over a 120-byte file gets 20 '\n'; these load
    // back as blank lines.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<size_t>(st.st_size) > text.size())
        text.append(static_cast<size_t>(st.st_size) - text.size(), '\n');
    std::string error;
    if (sp::write_file_within(path, text, true, &error) != sp::kAtomicWriteOk) {
        errMsg = "save " + path + " within the file failed: " + error;
        return ERR_FAILED;
    }
    return RET_OK;
}

// Prints the whole in-memory document to standard output, including the path and the delimiter,
// for debugging.
void IniFile::print() {
    printf("############ print start ############\n");
    printf("filePath:[%s]\n", iniFilePath.c_str());
    printf("commentDelimiter:[%s]\n", commentDelimiter.c_str());
    for (const IniSection* s : sections_vt) {
        printf("comment :[\n%s]\n", s->comment.c_str());
        printf("section :\n[%s]\n", s->name.c_str());
        if (!s->rightComment.empty()) printf("rightComment:\n%s", s->rightComment.c_str());
        for (const IniItem& item : s->items) {
            printf("    comment :[\n%s]\n", item.comment.c_str());
            printf("    parm    :%s=%s\n", item.key.c_str(), item.value.c_str());
            if (!item.rightComment.empty()) {
                printf("    rcomment:[\n%s]\n", item.rightComment.c_str());
            }
        }
    }
    printf("############ print end ############\n");
}

}  // namespace inifile
