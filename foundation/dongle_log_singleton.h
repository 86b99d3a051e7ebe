// The process-wide holder of a logging engine. The library is compiled into
// each deliverable with hidden symbols, so every program and every shared
// library has an engine of its own.
#pragma once

#include <atomic>
#include <string>

#include "dongle_log_impl.h"
#include "dongle_log_utils.h"

template <typename T>
class Kest_Singleton_T {
public:
    // The engine, null until opened. Published with release order, so a
    // thread that sees it sees it fully opened.
    static T* instance() { return instance_.load(std::memory_order_acquire); }

    // Creates the instance when there is none; counts the openers.
    static T* open_singleton() {
        if (!instance()) install(new T);
        ++ref_count;
        return instance();
    }

protected:
    // Publishes `made`; when another instance got there first, `made` is
    // deleted and false returned.
    static bool install(T* made) {
        T* expected = nullptr;
        if (!instance_.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
            delete made;
            return false;
        }
        need_delelte = true;
        return true;
    }

    static inline std::atomic<T*> instance_{nullptr};
    static inline std::atomic<bool> need_delelte{false};
    static inline std::atomic<int> ref_count{0};
};

template <typename IO = sr_donglelog_IO, typename LOCK = DongleLog_Thread_Mutex,
          typename CFG = sr_donglelog_Cfg>
class DongleLog_Singleton : public Kest_Singleton_T<DongleLog_Impl_T<IO, LOCK, CFG>> {
    typedef DongleLog_Impl_T<IO, LOCK, CFG> Engine;
    typedef Kest_Singleton_T<Engine> Holder;

public:
    // Configuration form: opens the engine with `cfg`. 0, -1 when an engine
    // already exists (it keeps its file and configuration), or the system
    // error number of a failed file open (the engine is installed anyway).
    static int open(const CFG& cfg, DongleLog_IO* io_impl = nullptr, void* rev = nullptr) {
        // Serialises openers, so "already open" is a reliable answer.
        static DongleLog_Thread_Mutex opener(true);
        DongleLog_Mutex_Guard<DongleLog_Thread_Mutex> guard(&opener);
        if (Holder::instance()) return -1;
        CFG copy = cfg;
        if (!KEST_DONGLELOG::is_abs_path(copy.file_name())) {
            char path[DONGLELOG_MAX_PATH + 1] = "";
            snprintf(path, sizeof(path), "%s", KEST_DONGLELOG::get_bin_path(copy.module()).c_str());
            if (KEST_DONGLELOG::cat_path(path, copy.file_name(), '/')) copy.file_name(path);
        }
        Engine* made = new Engine;
        int rc = made->open(&copy, io_impl, rev);
        Holder::install(made);
        ++Holder::ref_count;
        return rc;
    }

    static int open(const CFG* cfg, DongleLog_IO* io_impl = nullptr, void* rev = nullptr) {
        return cfg ? open(*cfg, io_impl, rev)
                   : open(CFG("kest.log", "Running Information", lgm_text), io_impl, rev);
    }

    // File form: `dcfg` (or the defaults) overridden by section `key` of
    // `cfg_file`, then opened as above.
    static int open(const char* cfg_file, const char* key, const CFG* dcfg = nullptr, void* hmod = nullptr,
                    DongleLog_IO* io = nullptr, void* rev = nullptr) {
        CFG cfg("kest.log", "Running Information", lgm_text);
        cfg.output(lgo_file);
        if (io && io->config()) cfg.set(io->config());
        if (dcfg) cfg = *dcfg;
        std::string file = cfg_file ? cfg_file : "";
        if (!cfg_file && io && io->config() && key && io->config()->cfg_file())
            file = io->config()->cfg_file();
        cfg.read_config(key, file.empty() ? nullptr : file.c_str());
        if (hmod) cfg.module(hmod);
        return open(cfg, io, rev);
    }

    static int open(const char* cfg_file, const char* key, const CFG& dcfg, void* hmod = nullptr,
                    DongleLog_IO* io = nullptr, void* rev = nullptr) {
        return open(cfg_file, key, &dcfg, hmod, io, rev);
    }
};

typedef DongleLog_Singleton<> sr_donglelog;
