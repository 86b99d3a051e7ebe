/*
 * Implements the engine's operations on top of a ResourceSet. create checks the resource
 * directory, reads an optional config and the wubi code table, and returns a working engine even
 * when the table is absent. Loading is split into a static prepare, which validates and parses the
 * caller's buffer, and install, which places the result; unload, query, modify and save then act
 * on the loaded slots. Saving the user dictionary goes through a snapshot: save obtains it,
 * writeSaved serialises it into the caller's buffer, and saved hands it back to the dictionary.
 * Sessions are owned in a map keyed by their raw pointer.
 */
#include "orr_engine.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "engine_config.h"
#include "intercode.h"
#include "text_codec.h"
#include "word_readings.h"

namespace orrery {
namespace {

// Upper bound on a resource buffer handed to prepare, 1 GiB; larger sizes are refused before any
// parsing.
constexpr size_t kMaxResourceBytes = size_t(1) << 30;
// Longest word accepted by modify and learn, in UTF-16 units; zero or negative lengths are refused
// as well.
constexpr int kMaxWordUnits = 255;

// Returns false only when the file cannot be opened, so an empty file yields true with an empty
// string.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

}  // namespace

size_t OrrEngine::maxResourceBytes() { return kMaxResourceBytes; }

void OrrEngine::releaseFreePages() {
#ifdef __GLIBC__
    // Only on glibc are free heap pages returned to the system; elsewhere this does nothing.
    malloc_trim(0);
#endif
}

int OrrEngine::create(const std::string& resourceDir, std::unique_ptr<OrrEngine>& out) {
    struct stat st;
    // An empty path is an argument error, while a path that is missing or not a directory is
    // ORR_E_RES_DIR; both are checked before anything is allocated.
    if (resourceDir.empty()) return ORR_E_INVALID_ARG;
    if (::stat(resourceDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ORR_E_RES_DIR;
    std::unique_ptr<OrrEngine> engine(new OrrEngine);
    engine->resourceDir_ = resourceDir;
    std::string text;
    // A missing orr.cfg falls back to a default EngineConfig, and the wubi path below is taken
    // from whichever config results.
    const EngineConfig cfg =
        readFile(resourceDir + "/orr.cfg", text) ? EngineConfig::parse(text) : EngineConfig();
    if (readFile(cfg.wubiPath(resourceDir), text)) {
        // wubiLoaded_ stays false when the table file is missing or fails to parse, and
        // newInstance then gives sessions no table.
        engine->wubiLoaded_ = CodeTable::parse(text.data(), text.size(), engine->wubi_) == ORR_OK;
    }
    // Swapping with an empty string frees the table text's buffer, which clear() would keep as
    // capacity, so the trim that follows can return those pages.
    std::string().swap(text);
    releaseFreePages();
    out = std::move(engine);
    return ORR_OK;
}

int OrrEngine::prepare(const ResLoadParam& param, int loadType, PreparedResource& prepared) {
    // The range test relies on the load-type constants being ordered from RES_LOAD_BIN to
    // RES_LOAD_TXT_UNICODE.
    if (param.res_str_id == nullptr || loadType < RES_LOAD_BIN || loadType > RES_LOAD_TXT_UNICODE) {
        return ORR_E_INVALID_ARG;
    }
    if (param.memorysize > maxResourceBytes()) return ORR_E_INVALID_ARG;
    return ResourceSet::prepare(param.res_type_id, param.memory, static_cast<size_t>(param.memorysize),
                                loadType, prepared);
}

void OrrEngine::install(const ResLoadParam& param, const PreparedResource& prepared) {
    // No error path: whatever prepare produced is placed under the caller's string id.
    res_.install(prepared, param.res_str_id);
}

int OrrEngine::unload(const ResUnLoadParam& param) {
    if (param.res_str_id == nullptr) return ORR_E_INVALID_ARG;
    return res_.unload(param.res_type_id, param.res_str_id);
}

namespace {

// The first call (no buffer) learns the size; the second fills a buffer of that size.
int copyOut(const std::string& bytes, ResSaveParam& param) {
    // memorysize is an int32_t, so a result beyond its largest value cannot be reported and counts
    // as out of memory.
    if (bytes.size() > 0x7FFFFFFF) return ORR_E_NO_MEMORY;
    const int32_t needed = static_cast<int32_t>(bytes.size());
    if (param.memory == nullptr) {
        param.memorysize = needed;
        return ORR_OK;
    }
    // Example: a 10-byte buffer for 12 bytes sets memorysize to 12 and returns
    // ORR_E_BUFFER_TOO_SMALL without copying.
    if (param.memorysize < needed) {
        param.memorysize = needed;
        return ORR_E_BUFFER_TOO_SMALL;
    }
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(param.memory));
    param.memorysize = needed;
    return ORR_OK;
}

}  // namespace

int OrrEngine::save(ResSaveParam& param, int saveType, std::shared_ptr<const UserDict::Snapshot>& userWords) {
    if (param.res_str_id == nullptr) return ORR_E_INVALID_ARG;
    // Only two pairs can be saved, the user dictionary as binary and the custom phrases as text;
    // any other type and format is ORR_E_RES_UNSUPPORTED.
    if (param.res_type_id == RESID_USER_DICT && saveType == RES_SAVE_BIN) {
        const auto& slot = res_.userDict();
        // The name must match the one the slot was installed under; a different name counts as not
        // loaded.
        if (!slot.loaded || slot.name != param.res_str_id) return ORR_E_RES_NOT_LOADED;
        const bool sizeOnly = param.memory == nullptr;
        // With a buffer the snapshot stays in userWords for writeSaved; without one it is only
        // measured and released just below.
        userWords = slot.data.saveSnapshot(sizeOnly);
        if (!sizeOnly) return ORR_OK;
        const size_t size = userWords->serializedSize();
        userWords.reset();
        if (size > 0x7FFFFFFF) return ORR_E_NO_MEMORY;
        param.memorysize = static_cast<int32_t>(size);
        return ORR_OK;
    }
    if (param.res_type_id == RESID_CUSTOM && saveType == RES_SAVE_TXT) {
        const auto& slot = res_.custom();
        if (!slot.loaded || slot.name != param.res_str_id) return ORR_E_RES_NOT_LOADED;
        return copyOut(slot.data.serializeUtf16le(), param);
    }
    return ORR_E_RES_UNSUPPORTED;
}

int OrrEngine::writeSaved(const UserDict::Snapshot& words, ResSaveParam& param) {
    const size_t size = words.serializedSize();
    // When the size exceeds the int32_t range this test is skipped and copyOut reports
    // ORR_E_NO_MEMORY. Example: size 300 with memorysize 200 sets memorysize to 300 and never
    // calls serialize().
    if (size <= 0x7FFFFFFF && param.memorysize < static_cast<int32_t>(size)) {
        param.memorysize = static_cast<int32_t>(size);
        return ORR_E_BUFFER_TOO_SMALL;
    }
    return copyOut(words.serialize(), param);
}

void OrrEngine::saved(const UserDict::Snapshot* words) {
    // Does nothing when no user dictionary is loaded.
    if (res_.userDict().loaded) res_.userDict().data.saved(words);
}

int OrrEngine::modify(const ResModifyUserDictParam& param, int type) {
    if (param.head.res_type_id != RESID_USER_DICT) return ORR_E_RES_UNSUPPORTED;
    // ext_size must equal sizeof(ModifyUserDictParam), so a caller built with a different struct
    // layout is refused.
    if (param.head.ext_size != static_cast<int32_t>(sizeof(ModifyUserDictParam))) return ORR_E_INVALID_ARG;
    auto& slot = res_.userDict();
    if (!slot.loaded) return ORR_E_RES_NOT_LOADED;
    int rc = ORR_OK;
    if (type == RES_CLEAR) {
        slot.data.clear();
    } else if (type == RES_ADD) {
        rc = learn(param.param);
    } else if (type == RES_DEL) {
        const ModifyUserDictParam& w = param.param;
        if (w.word == nullptr || w.word_len <= 0 || w.word_len > kMaxWordUnits) return ORR_E_INVALID_ARG;
        std::u16string text = unitsToString(w.word, w.word_len);
        // Entries are removed by text, so a word given in internal code is decoded to its text
        // first.
        if (w.word_type == WORD_INCODE) text = decodeIntercode(text).text;
        // Removing a word that is not in the dictionary reports ORR_E_INDEX_RANGE.
        if (!slot.data.remove(text)) rc = ORR_E_INDEX_RANGE;
    } else {
        return ORR_E_INVALID_ARG;
    }
    // Every OK result marks the resources changed, including an add that learned nothing because
    // the word had no reading.
    if (rc == ORR_OK) res_.touch();
    return rc;
}

// A word chosen from the pinyin candidates arrives as its internal code and
// carries its syllables; a word given as text, or whose code lacks syllables
// (a wubi word, a custom phrase), takes its dictionary reading. A word with
// no reading at all (raw letters, symbols) is not learned: the user
// dictionary is keyed by pronunciation.
int OrrEngine::learn(const ModifyUserDictParam& w) {
    if (w.word == nullptr || w.word_len <= 0 || w.word_len > kMaxWordUnits) return ORR_E_INVALID_ARG;
    const std::u16string units = unitsToString(w.word, w.word_len);
    std::u16string text;
    std::vector<uint16_t> syllables;
    if (w.word_type == WORD_INCODE) {
        DecodedWord d = decodeIntercode(units);
        text = d.text;
        if (d.complete)
            syllables = d.syllables;
        else if (!readingOf(res_, text, syllables))
            return ORR_OK;
    } else if (w.word_type == WORD_OUTCODE) {
        text = units;
        if (!readingOf(res_, text, syllables)) return ORR_OK;
    } else {
        return ORR_E_INVALID_ARG;
    }
    res_.userDict().data.learn(text, syllables);
    return ORR_OK;
}

int OrrEngine::query(ResQueryParam& param) const {
    if (param.res_str_id == nullptr) return ORR_E_INVALID_ARG;
    // A negative count means no resource of that type and name is loaded.
    const int n = res_.entryCount(param.res_type_id, param.res_str_id);
    if (n < 0) return ORR_E_RES_NOT_LOADED;
    param.entry_count = n;
    return ORR_OK;
}

int OrrEngine::setParam(InputSession* inst, const std::string& key, const std::string& value) {
    // A null instance reads or writes the engine defaults, which newInstance passes to every new
    // session.
    if (inst) return inst->setParam(key, value);
    return defaults_.set(key, value);
}

int OrrEngine::getParam(const InputSession* inst, const std::string& key, std::string& value) const {
    if (inst) return inst->getParam(key, value);
    return defaults_.get(key, value);
}

InputSession* OrrEngine::newInstance() {
    const CodeTable* wubi = wubiLoaded_ ? &wubi_ : nullptr;
    // A kept session's contents are moved into the new one; ended_ is reset either way, so they
    // are reused at most once.
    std::unique_ptr<InputSession> inst(ended_ ? new InputSession(res_, wubi, defaults_, std::move(*ended_))
                                              : new InputSession(res_, wubi, defaults_));
    ended_.reset();
    InputSession* raw = inst.get();
    // The key is the pointer handed back, so ownsInstance and deleteInstance look sessions up by
    // the caller's handle.
    instances_.emplace(raw, std::move(inst));
    return raw;
}

void OrrEngine::deleteInstance(InputSession* inst) {
    auto it = instances_.find(inst);
    // An unknown pointer, including one already deleted, is ignored.
    if (it == instances_.end()) return;
    // The session is kept rather than destroyed, and any session kept before it is destroyed here.
    ended_ = std::move(it->second);
    instances_.erase(it);
}

int OrrEngine::convert(int cvtType, const std::u16string& in, std::u16string& out) const {
    const TradSimpleTable* table = res_.tradSimple();
    // The type is checked before the table, so a bad type is ORR_E_INVALID_ARG even when no table
    // is loaded.
    if (cvtType != SIMPLE_TO_TRAD && cvtType != TRAD_TO_SIMPLE) return ORR_E_INVALID_ARG;
    if (!table) return ORR_E_RES_NOT_LOADED;
    out = cvtType == SIMPLE_TO_TRAD ? table->toTraditional(in) : table->toSimplified(in);
    return ORR_OK;
}

std::u16string OrrEngine::wordToPinyin(const std::u16string& word) const { return pinyinText(res_, word); }
std::u16string OrrEngine::phoneNotation(const std::u16string& word) const {
    return pinyinNotation(res_, word);
}

}  // namespace orrery
