// INI documents: read a file into ordered sections and key lines, look values up,
// change them and write the whole document back with its comment and blank lines
// kept in front of the entries they precede.
//
// "#" starts a comment line and a right comment; ";" does not. Values are kept
// exactly as written (quotes and escape sequences included). Failures are integer
// result codes with a message in GetErrMsg().
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace sp {
struct AtomicWriteOptions;
}  // namespace sp

namespace inifile {

// Line end of every line written and of every line kept in a comment.
const char delim[] = "\n";

// Result codes; the message of the last failure is in IniFile::GetErrMsg().
enum IniResult {
    RET_OK = 0,
    ERR_UNMATCHED_BRACKETS = 2,  // "no matched ] found"
    ERR_SECTION_EMPTY = 3,       // "section name is empty"
    ERR_SECTION_ALREADY_EXISTS = 4,
    ERR_PARSE_KEY_VALUE_FAILED = 5,
    ERR_OPEN_FILE_FAILED = 6,
    ERR_FILE_TOO_LARGE = 7,  // refused by a bounded load; the document is left as it was
    ERR_NOT_FOUND_KEY = 8,
    ERR_NOT_FOUND_SECTION = 9,
    // Not produced by reading: a save that could not be completed, or a text that
    // would not survive being written and read back.
    ERR_FAILED = -1,
};

struct IniItem {
    std::string key;
    std::string value;
    std::string comment;       // comment and blank lines directly above, each ending in delim
    std::string rightComment;  // text after the delimiter on the line itself
};

typedef std::vector<IniItem>::iterator IniItem_it;

struct IniSection {
    std::string name;  // empty for the anonymous section
    std::string comment;
    std::string rightComment;
    std::vector<IniItem> items;

    IniItem_it begin() { return items.begin(); }
    IniItem_it end() { return items.end(); }
};

class IniFile {
public:
    IniFile();
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    int Load(const std::string& path);
    // Loads only a regular file of at most maxBytes, read without waiting on it.
    // A larger one gives ERR_FILE_TOO_LARGE and leaves the document as it was;
    // anything else that is not a readable regular file, ERR_OPEN_FILE_FAILED.
    int Load(const std::string& path, size_t maxBytes);
    int Save();
    // Writes through a temporary file in the same folder renamed over the target,
    // so a failed save never leaves a truncated file. 0, or ERR_FAILED.
    int SaveAs(const std::string& path);
    // The same for a file of the user's own: the user's alone, whatever mode an
    // earlier writer gave it (see sp::AtomicWriteOptions::userFile).
    int SaveAsUserFile(const std::string& path);
    // The same into the room that sp::reserve_room_for_save held for it.
    int SaveAsUserFile(const std::string& path, const std::string& reservedTemp);
    // For a save the disk has no room for (full): the document written over
    // the file's own bytes when it is no longer than the file, padded with
    // blank lines (which read as nothing) to its length, in one write
    // (sp::write_file_within). 0, or ERR_FAILED.
    int SaveWithin(const std::string& path);

    int GetStringValue(const std::string& section, const std::string& key, std::string* value);
    int GetIntValue(const std::string& section, const std::string& key, int* value);
    int GetDoubleValue(const std::string& section, const std::string& key, double* value);
    int GetBoolValue(const std::string& section, const std::string& key, bool* value);

    void GetStringValueOrDefault(const std::string& section, const std::string& key, std::string* value,
                                 const std::string& defaultValue);
    void GetIntValueOrDefault(const std::string& section, const std::string& key, int* value,
                              int defaultValue);
    void GetDoubleValueOrDefault(const std::string& section, const std::string& key, double* value,
                                 double defaultValue);
    void GetBoolValueOrDefault(const std::string& section, const std::string& key, bool* value,
                               bool defaultValue);

    int GetComment(const std::string& section, const std::string& key, std::string* comment);
    int GetRightComment(const std::string& section, const std::string& key, std::string* comment);
    int GetValues(const std::string& section, const std::string& key, std::vector<std::string>* values);

    int GetSections(std::vector<std::string>* names);
    int GetSectionNum();
    IniSection* getSection(const std::string& name);
    bool HasSection(const std::string& name);
    bool HasKey(const std::string& section, const std::string& key);

    int SetStringValue(const std::string& section, const std::string& key, const std::string& value);
    int SetIntValue(const std::string& section, const std::string& key, int value);
    int SetDoubleValue(const std::string& section, const std::string& key, double value);
    int SetBoolValue(const std::string& section, const std::string& key, bool value);
    int SetComment(const std::string& section, const std::string& key, const std::string& comment);
    int SetRightComment(const std::string& section, const std::string& key, const std::string& rightComment);

    void DeleteSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

    void SetCommentDelimiter(const std::string& delimiter);
    const std::string& GetErrMsg();

    // Debug dump of the whole document to standard output.
    void print();

private:
    static void trim(std::string& str);
    static void trimleft(std::string& str, char c = ' ');
    static void trimright(std::string& str, char c = ' ');
    static bool StartWith(const std::string& str, const std::string& prefix);
    static bool StringCmpIgnoreCase(const std::string& str1, const std::string& str2);

    bool split(const std::string& str, const std::string& sep, std::string* left, std::string* right);
    bool parse(const std::string& content, std::string* key, std::string* value);
    bool IsCommentLine(const std::string& str);
    int UpdateSection(const std::string& cleanLine, const std::string& comment,
                      const std::string& rightComment, IniSection** section);
    int AddKeyValuePair(const std::string& cleanLine, const std::string& comment,
                        const std::string& rightComment, IniSection* section);
    void release();
    // Replaces the document by the parse of data, read from path with readResult.
    int parseLoaded(const std::string& path, int readResult, const std::string& data);
    int getCommentField(const std::string& section, const std::string& key,
                        std::string IniSection::*sectionField, std::string IniItem::*itemField,
                        std::string* comment);
    int setCommentField(const std::string& section, const std::string& key,
                        std::string IniSection::*sectionField, std::string IniItem::*itemField,
                        const std::string& text, bool (IniFile::*textIsSafe)(const std::string&));
    bool checkRightCommentText(const std::string& rightComment);

    int getValue(const std::string& section, const std::string& key, std::string* value);
    int getValue(const std::string& section, const std::string& key, std::string* value,
                 std::string* comment);
    int GetValues(const std::string& section, const std::string& key, std::vector<std::string>* values,
                  std::vector<std::string>* comments);
    int setValue(const std::string& section, const std::string& key, const std::string& value,
                 const std::string& comment);

    // Texts that a save would turn into a different or unreadable document.
    bool checkWritable(const std::string& section, const std::string& key, const std::string& value);
    bool checkCommentText(const std::string& comment);
    std::string serialize();
    int saveWith(const std::string& path, const sp::AtomicWriteOptions& options);

    // Adds s to the list (first or last) and to the index by name.
    void addSection(IniSection* s, bool first);

    std::vector<IniSection*> sections_vt;
    // The same sections by name, so a look-up (and the repeated-header check while
    // loading) does not scan the list.
    std::unordered_map<std::string, IniSection*> sections_by_name;
    std::string iniFilePath;
    std::string commentDelimiter;
    std::string errMsg;
};

}  // namespace inifile
