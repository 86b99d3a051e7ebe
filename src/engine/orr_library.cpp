#include "orr_library.h"

#include <dlfcn.h>

#include "dongle_log.h"

OrrFnPointer fnPointers[ORR_FN_COUNT] = {
    {"Orr_Control", nullptr},          {"Orr_Create", nullptr},           {"Orr_CreateInst", nullptr},
    {"Orr_Destory", nullptr},          {"Orr_DestoryInst", nullptr},      {"Orr_GetParam", nullptr},
    {"Orr_GetResult", nullptr},        {"Orr_PhoneNotation", nullptr},    {"Orr_ProcessKeys", nullptr},
    {"Orr_ResLoad", nullptr},          {"Orr_ResModify", nullptr},        {"Orr_ResQuery", nullptr},
    {"Orr_ResSave", nullptr},          {"Orr_ResUnLoad", nullptr},        {"Orr_SetParam", nullptr},
    {"Orr_UtilSimpleToTrad", nullptr}, {"Orr_UtilWordToPinyin", nullptr}, {"Orr_WordAssociation", nullptr},
};

void* hdll = nullptr;

#if defined(__SANITIZE_ADDRESS__)
#define ORR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORR_UNDER_ASAN 1
#endif
#endif

namespace {

int openFlags() {
    // The sanitizer runtimes refuse RTLD_DEEPBIND (they must see every call
    // of the library); the installed module binds deeply.
#if defined(ORR_UNDER_ASAN)
    return RTLD_LAZY | RTLD_GLOBAL;
#else
    return RTLD_LAZY | RTLD_GLOBAL | RTLD_DEEPBIND;
#endif
}

void clearTable() {
    for (OrrFnPointer& fn : fnPointers) fn.address = nullptr;
}

}  // namespace

int orrBindLibrary(const char* path) {
    mutex_guard<thread_mutex> guard(orrEngineMutex());
    orrUnbindLibrary();
    hdll = dlopen(path, openFlags());
    if (!hdll) {
        const char* err = dlerror();
        DONGLELOG_ERROR("Failed to load liborrery.so, error: %s\n", err ? err : "");
        return -1;
    }
    for (OrrFnPointer& fn : fnPointers) {
        dlerror();
        fn.address = dlsym(hdll, fn.name);
        if (!fn.address) {
            const char* err = dlerror();
            DONGLELOG_ERROR("Failed to get function %s pointer: %s\n", fn.name, err ? err : "");
            // A half-bound library is never called: the module runs without conversion.
            orrUnbindLibrary();
            return -1;
        }
        DONGLELOG_INFO("%s address: %p\n", fn.name, fn.address);
    }
    return 0;
}

void orrUnbindLibrary() {
    mutex_guard<thread_mutex> guard(orrEngineMutex());
    clearTable();
    if (hdll) {
        dlclose(hdll);
        hdll = nullptr;
    }
}

thread_mutex& orrEngineMutex() {
    // Never destroyed: a thread still inside the engine when the process ends
    // (a start-up that could not be stopped in time) still holds it.
    static thread_mutex* mutex = new thread_mutex;
    return *mutex;
}
