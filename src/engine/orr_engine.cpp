/*
 * Owns the engine handle. LoadLibrary binds the library, Init creates the handle, instances are
 * made and freed through it, and Release destroys it. Each call takes the engine mutex and answers
 * -1 when the bound function or the handle is missing. The reload workers for the user dictionary
 * and custom phrases are drained before the handle or the buffers they feed go away.
 */
#include "orr_engine.h"

#include <cstdio>
#include <cstring>

#include "dongle_log.h"
#include "orr_library.h"
#include "utf_convert.h"

namespace {

const int kWordUnits = ORR_WORD_UNITS;

typedef mutex_guard<thread_mutex> EngineGuard;

}  // namespace

Engine::~Engine() {
    // No lock here: at process end the engine mutex may be gone already.
    for (FileReload* reload : {&userdictReload_, &customReload_}) {
        // A waiting reload is dropped and a running one is waited for, so no reload job is still
        // running past this point.
        reload->thread.dropWaiting();
        reload->thread.waitIdle();
    }
    // At process end the engine may still hold the buffers; they are freed only
    // once nothing can read them any more.
    if (pInterface_) return;
    takeReload(RESID_USER_DICT);
    takeReload(RESID_CUSTOM);
    releaseAll();
}

int Engine::LoadLibrary() { return LoadLibrary(ORR_LIBRARY_PATH); }

int Engine::LoadLibrary(const char* path) { return orrBindLibrary(path); }

int Engine::UnloadLibrary() {
    orrUnbindLibrary();
    return 0;
}

int Engine::Init(const char* resourceDir) {
    EngineGuard guard(orrEngineMutex());
    auto fn = ORR_FN(Orr_Create, ORR_FN_CREATE);
    if (!fn) return -1;
    return fn(&pInterface_, resourceDir);
}

int Engine::Release() {
    EngineGuard guard(orrEngineMutex());
    auto fn = ORR_FN(Orr_Destory, ORR_FN_DESTORY);
    if (!fn || !pInterface_) return -1;
    // finishReloads runs while the handle still exists, before the engine is destroyed.
    finishReloads();
    const int rc = fn(pInterface_);
    // The handle is gone whatever the engine answered: never hand it out again,
    // and free what only that engine was reading.
    pInterface_ = nullptr;
    releaseAll();
    return rc;
}

EngineInst* Engine::NewEngineInst() {
    EngineGuard guard(orrEngineMutex());
    auto fn = ORR_FN(Orr_CreateInst, ORR_FN_CREATE_INST);
    if (!fn || !pInterface_) return nullptr;
    EngineInst* inst = new EngineInst();
    // The instance is kept only when the engine reports success and hands back a handle; otherwise
    // it is freed and null is returned.
    if (fn(pInterface_, &inst->pInst) == 0 && inst->pInst) return inst;
    delete inst;
    return nullptr;
}

int Engine::DeleteEngineInst(EngineInst* inst) {
    EngineGuard guard(orrEngineMutex());
    if (!inst) return -1;
    auto fn = ORR_FN(Orr_DestoryInst, ORR_FN_DESTORY_INST);
    // The wrapper is deleted even when the engine cannot be asked, and -1 is then returned.
    const int rc = (fn && pInterface_ && inst->pInst) ? fn(pInterface_, inst->pInst) : -1;
    delete inst;
    return rc;
}

int Engine::SetParam(EngineInst* inst, const char* key, int value) {
    EngineGuard guard(orrEngineMutex());
    auto fn = ORR_FN(Orr_SetParam, ORR_FN_SET_PARAM);
    if (!fn || !pInterface_ || !inst || !inst->pInst) return -1;
    char text[16];
    // Sixteen bytes hold any int in decimal: the longest, -2147483648, takes eleven characters
    // plus the terminator.
    snprintf(text, sizeof(text), "%d", value);
    return fn(pInterface_, inst->pInst, key, text);
}

int Engine::convert(bool toPinyin, const std::string& src, std::string& out) {
    EngineGuard guard(orrEngineMutex());
    if (!pInterface_) return -1;
    pyUInt16 in[kWordUnits] = {0};
    pyUInt16 result[kWordUnits] = {0};
    const int n = utf8ucs2s_1(src.c_str(), in, kWordUnits);
    OutWordParam outParam{result, kWordUnits};
    // rc stays -1 when the chosen function is not bound; both directions write into the same
    // kWordUnits result buffer.
    int rc = -1;
    if (toPinyin) {
        auto fn = ORR_FN(Orr_UtilWordToPinyin, ORR_FN_UTIL_WORD_TO_PINYIN);
        InWordParam inParam{in, n};
        if (fn) rc = fn(pInterface_, &inParam, &outParam);
    } else {
        auto fn = ORR_FN(Orr_UtilSimpleToTrad, ORR_FN_UTIL_SIMPLE_TO_TRAD);
        SimpleToTradParam inParam{TRAD_TO_SIMPLE, in, n};
        if (fn) rc = fn(pInterface_, &inParam, &outParam);
    }
    if (rc != 0) return rc;
    result[kWordUnits - 1] = 0;  // never read past the buffer, whatever out_len says
    out = utf16ToUtf8(result);
    return 0;
}

int Engine::TradToSimple(const std::string& src, std::string& out) { return convert(false, src, out); }

int Engine::WordToPinyin(const std::string& word, std::string& pinyin) { return convert(true, word, pinyin); }

int Engine::WordAssociation(const std::string& word, std::vector<std::string>& words, int& count) {
    EngineGuard guard(orrEngineMutex());
    if (!pInterface_) return -1;
    EngineInst* inst = NewEngineInst();
    if (!inst) return -2;
    // A temporary instance is started, given the word, read for each candidate, then stopped and
    // freed. Empty candidates are skipped, and 0 is returned once the instance exists, whatever
    // those steps answer.
    inst->Control(CTRL_START_PROCESSING, 0);
    inst->WordAssociation(word);
    inst->GetAllCount(count);
    for (int i = 0; i < count; ++i) {
        std::string w, pinyin;
        std::u16string code;
        WordNode node{};
        inst->GetResult(i, w, pinyin, code, node);
        if (!w.empty()) words.push_back(w);
    }
    inst->Control(CTRL_STOP_PROCESSING, 0);
    DeleteEngineInst(inst);
    return 0;
}
