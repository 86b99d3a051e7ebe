// Upload of the crash-dump folder (command 1002, version 3.1): one JSON document with
// the text of each dump file of the batch, in a MIME part.
#pragma once

#include <string>
#include <vector>

#include "zq_nimbo_business_base.h"

class CZqUplogMgr : public ZqNimboBusinessBase {
public:
    // At most this many bytes of dump files go into one upload.
    static const unsigned long long kMaxBatchBytes = 1499999;

    void* encodeRequest(int* length) override;
    void decodeResponse(void* data, int length,
                        std::unordered_map<std::string, std::string>& result) override;
    std::string getRequestVersion() override { return "3.1"; }
    std::string getRequestCmd() override { return "1002"; }
    void httpError(int status) override {}
    virtual ~CZqUplogMgr() = default;

    // The longest leading run of the listing whose sizes add up to kMaxBatchBytes at most.
    static std::vector<std::string> selectBatch(const std::vector<std::string>& files);
    void notifyOperatorLogFile(const std::vector<std::string>& files) { m_operatorLogFile = files; }
    // The upload document of the batch. Files that can no longer be read are left out
    // of the document and dropped from the batch, so they are never deleted unsent.
    std::string operatorCodeLog();
    // Deletes the files that the last document carried.
    void removeSentFiles();

    const std::vector<std::string>& operatorLogFile() const { return m_operatorLogFile; }

private:
    std::vector<std::string> m_operatorLogFile;
};

// The whole content of a regular file, not through a link, plus one zero byte
// (release with delete[]); null when it cannot be read. `size` receives its length.
char* getTextFromFile(const std::string& path, size_t* size = nullptr);
