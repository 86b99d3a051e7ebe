// The C entry points of liborrery.so. Handles are checked against the live
// engines and instances, so a null, stale or foreign handle yields
// ORR_E_INVALID_ARG instead of a crash; one lock serialises all calls. Only a
// resource's parsing runs outside it, as it reads nothing but the caller's
// bytes, and the user dictionary's serialisation, which reads a snapshot.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "orr_engine.h"
#include "orrery/orr_sdk.h"
#include "text_codec.h"

using orrery::InputSession;
using orrery::OrrEngine;

namespace {

// Upper bound on the units a text utility accepts; validText also rejects null text and
// non-positive lengths.
constexpr int32_t kMaxTextUnits = 4096;

// engines owns each engine, keyed by its handle address. instances maps each live session address
// to the engine that made it. A handle is valid only while its address is present.
struct Registry {
    std::mutex lock;
    std::map<const void*, std::unique_ptr<OrrEngine>> engines;
    std::map<const void*, OrrEngine*> instances;
};

Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: entry points may run during exit
    return *r;
}

// Looks up by address only, so a handle not returned by Orr_Create, or already destroyed, yields
// null. Callers hold the lock, as the maps are shared.
OrrEngine* engineOf(OrrInterface* handle) {
    auto& r = registry();
    auto it = r.engines.find(handle);
    return it == r.engines.end() ? nullptr : it->second.get();
}

// The handle is the session's own address, cast back only after it is found in the map.
InputSession* instanceOf(OrrInstHandle* handle) {
    auto& r = registry();
    return r.instances.count(handle) ? reinterpret_cast<InputSession*>(handle) : nullptr;
}

// Runs `body`, turning exceptions into result codes.
template <class Body>
int caught(Body body) {
    // No exception leaves an entry point: allocation failure maps to ORR_E_NO_MEMORY, anything
    // else to ORR_E_INTERNAL.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ORR_E_NO_MEMORY;
    } catch (...) {
        return ORR_E_INTERNAL;
    }
}

// The same under the lock.
template <class Body>
int guarded(Body body) {
    // The lock is taken inside caught(), so an exception from `body` releases it during unwinding
    // before being turned into a code.
    return caught([&] {
        std::lock_guard<std::mutex> hold(registry().lock);
        return body();
    });
}

bool validText(const pyUInt16* p, int32_t len) { return p != nullptr && len > 0 && len <= kMaxTextUnits; }

// Copies text and its zero unit into a caller buffer of out->out_len units.
int writeOut(const std::u16string& text, OutWordParam* out) {
    // out_len counts units and must leave room for the zero: a 5-unit text needs out_len of at
    // least 6, else ORR_E_BUFFER_TOO_SMALL with nothing copied. On success out_len becomes the
    // text length without the zero.
    if (out->output == nullptr || out->out_len <= 0) return ORR_E_INVALID_ARG;
    if (static_cast<int64_t>(text.size()) + 1 > out->out_len) return ORR_E_BUFFER_TOO_SMALL;
    std::memcpy(out->output, text.data(), text.size() * sizeof(pyUInt16));
    out->output[text.size()] = 0;
    out->out_len = static_cast<int32_t>(text.size());
    return ORR_OK;
}

}  // namespace

extern "C" {

ORR_API int Orr_Create(OrrInterface** engine, const char* resource_dir) {
    if (engine == nullptr || resource_dir == nullptr) return ORR_E_INVALID_ARG;
    return guarded([&] {
        std::unique_ptr<OrrEngine> made;
        const int rc = OrrEngine::create(resource_dir, made);
        if (rc != ORR_OK) return rc;
        *engine = reinterpret_cast<OrrInterface*>(made.get());
        registry().engines.emplace(made.get(), std::move(made));
        return static_cast<int>(ORR_OK);
    });
}

// Every instance registered to this engine is dropped from the registry first, so those handles
// fail later look-ups, then the engine itself is freed.
ORR_API int Orr_Destory(OrrInterface* engine) {
    return guarded([&] {
        auto& r = registry();
        auto it = r.engines.find(engine);
        if (it == r.engines.end()) return static_cast<int>(ORR_E_INVALID_ARG);
        for (auto inst = r.instances.begin(); inst != r.instances.end();) {
            inst = inst->second == it->second.get() ? r.instances.erase(inst) : std::next(inst);
        }
        r.engines.erase(it);
        return static_cast<int>(ORR_OK);
    });
}

// Three steps: the handles are checked under the lock, the resource is parsed by prepare() without
// it, and the result is installed under the lock.
ORR_API int Orr_ResLoad(OrrInterface* engine, ResLoadParam* param, ResLoadType type) {
    int rc = guarded([&] { return engineOf(engine) && param ? ORR_OK : ORR_E_INVALID_ARG; });
    if (rc != ORR_OK) return rc;
    // A large resource parsed on one thread must not hold up keys on another.
    orrery::PreparedResource prepared;
    rc = caught([&] { return OrrEngine::prepare(*param, type, prepared); });
    if (rc != ORR_OK) return rc;
    rc = guarded([&] {
        OrrEngine* e = engineOf(engine);
        // The engine is looked up again because another thread may have destroyed it while parsing
        // ran unlocked.
        if (!e) return static_cast<int>(ORR_E_INVALID_ARG);  // released meanwhile
        e->install(*param, prepared);
        return static_cast<int>(ORR_OK);
    });
    // Runs outside the lock and its result is discarded, so trouble while freeing cannot change
    // the code of an install that already happened.
    caught([&] {
        prepared = nullptr;  // frees what the load replaced
        OrrEngine::releaseFreePages();
        return static_cast<int>(ORR_OK);
    });
    return rc;
}

ORR_API int Orr_ResUnLoad(OrrInterface* engine, ResUnLoadParam* param) {
    return guarded([&] {
        OrrEngine* e = engineOf(engine);
        if (!e || !param) return static_cast<int>(ORR_E_INVALID_ARG);
        return e->unload(*param);
    });
}

// save() runs under the lock and hands out a snapshot only when user words must be written; the
// write then runs unlocked and saved() is reported under the lock again.
ORR_API int Orr_ResSave(OrrInterface* engine, ResSaveParam* param, ResSaveType type) {
    // The user dictionary is serialised outside the lock, from a snapshot
    // taken under it: keys on another thread go on meanwhile.
    std::shared_ptr<const orrery::UserDict::Snapshot> userWords;
    int rc = guarded([&] {
        OrrEngine* e = engineOf(engine);
        if (!e || !param) return static_cast<int>(ORR_E_INVALID_ARG);
        return e->save(*param, type, userWords);
    });
    // Without a snapshot, save() finished everything under the lock and its code is final.
    if (rc != ORR_OK || !userWords) return rc;
    rc = caught([&] { return OrrEngine::writeSaved(*userWords, *param); });
    if (rc != ORR_OK) return rc;
    return guarded([&] {
        // The engine may have been destroyed during the write; then nothing is reported.
        if (OrrEngine* e = engineOf(engine)) e->saved(userWords.get());
        return static_cast<int>(ORR_OK);
    });
}

ORR_API int Orr_ResModify(OrrInterface* engine, ResModifyUserDictParam* param, ResModifyType type) {
    return guarded([&] {
        OrrEngine* e = engineOf(engine);
        if (!e || !param) return static_cast<int>(ORR_E_INVALID_ARG);
        return e->modify(*param, type);
    });
}

ORR_API int Orr_ResQuery(OrrInterface* engine, ResQueryParam* param) {
    return guarded([&] {
        OrrEngine* e = engineOf(engine);
        if (!e || !param) return static_cast<int>(ORR_E_INVALID_ARG);
        return e->query(*param);
    });
}

// A null instance addresses engine-wide parameters; a non-null one must be registered and belong
// to this engine.
ORR_API int Orr_SetParam(OrrInterface* engine, OrrInstHandle* inst, const char* key, const char* value) {
    return guarded([&] {
        OrrEngine* e = engineOf(engine);
        if (!e || !key || !value) return static_cast<int>(ORR_E_INVALID_ARG);
        InputSession* s = inst ? instanceOf(inst) : nullptr;
        if (inst && (!s || !e->ownsInstance(s))) return static_cast<int>(ORR_E_INVALID_ARG);
        return e->setParam(s, key, value);
    });
}

ORR_API int Orr_GetParam(OrrInterface* engine, OrrInstHandle* inst, const char* key, char* value,
                         int32_t value_size) {
    return guarded([&] {
        OrrEngine* e = engineOf(engine);
        if (!e || !key || !value || value_size <= 0) return static_cast<int>(ORR_E_INVALID_ARG);
        InputSession* s = inst ? instanceOf(inst) : nullptr;
        if (inst && (!s || !e->ownsInstance(s))) return static_cast<int>(ORR_E_INVALID_ARG);
        std::string text;
        const int rc = e->getParam(s, key, text);
        if (rc != ORR_OK) return rc;
        // value_size counts bytes including the terminating zero; when it is too small nothing is
        // copied.
        if (static_cast<int64_t>(text.size()) + 1 > value_size)
            return static_cast<int>(ORR_E_BUFFER_TOO_SMALL);
        std::memcpy(value, text.c_str(), text.size() + 1);
        return static_cast<int>(ORR_OK);
    });
}

// The new session's address becomes its handle, registered under the engine that made it.
ORR_API int Orr_CreateInst(OrrInterface* engine, OrrInstHandle** inst) {
    return guarded([&] {
        OrrEngine* e = engineOf(engine);
        if (!e || !inst) return static_cast<int>(ORR_E_INVALID_ARG);
        InputSession* s = e->newInstance();
        registry().instances[s] = e;
        *inst = reinterpret_cast<OrrInstHandle*>(s);
        return static_cast<int>(ORR_OK);
    });
}

// The session must belong to the given engine. It leaves the registry before deleteInstance(), so
// its handle stops resolving.
ORR_API int Orr_DestoryInst(OrrInterface* engine, OrrInstHandle* inst) {
    return guarded([&] {
        OrrEngine* e = engineOf(engine);
        InputSession* s = instanceOf(inst);
        if (!e || !s || !e->ownsInstance(s)) return static_cast<int>(ORR_E_INVALID_ARG);
        registry().instances.erase(s);
        e->deleteInstance(s);
        return static_cast<int>(ORR_OK);
    });
}

// Session calls take no engine handle: finding the instance in the registry is the whole
// validation.
ORR_API int Orr_Control(OrrInstHandle* inst, ControlParam* param, int32_t* status) {
    return guarded([&] {
        InputSession* s = instanceOf(inst);
        if (!s || !param) return static_cast<int>(ORR_E_INVALID_ARG);
        return s->control(*param, status);
    });
}

ORR_API int Orr_ProcessKeys(OrrInstHandle* inst, KeyParam* param, int32_t* status) {
    return guarded([&] {
        InputSession* s = instanceOf(inst);
        if (!s || !param) return static_cast<int>(ORR_E_INVALID_ARG);
        return s->processKeys(*param, status);
    });
}

ORR_API int Orr_GetResult(OrrInstHandle* inst, GetRltParWord* param) {
    return guarded([&] {
        InputSession* s = instanceOf(inst);
        if (!s || !param) return static_cast<int>(ORR_E_INVALID_ARG);
        return s->getResult(*param);
    });
}

ORR_API int Orr_WordAssociation(OrrInstHandle* inst, WordAssociateParam* param) {
    return guarded([&] {
        InputSession* s = instanceOf(inst);
        if (!s || !param) return static_cast<int>(ORR_E_INVALID_ARG);
        return s->associate(*param);
    });
}

// Each text utility copies the caller's units into a string, runs under the lock and returns
// through writeOut().
ORR_API int Orr_PhoneNotation(OrrInterface* engine, InWordParam* in, OutWordParam* out) {
    return guarded([&] {
        OrrEngine* e = engineOf(engine);
        if (!e || !in || !out || !validText(in->input, in->in_len))
            return static_cast<int>(ORR_E_INVALID_ARG);
        return writeOut(e->phoneNotation(orrery::unitsToString(in->input, in->in_len)), out);
    });
}

ORR_API int Orr_UtilSimpleToTrad(OrrInterface* engine, SimpleToTradParam* in, OutWordParam* out) {
    return guarded([&] {
        OrrEngine* e = engineOf(engine);
        if (!e || !in || !out || !validText(in->input, in->in_len))
            return static_cast<int>(ORR_E_INVALID_ARG);
        std::u16string converted;
        const int rc = e->convert(in->cvt_type, orrery::unitsToString(in->input, in->in_len), converted);
        return rc == ORR_OK ? writeOut(converted, out) : rc;
    });
}

ORR_API int Orr_UtilWordToPinyin(OrrInterface* engine, InWordParam* in, OutWordParam* out) {
    return guarded([&] {
        OrrEngine* e = engineOf(engine);
        if (!e || !in || !out || !validText(in->input, in->in_len))
            return static_cast<int>(ORR_E_INVALID_ARG);
        return writeOut(e->wordToPinyin(orrery::unitsToString(in->input, in->in_len)), out);
    });
}

}  // extern "C"
