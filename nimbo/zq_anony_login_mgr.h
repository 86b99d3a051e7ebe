// Anonymous login (command 1017, version 3.1): obtains a user id without an account.
#pragma once

#include "zq_nimbo_business_base.h"

class CZqAnonyLoginMgr : public ZqNimboBusinessBase {
public:
    void* encodeRequest(int* length) override;
    // Adds "uid" when the result code is "000000".
    void decodeResponse(void* data, int length,
                        std::unordered_map<std::string, std::string>& result) override;
    std::string getRequestVersion() override { return "3.1"; }
    std::string getRequestCmd() override { return "1017"; }
    void httpError(int status) override {}
    // Whenever the state file holds a user id or an account's id: while an account is
    // logged in the first is its session id. The login normally runs with neither.
    bool carriesSessionId() const override { return m_carriesSessionId; }
    virtual ~CZqAnonyLoginMgr() = default;

private:
    bool m_carriesSessionId = false;
};
