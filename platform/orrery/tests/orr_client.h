// Drives liborrery.so the way the input-method module does: dlopen, dlsym of
// the 18 entry points, then calls through the C interface only.
#pragma once

#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

#include "orrery/orr_sdk.h"

namespace orrtest {

struct Api {
    decltype(&Orr_Create) create = nullptr;
    decltype(&Orr_Destory) destroy = nullptr;
    decltype(&Orr_ResLoad) resLoad = nullptr;
    decltype(&Orr_ResUnLoad) resUnload = nullptr;
    decltype(&Orr_ResSave) resSave = nullptr;
    decltype(&Orr_ResModify) resModify = nullptr;
    decltype(&Orr_ResQuery) resQuery = nullptr;
    decltype(&Orr_SetParam) setParam = nullptr;
    decltype(&Orr_GetParam) getParam = nullptr;
    decltype(&Orr_CreateInst) createInst = nullptr;
    decltype(&Orr_DestoryInst) destroyInst = nullptr;
    decltype(&Orr_Control) control = nullptr;
    decltype(&Orr_ProcessKeys) processKeys = nullptr;
    decltype(&Orr_GetResult) getResult = nullptr;
    decltype(&Orr_WordAssociation) wordAssociation = nullptr;
    decltype(&Orr_PhoneNotation) phoneNotation = nullptr;
    decltype(&Orr_UtilSimpleToTrad) simpleToTrad = nullptr;
    decltype(&Orr_UtilWordToPinyin) wordToPinyin = nullptr;

    // Binds every entry point; false (and `error` set) when one is missing.
    bool bind(std::string& error);
    void* handle = nullptr;
};

// The library, opened once per test process.
const Api& api();

std::u16string u16(const std::string& utf8);
std::string u8(const std::u16string& units);
std::string u8(const pyUInt16* zeroTerminated);
std::string readFileBytes(const std::string& path);

struct Result {
    std::string word;
    std::string keys;
    std::u16string intercode;
    WordNode node{};
};

// One engine with the resource buffers it was handed (kept until unload).
class Engine {
public:
    explicit Engine(const std::string& resourceDir);
    ~Engine();
    OrrInterface* handle() const { return handle_; }
    int createResult() const { return createRc_; }

    int loadBytes(int type, const std::string& name, const std::string& bytes,
                  ResLoadType how = RES_LOAD_BIN);
    int loadFile(int type, const std::string& name, const std::string& path, ResLoadType how = RES_LOAD_BIN);
    int unload(int type, const std::string& name);
    // The fixed list of the module's start-up, from an "ime" folder.
    int loadStandard(const std::string& imeDir, const std::string& userDictPath,
                     const std::string& customPath);
    // Two-phase save; the bytes, or "" with `rc` set on failure.
    std::string save(int type, const std::string& name, ResSaveType how, int* rc);
    int learn(const std::u16string& code, WordType type = WORD_INCODE);
    // Overwrites and frees the buffers handed to the engine so far (it keeps
    // nothing of them past Orr_ResLoad).
    void scribbleBuffers();

    std::string toSimplified(const std::string& text, int* rc = nullptr);
    std::string toTraditional(const std::string& text, int* rc = nullptr);
    std::string wordToPinyin(const std::string& text, int* rc = nullptr);

private:
    OrrInterface* handle_ = nullptr;
    int createRc_ = -1;
    std::vector<std::unique_ptr<std::string>> buffers_;
    std::vector<std::unique_ptr<std::string>> names_;
};

class Instance {
public:
    // method: ORR_METHOD_*; scheme and fuzzy only set when non-zero.
    Instance(Engine& engine, int method, int scheme = 0, int fuzzy = 0);
    ~Instance();
    OrrInstHandle* handle() const { return inst_; }

    int type(const std::string& keys);
    int editKey(char16_t key, int position);
    int control(ControlType type, int pos = 0);
    int count();
    Result result(int index, int* rc = nullptr);
    std::string first() { return count() > 0 ? result(0).word : std::string(); }
    std::vector<std::string> words();
    int indexOf(const std::string& word);
    // What the module does for a choice: reserve, then choose.
    int choose(int index);
    // What the module does for BackSpace after a partial choice.
    int undoChoice();
    int associate(const std::string& word);

private:
    Engine& engine_;
    OrrInstHandle* inst_ = nullptr;
};

}  // namespace orrtest
