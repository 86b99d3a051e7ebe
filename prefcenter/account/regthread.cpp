#include "regthread.h"

#include "nimbo_api.h"

int RegThread::call(const std::string& phone, const std::string& password, std::string& errMsg) {
    return NimboApi::accountRegister(phone, password, errMsg);
}
