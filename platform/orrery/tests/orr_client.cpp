/*
 * Wraps liborrery.so for the tests, calling only through function pointers looked up by name.
 * api() opens and binds the library once per process. Engine owns one engine handle and every
 * resource buffer handed to it. Instance owns one input instance on an Engine and turns key
 * strings, edits, choices and result queries into the library's parameter structs. Strings cross
 * the C boundary as zero-terminated UTF-16 units and are converted back to UTF-8 for comparison.
 */
#include "orr_client.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "text_codec.h"

namespace orrtest {

namespace {

// The module's flags; the address sanitizer's runtime refuses RTLD_DEEPBIND.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kOpenFlags = RTLD_LAZY | RTLD_GLOBAL;
#else
// RTLD_DEEPBIND makes the library resolve its own symbols before those already loaded in the test
// process.
constexpr int kOpenFlags = RTLD_LAZY | RTLD_GLOBAL | RTLD_DEEPBIND;
#endif

}  // namespace

// Fills each pointer slot by symbol name in table order. It stops at the first missing symbol,
// leaving the later slots null and the handle open.
bool Api::bind(std::string& error) {
    handle = dlopen(ORRERY_LIBRARY_PATH, kOpenFlags);
    if (!handle) {
        error = dlerror();
        return false;
    }
    struct Entry {
        const char* name;
        void** slot;
    } entries[] = {
        {"Orr_Create", reinterpret_cast<void**>(&create)},
        {"Orr_Destory", reinterpret_cast<void**>(&destroy)},
        {"Orr_ResLoad", reinterpret_cast<void**>(&resLoad)},
        {"Orr_ResUnLoad", reinterpret_cast<void**>(&resUnload)},
        {"Orr_ResSave", reinterpret_cast<void**>(&resSave)},
        {"Orr_ResModify", reinterpret_cast<void**>(&resModify)},
        {"Orr_ResQuery", reinterpret_cast<void**>(&resQuery)},
        {"Orr_SetParam", reinterpret_cast<void**>(&setParam)},
        {"Orr_GetParam", reinterpret_cast<void**>(&getParam)},
        {"Orr_CreateInst", reinterpret_cast<void**>(&createInst)},
        {"Orr_DestoryInst", reinterpret_cast<void**>(&destroyInst)},
        {"Orr_Control", reinterpret_cast<void**>(&control)},
        {"Orr_ProcessKeys", reinterpret_cast<void**>(&processKeys)},
        {"Orr_GetResult", reinterpret_cast<void**>(&getResult)},
        {"Orr_WordAssociation", reinterpret_cast<void**>(&wordAssociation)},
        {"Orr_PhoneNotation", reinterpret_cast<void**>(&phoneNotation)},
        {"Orr_UtilSimpleToTrad", reinterpret_cast<void**>(&simpleToTrad)},
        {"Orr_UtilWordToPinyin", reinterpret_cast<void**>(&wordToPinyin)},
    };
    for (const Entry& e : entries) {
        *e.slot = dlsym(handle, e.name);
        if (!*e.slot) {
            error = std::string("missing ") + e.name;
            return false;
        }
    }
    return true;
}

// The static is initialised once, on first use. If bind fails, the throw leaves it uninitialised,
// so the next call tries again. The Api is never freed, so the pointers stay valid until the
// process exits.
const Api& api() {
    static Api* bound = [] {
        auto* a = new Api;
        std::string error;
        if (!a->bind(error)) throw std::runtime_error("cannot bind liborrery.so: " + error);
        return a;
    }();
    return *bound;
}

std::u16string u16(const std::string& utf8) { return orrery::utf8ToUtf16(utf8); }
std::string u8(const std::u16string& units) { return orrery::utf16ToUtf8(units); }
// Copies units up to the zero terminator; a null pointer gives "".
std::string u8(const pyUInt16* p) {
    std::u16string s;
    while (p && *p) s += static_cast<char16_t>(*p++);
    return u8(s);
}

// A file that cannot be opened yields no bytes, so the result is "".
std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The create return code is kept for createResult(), and the handle stays null if create leaves it
// unset.
Engine::Engine(const std::string& resourceDir) { createRc_ = api().create(&handle_, resourceDir.c_str()); }

Engine::~Engine() {
    if (handle_) api().destroy(handle_);
}

// Bytes and name are copied into heap strings the Engine owns. The unique_ptr keeps each data
// pointer fixed when the vectors grow; a short string held inside a moved std::string would move.
// Empty bytes are passed as a null pointer with size 0.
int Engine::loadBytes(int type, const std::string& name, const std::string& bytes, ResLoadType how) {
    buffers_.emplace_back(new std::string(bytes));
    names_.emplace_back(new std::string(name));
    ResLoadParam p{};
    p.res_type_id = static_cast<ResType>(type);
    p.res_str_id = names_.back()->c_str();
    p.memory = buffers_.back()->empty() ? nullptr : buffers_.back()->data();
    p.memorysize = buffers_.back()->size();
    return api().resLoad(handle_, &p, how);
}

// Only the resource bytes are overwritten; the name strings stay intact. Swapping with an empty
// string releases the storage, not just the contents.
void Engine::scribbleBuffers() {
    for (auto& b : buffers_) {
        std::fill(b->begin(), b->end(), '\xA5');
        std::string().swap(*b);
    }
}

int Engine::loadFile(int type, const std::string& name, const std::string& path, ResLoadType how) {
    return loadBytes(type, name, readFileBytes(path), how);
}

int Engine::unload(int type, const std::string& name) {
    ResUnLoadParam p{static_cast<ResType>(type), name.c_str()};
    return api().resUnload(handle_, &p);
}

// Loads the fixed list in order and returns the first non-zero code. Items loaded before a failure
// stay loaded.
int Engine::loadStandard(const std::string& ime, const std::string& userDictPath,
                         const std::string& customPath) {
    struct Item {
        const char* name;
        std::string path;
        int type;
    } items[] = {
        {"SYMBOL_MAP", ime + "/pinyin.sym", RESID_SYMBOL_MAP},
        {"SYLLABLE_TABLE", ime + "/pinyin.map", RESID_SYLLABLE_TABLE},
        {"SEQUENCE_CORRECT", ime + "/pinyin.map.cor", RESID_SEQUENCE_CORRECT},
        {"MAIN_DICT", ime + "/ime.lit", RESID_MAIN_DICT},
        {"ENG_DICT", ime + "/english.lit", RESID_ENG_DICT},
        {"NONCOMMON_DICT", ime + "/ime.non-common.lit", RESID_NONCOMMON_DICT},
        {"USER_DICT", userDictPath, RESID_USER_DICT},
        {"USER_CUSTOM", customPath, RESID_CUSTOM},
        {"TRAD_SIMPLE", ime + "/simple_trad.lit", RESID_TRAD_SIMPLE},
        {"UNI_PINYIN", ime + "/error_syllable.lit", RESID_UNI_PINYIN},
        {"POEM_DICT", ime + "/poem.lit", RESID_POEM_DICT},
        {"STROKE", ime + "/stroke.map", RESID_STROKE},
    };
    for (const Item& item : items) {
        const std::string bytes = readFileBytes(item.path);
        // Only the custom table is loaded as Unicode text; every other item is loaded as binary.
        ResLoadType how = item.type == RESID_CUSTOM ? RES_LOAD_TXT_UNICODE : RES_LOAD_BIN;
        int rc = 0;
        // A custom file shorter than 5 bytes, such as a fresh missing file that reads as "", is
        // replaced by just these two bytes.
        if (item.type == RESID_CUSTOM && bytes.size() < 5) {
            rc = loadBytes(item.type, item.name, std::string("\xFF\xFE", 2), how);
        } else {
            rc = loadBytes(item.type, item.name, bytes, how);
        }
        if (rc != 0) return rc;
    }
    return 0;
}

// The first call passes memorysize -1 and a null buffer to ask for the size. The second call fills
// a buffer of that size. If the first call succeeds with a size of 0 or less, the result is ""
// with rc 0.
std::string Engine::save(int type, const std::string& name, ResSaveType how, int* rc) {
    ResSaveParam p{};
    p.res_type_id = static_cast<ResType>(type);
    p.res_str_id = name.c_str();
    p.memorysize = -1;
    int r = api().resSave(handle_, &p, how);
    std::string bytes;
    if (r == 0 && p.memorysize > 0) {
        bytes.resize(p.memorysize);
        p.memory = &bytes[0];
        r = api().resSave(handle_, &p, how);
        if (r != 0) bytes.clear();
    }
    if (rc) *rc = r;
    return bytes;
}

// ext_size tells the library the payload's size. The word pointer is only used during the call.
int Engine::learn(const std::u16string& code, WordType type) {
    ResModifyUserDictParam p{};
    p.head.res_type_id = RESID_USER_DICT;
    p.head.ext_size = sizeof(ModifyUserDictParam);
    p.param.word = reinterpret_cast<const pyUInt16*>(code.data());
    p.param.word_len = static_cast<int32_t>(code.size());
    p.param.word_type = type;
    return api().resModify(handle_, &p, RES_ADD);
}

namespace {

// The 64-unit output buffer starts zeroed, so the result reads as a zero-terminated string. On
// failure, "" is returned and the code goes to rc.
std::string convertWith(OrrInterface* h, CodeCvtType type, const std::string& text, int* rc) {
    const std::u16string in = u16(text);
    pyUInt16 buf[64] = {};
    SimpleToTradParam p{type, reinterpret_cast<const pyUInt16*>(in.data()), static_cast<int32_t>(in.size())};
    OutWordParam out{buf, 64};
    const int r = api().simpleToTrad(h, &p, &out);
    if (rc) *rc = r;
    return r == 0 ? u8(buf) : std::string();
}

}  // namespace

std::string Engine::toSimplified(const std::string& text, int* rc) {
    return convertWith(handle_, TRAD_TO_SIMPLE, text, rc);
}
std::string Engine::toTraditional(const std::string& text, int* rc) {
    return convertWith(handle_, SIMPLE_TO_TRAD, text, rc);
}

std::string Engine::wordToPinyin(const std::string& text, int* rc) {
    const std::u16string in = u16(text);
    pyUInt16 buf[64] = {};
    InWordParam p{reinterpret_cast<const pyUInt16*>(in.data()), static_cast<int32_t>(in.size())};
    OutWordParam out{buf, 64};
    const int r = api().wordToPinyin(handle_, &p, &out);
    if (rc) *rc = r;
    return r == 0 ? u8(buf) : std::string();
}

// The return codes of creation and parameter setting are not checked. Parameters go over as
// decimal strings, and a scheme or fuzzy value of 0 leaves its parameter unset. Processing starts
// only after the parameters are set.
Instance::Instance(Engine& engine, int method, int scheme, int fuzzy) : engine_(engine) {
    api().createInst(engine_.handle(), &inst_);
    api().setParam(engine_.handle(), inst_, "par_param_method", std::to_string(method).c_str());
    if (scheme)
        api().setParam(engine_.handle(), inst_, "par_param_submethod", std::to_string(scheme).c_str());
    if (fuzzy) api().setParam(engine_.handle(), inst_, "ipt_param_fuzzypy", std::to_string(fuzzy).c_str());
    control(CTRL_START_PROCESSING);
}

Instance::~Instance() {
    if (inst_) api().destroyInst(engine_.handle(), inst_);
}

// Sends one key per call. On the first refusal it returns that code, and the keys sent before it
// stay typed.
int Instance::type(const std::string& keys) {
    for (char c : keys) {
        KeyLabel label{static_cast<pyUInt16>(c), -1, -1, KF_UNDEF};
        KeyParam p{KP_KEY, 1, 0, &label};
        int32_t status = 0;
        const int rc = api().processKeys(inst_, &p, &status);
        if (rc != 0) return rc;
    }
    return 0;
}

int Instance::editKey(char16_t key, int position) {
    KeyLabel label{static_cast<pyUInt16>(key), -1, -1, KF_UNDEF};
    // KP_EDIT inserts the key at `position`, and key 8 erases before it. The position counts
    // chosen words by their intercode units.
    KeyParam p{KP_EDIT, 1, static_cast<uint16_t>(position), &label};
    int32_t status = 0;
    return api().processKeys(inst_, &p, &status);
}

int Instance::control(ControlType type, int pos) {
    ControlParam p{type, pos, nullptr, 0};
    int32_t status = 0;
    return api().control(inst_, &p, &status);
}

int Instance::count() {
    GetRltParWord p{};
    p.paramhead.type = GET_RLT_WORD;
    p.paramhead.ext_size = sizeof(ResultWord);
    // With GET_ALL_COUNT the library returns the count in the index field; -1 means the query
    // failed.
    p.rltword.rltflag = GET_ALL_COUNT;
    return api().getResult(inst_, &p) == 0 ? p.rltword.index : -1;
}

// On failure, the Result is empty and rc carries the code. The intercode is kept as raw UTF-16
// units, so its size gives the edit offset of a chosen word.
Result Instance::result(int index, int* rc) {
    GetRltParWord p{};
    p.paramhead.type = GET_RLT_WORD;
    p.paramhead.ext_size = sizeof(ResultWord);
    p.rltword.rltflag = GET_INDEX_RLT;
    p.rltword.index = index;
    const int r = api().getResult(inst_, &p);
    if (rc) *rc = r;
    Result out;
    if (r != 0) return out;
    out.word = u8(p.rltword.unicode);
    out.keys = u8(p.rltword.pinyin);
    for (const pyUInt16* c = p.rltword.intercode; *c; ++c) out.intercode += static_cast<char16_t>(*c);
    out.node = p.rltword.word_node;
    return out;
}

// Calls result once per index; an index whose query fails contributes "".
std::vector<std::string> Instance::words() {
    std::vector<std::string> out;
    const int n = count();
    for (int i = 0; i < n; ++i) out.push_back(result(i).word);
    return out;
}

// Returns the first index holding `word`, or -1 if none does.
int Instance::indexOf(const std::string& word) {
    const auto all = words();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == word) return static_cast<int>(i);
    }
    return -1;
}

// The choose step runs only if reserving that index succeeds.
int Instance::choose(int index) {
    const int rc = control(CTRL_SET_RESERVED_STATE, index);
    return rc != 0 ? rc : control(CTRL_CHOOSE_WORD, index);
}

// Reserving -1 and then key 8 at position 0 undoes the last choice. Either step's refusal is
// returned as is.
int Instance::undoChoice() {
    const int rc = control(CTRL_SET_RESERVED_STATE, -1);
    return rc != 0 ? rc : editKey(8, 0);
}

// The word is marked as output text (WORD_OUTCODE), not as an input code.
int Instance::associate(const std::string& word) {
    const std::u16string w = u16(word);
    WordAssociateParam p{reinterpret_cast<const pyUInt16*>(w.data()), static_cast<int32_t>(w.size()),
                         WORD_OUTCODE, 0};
    return api().wordAssociation(inst_, &p);
}

}  // namespace orrtest
