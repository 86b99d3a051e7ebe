/*
 * Supplies the base thread's single call: registration through NimboApi::accountRegister, with the
 * cancel flag passed on.
 */
#include "regthread.h"

#include "nimbo_api.h"

int RegThread::call(const std::string& phone, const std::string& password, std::string& errMsg,
                    const std::atomic<bool>& cancel) {
    return NimboApi::accountRegister(phone, password, errMsg, cancel);
}
