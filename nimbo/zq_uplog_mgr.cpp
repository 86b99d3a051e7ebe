/*
 * Packs a batch of crash-dump files into one JSON upload, and deletes them only once the manager
 * has seen the upload accepted. The manager picks the batch with selectBatch and hands it over
 * with notifyOperatorLogFile. Request encoding then calls operatorCodeLog, which trims the batch
 * to the files it could read. removeSentFiles deletes exactly that trimmed list.
 */
#include "zq_uplog_mgr.h"

#include <fcntl.h>
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Uplog.pb.h"
#include "dongle_log.h"
#include "proto_buffer.h"
#include "reply_status.h"
#include "zq_file_system.h"
#include "zq_nimbo_base_info.h"

char* getTextFromFile(const std::string& path, size_t* size) {
    if (size) *size = 0;
    // O_NOFOLLOW makes a link at the path fail the open, and a non-regular file or one over the
    // batch limit is refused before any byte is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > CZqUplogMgr::kMaxBatchBytes) {
        ::close(fd);
        return nullptr;
    }
    size_t length = static_cast<size_t>(st.st_size);
    char* text = new char[length + 1];
    memset(text, 0, length + 1);
    size_t done = 0;
    // read may return fewer bytes than asked, so it loops until the size taken by fstat is
    // reached. The buffer was zeroed, so the text stays terminated whatever is read.
    while (done < length) {
        ssize_t n = ::read(fd, text + done, length - done);
        if (n < 0) {
            delete[] text;
            ::close(fd);
            return nullptr;
        }
        if (n == 0) break;  // shrank since the size was taken
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (size) *size = done;
    return text;
}

std::vector<std::string> CZqUplogMgr::selectBatch(const std::vector<std::string>& files) {
    std::vector<std::string> batch;
    // 64-bit: sizes of large files cannot wrap the total back under the limit.
    unsigned long long total = 0;
    for (const std::string& path : files) {
        total += ZqFileSystem::instance()->getFileSize(path);
        // Stops at the first file that would pass the limit: sizes 1,000,000 and 600,000 give a
        // total of 1,600,000, over 1,499,999, so only the first goes.
        if (total > kMaxBatchBytes) break;
        batch.push_back(path);
    }
    return batch;
}

std::string CZqUplogMgr::operatorCodeLog() {
    // The counter lives across calls, so numbers run on from batch to batch; after FT9999 it wraps
    // to FT0000.
    static int opcode = 0;
    Json::Value document(Json::objectValue);
    document["oplog"] = Json::Value(Json::arrayValue);
    std::vector<std::string> sent;
    for (const std::string& path : m_operatorLogFile) {
        char* text = getTextFromFile(path);
        if (!text) {
            DONGLELOG_ERROR("CZqUplogMgr::operatorCodeLog | a dump file cannot be read, kept for later");
            continue;
        }
        if (++opcode > 9999) opcode = 0;
        char number[16];
        snprintf(number, sizeof number, "FT%04d", opcode);
        Json::Value item(Json::objectValue);
        item["opcode"] = number;
        item["text"] = std::string(text);  // up to the first zero byte
        delete[] text;
        document["oplog"].append(item);
        sent.push_back(path);
    }
    // The batch now holds only the files put in the document.
    m_operatorLogFile.swap(sent);
    return document.toStyledString();
}

void CZqUplogMgr::removeSentFiles() {
    for (const std::string& path : m_operatorLogFile)
        if (::remove(path.c_str()) != 0)
            DONGLELOG_WARN("CZqUplogMgr::removeSentFiles | a sent dump file could not be deleted");
}

void* CZqUplogMgr::encodeRequest(int* length) {
    *length = 0;
    CZqNimboBaseInfo* info = CZqNimboBaseInfo::getNimboBaseInfo();
    UplogRequest request;
    CommonRequest* base = request.mutable_base();
    base->set_uid(info->getUid());
    base->set_appid(info->getAppID());
    base->set_df(info->getInstallDf());
    base->set_version(info->getVersion());
    base->set_pkgname(info->getPackageName());
    base->set_ua(info->getUserAgent());
    std::string json = operatorCodeLog();
    // Every file of the batch vanished: nothing to send.
    if (m_operatorLogFile.empty()) return nullptr;
    MimePart* part = base->add_mimes();
    part->set_contenttype("application/json");
    part->set_data(json);
    // The length goes as the decimal text of the JSON's byte count.
    part->set_contentlength(std::to_string(json.size()));
    return nimbo::serializeToMalloc(request, length);
}

void CZqUplogMgr::decodeResponse(void* data, int length,
                                 std::unordered_map<std::string, std::string>& result) {
    UplogResponse response;
    if (!nimbo::parseReply(&response, data, length, "CZqUplogMgr::decodeResponse")) return;
    // Deleting waits for the manager: only a status 200 with "000000" counts.
    nimbo::storeReplyStatus(response.base(), result);
}
