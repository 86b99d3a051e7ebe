// The run-time binding of the conversion engine library: its handle, the
// table of its 18 entry points and the one lock through which every thread
// enters the engine.
#pragma once

#include "orrery/orr_sdk.h"
#include "thread_mutex.h"

// Where the installed module finds the engine.
#define ORR_LIBRARY_PATH "/usr/lib/kestime/liborrery.so"

// Positions in fnPointers, in ascending byte order of the names.
enum OrrFnId {
    ORR_FN_CONTROL,
    ORR_FN_CREATE,
    ORR_FN_CREATE_INST,
    ORR_FN_DESTORY,
    ORR_FN_DESTORY_INST,
    ORR_FN_GET_PARAM,
    ORR_FN_GET_RESULT,
    ORR_FN_PHONE_NOTATION,
    ORR_FN_PROCESS_KEYS,
    ORR_FN_RES_LOAD,
    ORR_FN_RES_MODIFY,
    ORR_FN_RES_QUERY,
    ORR_FN_RES_SAVE,
    ORR_FN_RES_UNLOAD,
    ORR_FN_SET_PARAM,
    ORR_FN_UTIL_SIMPLE_TO_TRAD,
    ORR_FN_UTIL_WORD_TO_PINYIN,
    ORR_FN_WORD_ASSOCIATION,
    ORR_FN_COUNT
};

struct OrrFnPointer {
    const char* name;
    void* address;  // null until bound
};

// Process-wide; written only while binding, before other threads use the engine.
extern OrrFnPointer fnPointers[ORR_FN_COUNT];
extern void* hdll;

// Opens the library and binds every name; 0, or -1 (nothing stays bound).
int orrBindLibrary(const char* path);
// Forgets the entry points and closes the library; nothing when none is open.
void orrUnbindLibrary();

// The recursive lock held around every engine entry, so that fcitx's main
// thread and the panel dispatch threads enter the engine one at a time.
// A caller that needs several calls to stay together may hold it as well.
thread_mutex& orrEngineMutex();

// The typed entry point, or null when it is not bound.
template <typename Fn>
Fn orrFunction(OrrFnId id) {
    return reinterpret_cast<Fn>(fnPointers[id].address);
}

#define ORR_FN(name, id) orrFunction<decltype(&name)>(id)
