// The C entry points of libglyphkit.so over one process-wide recognizer.
// Every call takes the library's lock, so callers on several threads see the
// calls in some order and never half of one.
#include "glyphkit/glyphkit.h"

#include <cstring>
#include <mutex>

#include "char_classifier.h"
#include "recog_session.h"

namespace {

using glyphkit::CharClassifier;
using glyphkit::RecogSession;

// There is one slot per parameter id, from GLYR_PARAM_FLAGS to GLYR_PARAM_CANDIDATES, so an id
// serves as its own index.
constexpr int PARAM_COUNT = GLYR_PARAM_CANDIDATES + 1;
constexpr int DEFAULT_CANDIDATES = 10;

// Holds all state behind the C entry points, guarded by mutex; session is reset whenever a session
// starts or sessionOpen goes false.
struct Library {
    std::mutex mutex;
    CharClassifier classifier;
    bool dictionariesLoaded = false;
    // These are copies of the caller's pointers and lengths, not of the bytes they point to.
    GLYR_FST_PARAM dictionaries{};
    // Start values are manner one character and ten candidates; Glyr_Exit puts the same values
    // back.
    int params[PARAM_COUNT] = {0, 0, GLYR_MANNER_CHAR, 0, 0, DEFAULT_CANDIDATES};
    bool sessionOpen = false;
    RecogSession session;
};

Library& library() {
    // A function-local static is built once, on first use, even when several threads call at once.
    static Library lib;
    return lib;
}

// A null pointer is accepted only with length 0; a part with bytes needs a pointer.
bool validPart(const void* p, uint64_t n) { return n == 0 || p != nullptr; }

bool validDictionaries(const GLYR_FST_PARAM* d) {
    return validPart(d->p_syllable_table, d->n_syllable_table) &&
           validPart(d->p_symbol_map, d->n_symbol_map) && validPart(d->p_main_dict, d->n_main_dict) &&
           validPart(d->p_nocommon_dict, d->n_nocommon_dict) && validPart(d->p_trad_simple, d->n_trad_simple);
}

bool validParam(int id, int value) {
    if (id < 0 || id >= PARAM_COUNT) return false;
    // Other ids accept any value; only the candidate count is range-checked.
    if (id == GLYR_PARAM_CANDIDATES) return value >= 1 && value <= GLYR_MAX_CANDIDATES;
    return true;
}

// The manner's line bit (8193 = 0x2001) selects line writing.
bool lineManner(int manner) { return (manner & 0x2000) != 0; }

}  // namespace

extern "C" {

// The session is dropped before any argument check, so even a rejected call ends it.
int Glyr_Init(const void* model, uint64_t length) {
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.mutex);
    lib.sessionOpen = false;
    lib.session.reset();
    // This returns before open, so an earlier model stays loaded; a model that open rejects leaves
    // none, because open closes first.
    if (!model || length == 0) return GLYR_ERROR_INVALID_ARG;
    return lib.classifier.open(model, length) ? GLYR_OK : GLYR_ERROR_BAD_MODEL;
}

int Glyr_LoadFSTMem(const GLYR_FST_PARAM* param) {
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.mutex);
    // Dictionaries can be loaded only while a model is open; a second load replaces the first.
    if (!lib.classifier.isOpen()) return GLYR_ERROR_NOT_INITIALIZED;
    if (!param || !validDictionaries(param)) return GLYR_ERROR_INVALID_ARG;
    // The dictionaries are kept for the caller's lifetime contract only: this
    // recognizer's candidates come from the model alone.
    lib.dictionaries = *param;
    lib.dictionariesLoaded = true;
    return GLYR_OK;
}

int Glyr_SetParam(int id, int value) {
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.mutex);
    if (!lib.classifier.isOpen()) return GLYR_ERROR_NOT_INITIALIZED;
    if (!validParam(id, value)) return GLYR_ERROR_INVALID_ARG;
    // The new value is read at the next Glyr_UpdateRecogResult.
    lib.params[id] = value;
    return GLYR_OK;
}

int Glyr_SetWritingArea(const Glyr_RECT* rect) {
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.mutex);
    if (!lib.classifier.isOpen()) return GLYR_ERROR_NOT_INITIALIZED;
    // A flat area is the box of a single straight stroke (一 or 丨) and is fine.
    if (!rect || rect->right < rect->left || rect->bottom < rect->top) return GLYR_ERROR_INVALID_ARG;
    // Points are 16-bit, so a wider area cannot belong to them.
    if (rect->left < INT16_MIN || rect->top < INT16_MIN || rect->right > INT16_MAX ||
        rect->bottom > INT16_MAX)
        return GLYR_ERROR_INVALID_ARG;
    // The area is checked before the session, so a bad area gives GLYR_ERROR_INVALID_ARG even when
    // no session is open.
    if (!lib.sessionOpen) return GLYR_ERROR_NO_SESSION;
    // Right and bottom become width and height; for example, {10, 20, 110, 70} gives an area at
    // (10, 20) that is 100 wide and 50 high.
    lib.session.setArea({rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top});
    return GLYR_OK;
}

int Glyr_InitRealTimeRecog(void) {
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.mutex);
    if (!lib.classifier.isOpen()) return GLYR_ERROR_NOT_INITIALIZED;
    // The session is reset even when one is already open, which drops its points and results.
    lib.session.reset();
    lib.sessionOpen = true;
    return GLYR_OK;
}

int Glyr_ProcessPoints(const Glyr_POINT_T* points, int count) {
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.mutex);
    if (!lib.classifier.isOpen()) return GLYR_ERROR_NOT_INITIALIZED;
    if (!points || count <= 0) return GLYR_ERROR_INVALID_ARG;
    if (!lib.sessionOpen) return GLYR_ERROR_NO_SESSION;
    // Points, end-of-stroke markers included, go to the session one at a time in the caller's
    // order.
    for (int i = 0; i < count; ++i) lib.session.addPoint(points[i].x, points[i].y);
    return GLYR_OK;
}

int Glyr_UpdateRecogResult(int, void* out) {
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.mutex);
    // out is zeroed before any state check, so it is cleared even on failure; mode is never read.
    if (out) std::memset(out, 0, 8);
    if (!lib.classifier.isOpen()) return GLYR_ERROR_NOT_INITIALIZED;
    if (!lib.sessionOpen) return GLYR_ERROR_NO_SESSION;
    // The manner and candidate count in force at this call are used, not those in force when the
    // session started.
    lib.session.update(lib.classifier, lineManner(lib.params[GLYR_PARAM_MANNER]),
                       lib.params[GLYR_PARAM_CANDIDATES]);
    return GLYR_OK;
}

int Glyr_GetRecogResult(uint16_t* buffer, int size, void*, int) {
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.mutex);
    if (!buffer || size <= 0) return GLYR_ERROR_INVALID_ARG;
    // Set before the state checks, so on any failure except a bad buffer the caller sees an empty
    // list.
    buffer[0] = 0;
    if (!lib.classifier.isOpen()) return GLYR_ERROR_NOT_INITIALIZED;
    if (!lib.sessionOpen) return GLYR_ERROR_NO_SESSION;
    int used = 0;
    for (const std::u16string& c : lib.session.results_) {
        const int need = static_cast<int>(c.size()) + 1;
        // Stops at the first candidate that does not fit; with candidates of 1 and 2 units and
        // size 4, the first takes 2 units, the second needs 3 of the 2 left, and 2 is returned.
        if (need > size - used) break;  // only whole candidates
        for (char16_t u : c) buffer[used++] = static_cast<uint16_t>(u);
        buffer[used++] = 0;
    }
    return used;
}

int Glyr_ExitRealTimeRecog(int) {
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.mutex);
    if (!lib.classifier.isOpen()) return GLYR_ERROR_NOT_INITIALIZED;
    if (!lib.sessionOpen) return GLYR_ERROR_NO_SESSION;
    // Closing also drops the results, so Glyr_GetRecogResult then returns GLYR_ERROR_NO_SESSION.
    lib.sessionOpen = false;
    lib.session.reset();
    return GLYR_OK;
}

int Glyr_UnLoadFSTMem(void) {
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.mutex);
    // This needs no model; Glyr_Exit also clears the dictionaries, after which this call returns
    // GLYR_ERROR_NOT_LOADED.
    if (!lib.dictionariesLoaded) return GLYR_ERROR_NOT_LOADED;
    lib.dictionaries = GLYR_FST_PARAM{};
    lib.dictionariesLoaded = false;
    return GLYR_OK;
}

int Glyr_Exit(void) {
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.mutex);
    if (!lib.classifier.isOpen()) return GLYR_ERROR_NOT_INITIALIZED;
    lib.sessionOpen = false;
    lib.session.reset();
    lib.classifier.close();
    lib.dictionaries = GLYR_FST_PARAM{};
    lib.dictionariesLoaded = false;
    // Parameters go back to the start values set in Library.
    for (int i = 0; i < PARAM_COUNT; ++i) lib.params[i] = 0;
    lib.params[GLYR_PARAM_MANNER] = GLYR_MANNER_CHAR;
    lib.params[GLYR_PARAM_CANDIDATES] = DEFAULT_CANDIDATES;
    return GLYR_OK;
}

}  // extern "C"
