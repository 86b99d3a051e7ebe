// An engine: the resources loaded into it, its wubi table and its input
// instances. The C entry points of orr_api.cpp translate to these calls.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "code_table.h"
#include "input_session.h"
#include "orrery/orr_sdk.h"
#include "resource_set.h"
#include "session_params.h"

namespace orrery {

class OrrEngine {
public:
    // 0, ORR_E_INVALID_ARG or ORR_E_RES_DIR. A missing or malformed wubi table
    // leaves wubi without candidates; the other methods still work.
    static int create(const std::string& resourceDir, std::unique_ptr<OrrEngine>& out);

    // Loading in two halves: parsing the caller's bytes, which reads nothing
    // of any engine, then putting the result in place.
    static int prepare(const ResLoadParam& param, int loadType, PreparedResource& prepared);
    void install(const ResLoadParam& param, const PreparedResource& prepared);
    // Parsing leaves many small freed blocks behind: hands the free pages back,
    // so that the loaded engine's resident size is what it keeps.
    static void releaseFreePages();
    int unload(const ResUnLoadParam& param);
    // Saving: the custom phrases are answered at once. The user dictionary's
    // size is answered at once too, from a snapshot kept for the bytes, and
    // for the bytes `userWords` is set to it: writeSaved() serialises it
    // outside the lock, and saved() lets it go.
    int save(ResSaveParam& param, int saveType, std::shared_ptr<const UserDict::Snapshot>& userWords);
    static int writeSaved(const UserDict::Snapshot& words, ResSaveParam& param);
    void saved(const UserDict::Snapshot* words);
    int modify(const ResModifyUserDictParam& param, int type);
    int query(ResQueryParam& param) const;
    int setParam(InputSession* inst, const std::string& key, const std::string& value);
    int getParam(const InputSession* inst, const std::string& key, std::string& value) const;

    InputSession* newInstance();
    bool ownsInstance(const InputSession* inst) const { return instances_.count(inst) != 0; }
    void deleteInstance(InputSession* inst);

    // Simplified <-> traditional; 0 or ORR_E_RES_NOT_LOADED.
    int convert(int cvtType, const std::u16string& in, std::u16string& out) const;
    std::u16string wordToPinyin(const std::u16string& word) const;
    std::u16string phoneNotation(const std::u16string& word) const;

    const ResourceSet& resources() const { return res_; }
    bool hasWubi() const { return wubiLoaded_; }

private:
    int learn(const ModifyUserDictParam& word);
    static size_t maxResourceBytes();

    std::string resourceDir_;
    ResourceSet res_;
    CodeTable wubi_;
    bool wubiLoaded_ = false;
    SessionParams defaults_;
    std::map<const InputSession*, std::unique_ptr<InputSession>> instances_;
    // The last deleted instance: the next one starts on its buffers (callers
    // make an instance per input).
    std::unique_ptr<InputSession> ended_;
};

}  // namespace orrery
