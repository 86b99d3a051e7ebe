// The user-data commands of CZqAccount: download (with the linked files), upload (a
// multipart body) and check.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "custom_phrase_convert.h"
#include "dongle_log.h"
#include "kestime_cfg.h"
#include "nimbo_config.h"
#include "sp_atomic_file.h"
#include "sp_file.h"
#include "sp_home.h"
#include "sp_time.h"
#include "zq_account.h"
#include "zq_account_xml.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

typedef std::unordered_map<std::string, std::string> ReplyMap;

// Marks the start of each part as "--" plus this text, and the end of the body as this text plus
// "--".
const char kBoundary[] = "=====tavrin_nimbo2.0_blc1.0_nextpart=====";

// A type the switch does not list yields null.
const char* contentTypeOf(ZqAccountResourceType type) {
    switch (type) {
        case RES_USER_DICT:
            return "application/x-dict";
        case RES_USER_CUSTOM:
            return "application/x-cp";
        case RES_USER_CONFIGURATION:
            return "application/x-set-linux";
    }
    return nullptr;
}

// A whole decimal number (no sign, no blanks); false otherwise.
bool parseType(const std::string& text, int* type) {
    // At most six digits, so atoi stays well inside int: "42" gives 42, while "", "-1", " 42" and
    // "1234567" are refused.
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *type = atoi(text.c_str());
    return true;
}

// Each part is a boundary line, a Content-Type line, a Content-Length line with the content's byte
// count, a blank line, the content and a closing CRLF.
void appendPart(std::string* body, const char* contentType, const std::string& content) {
    *body += std::string("--") + kBoundary + "\r\n";
    *body += std::string("Content-Type: ") + contentType + "\r\n";
    *body += "Content-Length:" + std::to_string(content.size()) + "\r\n\r\n";
    *body += content;
    *body += "\r\n";
}

}  // namespace

void CZqAccount::getResourcePath(ZqAccountResourceType type, std::string& path) {
    const std::optional<std::string> home = sp::find_home(sp::kHomeEmptyIsUnset);
    // Without a home folder, path is left as given. Callers pass an empty string, so an empty path
    // means no local file.
    if (!home) return;
    switch (type) {
        case RES_USER_DICT:
            path = *home + "/.config/tavrin/userdict.bin";
            return;
        case RES_USER_CUSTOM:
            path = *home + "/.config/tavrin/usercustom.bin";
            return;
        case RES_USER_CONFIGURATION:
            path = *home + "/.config/tavrin/inputmethod.ini";
            return;
    }
}

std::string CZqAccount::typeListText(const std::vector<ZqAccountResourceType>& types) {
    std::string text;
    for (ZqAccountResourceType t : types)
        text += (text.empty() ? "" : ",") + std::to_string(static_cast<int>(t));
    return text;
}

// Guards the download against reply items of kinds this request did not ask for.
bool CZqAccount::typeWasRequested(int type) const {
    for (ZqAccountResourceType t : resTypeVec_)
        if (static_cast<int>(t) == type) return true;
    return false;
}

// ---- requests --------------------------------------------------------------------

char* CZqAccount::encodeDownloadUserdataRequest(int* length) {
    // An empty list goes through refuse instead of building a document.
    if (resTypeVec_.empty()) return refuse(length, "empty type list");
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    XMLElement* param = newRequest(&doc, "downuserdata");
    nimbo::appendTextElement(param, "username", NimboConfig::getUsername());
    nimbo::appendTextElement(param, "type", typeListText(resTypeVec_));
    return nimbo::printToMalloc(&doc, length);
}

char* CZqAccount::encodeCheckUserdataRequest(int* length) {
    if (resTypeVec_.empty()) return refuse(length, "empty type list");
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    XMLElement* param = newRequest(&doc, "checkuserdata");
    nimbo::appendTextElement(param, "checktype", "0");
    nimbo::appendTextElement(param, "type", typeListText(resTypeVec_));
    return nimbo::printToMalloc(&doc, length);
}

char* CZqAccount::encodeUploadUserdataRequest(int* length) {
    std::string parts;
    std::vector<ZqAccountResourceType> included;
    for (ZqAccountResourceType type : resTypeVec_) {
        std::string path;
        getResourcePath(type, path);
        std::string content;
        // A kind goes into the upload only if it has a local path, reads whole and holds more than
        // four bytes; the custom phrases are converted to JSON first.
        if (path.empty() || sp::read_whole_file(path.c_str(), content) != 0 || content.size() <= 4) continue;
        // Prints each included file's size to standard output.
        printf("fileContent size: %d\n", static_cast<int>(content.size()));
        if (type == RES_USER_CUSTOM) content = nimbo::customPhrasesToJson(content);
        included.push_back(type);
        appendPart(&parts, contentTypeOf(type), content);
    }
    if (included.empty()) return nullptr;  // nothing to send; *length stays 0

    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    XMLElement* param = newRequest(&doc, "upuserdata");
    nimbo::appendTextElement(param, "username", NimboConfig::getUsername());
    nimbo::appendTextElement(param, "upmode", "0");
    nimbo::appendTextElement(param, "compress", "1");
    std::string list = typeListText(included);
    // sortidlist and type both carry the list of kinds actually included, not the kinds requested.
    nimbo::appendTextElement(param, "sortidlist", list);
    nimbo::appendTextElement(param, "type", list);
    int docLength = 0;
    char* printed = nimbo::printToMalloc(&doc, &docLength);
    if (!printed) return refuse(length, "document could not be printed");
    // The printed length is taken less one byte, the terminator, so the XML part carries only the
    // text.
    std::string xml(printed, static_cast<size_t>(docLength - 1));
    free(printed);

    // The body is the XML part first, then one part per included file, then the closing boundary.
    std::string body;
    appendPart(&body, "text/xml", xml);
    body += parts;
    body += std::string(kBoundary) + "--";
    // A zero byte ends the body and is counted in *length.
    body.push_back('\0');
    // The body is copied into malloc memory, the same kind that printToMalloc hands back.
    char* out = static_cast<char*>(malloc(body.size()));
    if (!out) return refuse(length, "out of memory");
    memcpy(out, body.data(), body.size());
    *length = static_cast<int>(body.size());
    return out;
}

// ---- replies ---------------------------------------------------------------------

void CZqAccount::decodeUploadUserdataResponse(void* data, int length, ReplyMap& result) {
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    nimbo::readReplyResult(&doc, data, length, result, "CZqAccount::decodeUploadUserdataResponse");
}

void CZqAccount::decodeDownloadUserdataResponse(void* data, int length, ReplyMap& result) {
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    XMLElement* top =
        nimbo::readReplyResult(&doc, data, length, result, "CZqAccount::decodeDownloadUserdataResponse");
    // Only a reply with the success code goes on to the linked files; other replies leave result
    // as readReplyResult filled it.
    if (!top || result["retcode"] != "000000") return;
    // Every linked file is fetched before any is written: a transfer given up
    // half-way leaves all the local files as they were.
    std::vector<LinkedCopy> ready;
    std::set<int> failed;
    for (XMLElement* item = top->FirstChildElement("userdata"); item;
         item = item->NextSiblingElement("userdata")) {
        LinkedCopy copy;
        switch (fetchLinkedItem(item, &copy)) {
            case LinkedFetch::Ready:
                ready.push_back(std::move(copy));
                break;
            case LinkedFetch::Failed:
                failed.insert(copy.type);
                break;
            case LinkedFetch::Nothing:
                break;
        }
    }
    // A cancelled transfer writes nothing and reports every requested type as not stored, even
    // those already fetched.
    if (httpRequest_.cancelled()) {
        DONGLELOG_INFO("CZqAccount::decodeDownloadUserdataResponse | cancelled, no file written");
        result[kNotStoredKey] = typeListText(resTypeVec_);
        return;
    }
    // What the service failed to deliver is only skipped; what came but could
    // not be written is reported apart, as the local disk's fault.
    std::set<int> stored, unwritten;
    for (const LinkedCopy& copy : ready) {
        std::string error;
        // Each copy is written on its own. A write that fails puts its type among the unwritten
        // ones, and the others still go.
        if (sp::write_file_atomically(copy.path, copy.bytes, sp::AtomicWriteOptions::userFile(), &error) !=
            0) {
            DONGLELOG_ERROR("CZqAccount::storeLinkedItem | type:%d, file not written: %s", copy.type,
                            error.c_str());
            unwritten.insert(copy.type);
        } else {
            stored.insert(copy.type);
        }
    }
    // Lists types in rising order and leaves out any type that some other item stored: if type 3
    // failed in one item but was written from another, it is not reported.
    auto listOf = [&stored](const std::set<int>& types) {
        std::string text;
        for (int type : types)
            if (!stored.count(type)) text += (text.empty() ? "" : ",") + std::to_string(type);
        return text;
    };
    const std::string notStored = listOf(unwritten), notDelivered = listOf(failed);
    // The keys are set only when non-empty, so their presence alone tells the manager of a
    // problem.
    if (!notStored.empty()) result[kNotStoredKey] = notStored;
    if (!notDelivered.empty()) result[kNotDeliveredKey] = notDelivered;
}

CZqAccount::LinkedFetch CZqAccount::fetchLinkedItem(XMLElement* item, LinkedCopy* copy) {
    // A missing type, link or compress element, an unreadable type or an unrequested kind give
    // Nothing and are not reported. Every later failure gives Failed with copy->type set.
    if (!item->FirstChildElement("type") || !item->FirstChildElement("linkurl") ||
        !item->FirstChildElement("compress"))
        return LinkedFetch::Nothing;
    std::string typeText = GetChildElementText(item, "type");
    std::string link = GetChildElementText(item, "linkurl");
    std::string compress = GetChildElementText(item, "compress");
    int type = 0;
    if (!parseType(typeText, &type)) {
        DONGLELOG_ERROR("CZqAccount::storeLinkedItem | item without a usable type, skipped");
        return LinkedFetch::Nothing;
    }
    if (!typeWasRequested(type)) {
        DONGLELOG_ERROR("CZqAccount::storeLinkedItem | type:%d was not asked for, skipped", type);
        return LinkedFetch::Nothing;
    }
    // From here on the kind was asked for: whatever keeps it from coming
    // whole is reported as not delivered.
    copy->type = type;
    getResourcePath(static_cast<ZqAccountResourceType>(type), copy->path);
    if (copy->path.empty() || link.empty()) {
        DONGLELOG_ERROR("CZqAccount::storeLinkedItem | type:%d, no link or no local path", type);
        return LinkedFetch::Failed;
    }
    // Prints the type and compress texts to standard output.
    printf("%s - %s\n", typeText.c_str(), compress.c_str());

    // The account's own handle is reused for each item, so the headers and body of the earlier
    // request are cleared first and the body is reset after the transfer.
    httpRequest_.clearHeader();
    httpRequest_.resetUrl(link.c_str());
    httpRequest_.setBody(nullptr, 0);
    void* raw = nullptr;
    long rawLength = 0;
    int status = 0;
    httpRequest_.setDownload(true);
    httpRequest_.httpPerform(&raw, &rawLength, &status);
    httpRequest_.resetBody();
    std::string& bytes = copy->bytes;
    // A transfer counts only with a buffer, status 200 and no cancellation; a zero-length body
    // passes here.
    bool fetched = raw && status == 200 && !httpRequest_.cancelled();
    if (fetched) bytes.assign(static_cast<const char*>(raw), static_cast<size_t>(rawLength));
    // The buffer is handed back whether or not the transfer counted.
    httpRequest_.httpFree(raw);
    if (!fetched) {
        DONGLELOG_ERROR("CZqAccount::storeLinkedItem | type:%d, fetch failed, status:%d", type, status);
        return LinkedFetch::Failed;
    }
    if (compress == "1") {
        // Only a complete stream counts: a cut or damaged one yields nothing.
        std::unique_ptr<CharBuffer> plain(
            encrypt_.nimboDecrypt(&bytes[0], static_cast<long>(bytes.size()), nullptr));
        if (!plain) {
            DONGLELOG_ERROR("CZqAccount::storeLinkedItem | type:%d, data does not decompress, skipped", type);
            return LinkedFetch::Failed;
        }
        // bytes now holds the plain data, which the checks below measure.
        bytes.assign(plain->begin(), plain->size());
    }
    // The account holds nothing of this kind: nothing to write, nothing lost.
    if (bytes.size() <= 4) {
        DONGLELOG_WARN("CZqAccount::storeLinkedItem | type:%d, only %zu bytes, skipped", type, bytes.size());
        return LinkedFetch::Nothing;
    }
    // The module would refuse to read such a settings file: it is not put in place.
    if (type == RES_USER_CONFIGURATION && bytes.size() > KestimeCfg::kMaxFileBytes) {
        DONGLELOG_ERROR("CZqAccount::storeLinkedItem | type:%d, %zu bytes, more than %zu, skipped", type,
                        bytes.size(), KestimeCfg::kMaxFileBytes);
        return LinkedFetch::Failed;
    }
    // Only the custom phrases travel as JSON; the other files are kept as they came.
    if (type == RES_USER_CUSTOM) {
        std::string image;
        // Refused drops the kind as not delivered, and Converted replaces the bytes with the
        // converted image. Any other result keeps the bytes as they came.
        nimbo::PhraseImport rc = nimbo::customPhrasesFromJson(bytes, &image);
        if (rc == nimbo::PhraseImport::Refused) return LinkedFetch::Failed;
        if (rc == nimbo::PhraseImport::Converted) bytes.swap(image);
    }
    return LinkedFetch::Ready;
}

void CZqAccount::decodeCheckUserdataResponse(void* data, int length, ReplyMap& result) {
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    XMLElement* top =
        nimbo::readReplyResult(&doc, data, length, result, "CZqAccount::decodeCheckUserdataResponse");
    if (!top || result["retcode"] != "000000") return;
    // Adds one set of entries per resdata item that carries all four fields and a numeric type: an
    // item with type text "7" adds "7-rescount", "7-resbytes", "7-lastuptime" and "7-localtime".
    for (XMLElement* item = top->FirstChildElement("resdata"); item;
         item = item->NextSiblingElement("resdata")) {
        if (!item->FirstChildElement("type") || !item->FirstChildElement("rescount") ||
            !item->FirstChildElement("resbytes") || !item->FirstChildElement("lastuptime"))
            continue;
        std::string t = GetChildElementText(item, "type");
        int type = 0;
        if (!parseType(t, &type)) continue;
        result[t + "-rescount"] = GetChildElementText(item, "rescount");
        result[t + "-resbytes"] = GetChildElementText(item, "resbytes");
        std::string upTime = GetChildElementText(item, "lastuptime");
        time_t seconds = 0;
        // An empty time stays 0; otherwise str_to_time turns the reply's text into seconds.
        if (!upTime.empty()) sp::str_to_time(upTime.c_str(), seconds);
        result[t + "-lastuptime"] = std::to_string(static_cast<long long>(seconds));
        std::string path;
        getResourcePath(static_cast<ZqAccountResourceType>(type), path);
        // No local path gives 0, and a negative modification time is also stored as 0, so both
        // sides compare as seconds with 0 for none.
        long local = path.empty() ? 0 : static_cast<long>(sp::get_file_mtime(path.c_str()));
        result[t + "-localtime"] = std::to_string(local < 0 ? 0 : local);
    }
}
