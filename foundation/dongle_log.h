// The logging library: include this to log.
//
//   DONGLELOG_INFO("GrpcWapper::onNotify | clientname:%s, cmd:%s", name, cmd);
//   DONGLELOG_FUNC_TRACE("GrpcWapper::onNotify");
//
// Each statement first tests that the owner has opened the log and that the
// level is enabled; only then are its arguments evaluated and formatted.
// Owners open their log once: the input-method module with dongleLibLogInit(),
// others with sr_donglelog::open(cfg_file, "logger", &cfg, 0, 0, 0).
#pragma once

#include <string>

#include "dongle_log_singleton.h"

// Logs "%s | enter." and "%s | leave." at trace level around a scope.
template <typename DONGLELOGGER>
class DongleLog_Func_Tracer {
public:
    explicit DongleLog_Func_Tracer(const char* func) : sub_(func ? func : "") {
        auto* engine = DONGLELOGGER::instance();
        if (engine && engine->donglelog_enable(lgl_trace))
            engine->donglelog_trace("%s | enter.", sub_.c_str());
    }
    ~DongleLog_Func_Tracer() {
        auto* engine = DONGLELOGGER::instance();
        if (engine && engine->donglelog_enable(lgl_trace))
            engine->donglelog_trace("%s | leave.", sub_.c_str());
        sub_.clear();
    }
    DongleLog_Func_Tracer(const DongleLog_Func_Tracer&) = delete;
    DongleLog_Func_Tracer& operator=(const DongleLog_Func_Tracer&) = delete;

private:
    std::string sub_;
};

#define DONGLELOG_STATEMENT_(bit, entry, ...)                                \
    do {                                                                     \
        sr_donglelog_Impl* dongle_log_engine_ = sr_donglelog::instance();    \
        if (dongle_log_engine_ && dongle_log_engine_->donglelog_enable(bit)) \
            dongle_log_engine_->entry(__VA_ARGS__);                          \
    } while (0)

// Whether a line of the level would be written: lets a caller skip building
// a costly text that no one reads.
#define DONGLELOG_ENABLED(bit) \
    (sr_donglelog::instance() != nullptr && sr_donglelog::instance()->donglelog_enable(bit))

#define DONGLELOG_ERROR(...) DONGLELOG_STATEMENT_(lgl_error, donglelog_error, __VA_ARGS__)
#define DONGLELOG_WARN(...) DONGLELOG_STATEMENT_(lgl_warning, donglelog_warn, __VA_ARGS__)
#define DONGLELOG_INFO(...) DONGLELOG_STATEMENT_(lgl_info, donglelog_info, __VA_ARGS__)
#define DONGLELOG_DEBUG(...) DONGLELOG_STATEMENT_(lgl_debug, donglelog_debug, __VA_ARGS__)
#define DONGLELOG_TRACE(...) DONGLELOG_STATEMENT_(lgl_trace, donglelog_trace, __VA_ARGS__)
#define DONGLELOG_FUNC_TRACE(name) DongleLog_Func_Tracer<sr_donglelog> dongle_log_tracer_(name)

// Opens the input-method module's log "fcitx-kestime.log" (with its
// configuration file "fcitx-kestime.ini", section "logger") in
// "$HOME/.cache/tavrin/ime". Once per process; later calls do nothing.
void dongleLibLogInit();

// Remembers the base folders; an empty one stands for the running program's
// folder. They do not change where the log goes.
void set_dongle_base_path(std::string conf_base_path, std::string log_base_path);
std::string get_dongle_conf_base_path();
std::string get_dongle_log_base_path();
