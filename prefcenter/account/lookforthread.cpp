/*
 * Supplies the base thread's single call: a password change through NimboApi::modifyPassword, with
 * the cancel flag passed on.
 */
#include "lookforthread.h"

#include "nimbo_api.h"

int LookforThread::call(const std::string& phone, const std::string& password, std::string& errMsg,
                        const std::atomic<bool>& cancel) {
    return NimboApi::modifyPassword(phone, password, errMsg, cancel);
}
