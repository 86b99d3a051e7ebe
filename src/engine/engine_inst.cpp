/*
 * Wraps one engine instance handle. Each call takes the engine-wide mutex and looks up its library
 * function through ORR_FN, and answers -1 without calling the engine when that lookup yields
 * nothing or pInst is null. Words handed in as UTF-8 are first converted into a zeroed buffer of
 * kWordUnits units. Results come back in a GetRltParWord that resultRecord builds, whose flag
 * chooses between the candidate count and one indexed candidate.
 */
#include "engine_inst.h"

#include <cctype>
#include <cstring>

#include "orr_library.h"
#include "utf_convert.h"

namespace {

// Units the engine takes for a word handed in as UTF-8 (the zero included).
const int kWordUnits = ORR_WORD_UNITS;

// The record is zeroed whole, so any field the engine reads but this code does not set is 0;
// ext_size tells the engine how large the ResultWord part is.
GetRltParWord resultRecord(GetResultFlag flag, int index) {
    GetRltParWord param;
    memset(&param, 0, sizeof(param));
    param.paramhead.type = GET_RLT_WORD;
    param.paramhead.ext_size = static_cast<int32_t>(sizeof(ResultWord));
    param.rltword.rltflag = flag;
    param.rltword.index = index;
    return param;
}

}  // namespace

int EngineInst::control(ControlParam& param) {
    mutex_guard<thread_mutex> guard(orrEngineMutex());
    auto fn = ORR_FN(Orr_Control, ORR_FN_CONTROL);
    if (!fn || !pInst) return -1;
    int32_t status = 0;
    // The status the engine fills in is dropped; only its return value reaches the caller.
    return fn(pInst, &param, &status);
}

int EngineInst::Control(ControlType type, int position) {
    ControlParam param{type, position, nullptr, 0};
    return control(param);
}

int EngineInst::Control(const std::string& text) {
    pyUInt16 units[kWordUnits] = {0};
    // The buffer starts zeroed, and n, the count the conversion returns, is what the engine is
    // told the content holds.
    const int n = utf8ucs2s_1(text.c_str(), units, kWordUnits);
    ControlParam param{CTRL_SET_CONTENT, 0, units, n};
    return control(param);
}

int EngineInst::Control(const std::u16string& units) {
    ControlParam param{CTRL_SET_CONTENT, 0, reinterpret_cast<const pyUInt16*>(units.data()),
                       static_cast<int32_t>(units.size())};
    return control(param);
}

int EngineInst::ProcessKey(int key, KeyParamType type, int position) {
    mutex_guard<thread_mutex> guard(orrEngineMutex());
    auto fn = ORR_FN(Orr_ProcessKeys, ORR_FN_PROCESS_KEYS);
    if (!fn || !pInst) return -1;
    // tolower is applied only within 0..0xFF, the range it accepts: a key of 0x41 becomes 0x61,
    // while 0x4E2D passes through unchanged.
    const int lowered = (key >= 0 && key <= 0xFF) ? tolower(key) : key;
    KeyLabel label{static_cast<pyUInt16>(lowered), -1, -1, KF_UNDEF};
    KeyParam param{type, 1, static_cast<uint16_t>(position), &label};
    int32_t status = 0;
    return fn(pInst, &param, &status);
}

int EngineInst::GetAllCount(int& count) {
    mutex_guard<thread_mutex> guard(orrEngineMutex());
    auto fn = ORR_FN(Orr_GetResult, ORR_FN_GET_RESULT);
    if (!fn || !pInst) return -1;
    GetRltParWord param = resultRecord(GET_ALL_COUNT, 0);
    const int rc = fn(pInst, &param);
    // The engine reports the count in the index field of the same record it was asked with.
    if (rc == 0) count = param.rltword.index;
    return rc;
}

int EngineInst::GetResult(int index, std::string& word, std::string& pinyin, std::u16string& code,
                          WordNode& node) {
    mutex_guard<thread_mutex> guard(orrEngineMutex());
    auto fn = ORR_FN(Orr_GetResult, ORR_FN_GET_RESULT);
    if (!fn || !pInst) return -1;
    GetRltParWord param = resultRecord(GET_INDEX_RLT, index);
    const int rc = fn(pInst, &param);
    if (rc != 0) return rc;
    ResultWord& r = param.rltword;
    // The engine's arrays are zero-terminated; make sure of it before reading.
    r.unicode[kWordUnits - 1] = 0;
    r.pinyin[kWordUnits - 1] = 0;
    r.intercode[kWordUnits - 1] = 0;
    word = utf16ToUtf8(r.unicode);
    pinyin = utf16ToUtf8(r.pinyin);
    code.assign(r.intercode, r.intercode + wcslen(r.intercode));
    node = r.word_node;
    return 0;
}

int EngineInst::WordAssociation(const std::string& word) {
    mutex_guard<thread_mutex> guard(orrEngineMutex());
    auto fn = ORR_FN(Orr_WordAssociation, ORR_FN_WORD_ASSOCIATION);
    if (!fn || !pInst) return -1;
    pyUInt16 units[kWordUnits] = {0};
    const int n = utf8ucs2s_1(word.c_str(), units, kWordUnits);
    WordAssociateParam param{units, n, WORD_OUTCODE, 0};
    return fn(pInst, &param);
}
