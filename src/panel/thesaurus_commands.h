// The cloud-dictionary commands of the settings program's dictionary dialog
// (client "SpecificThesaurus"): "addRes" downloads a dictionary by id when asked,
// then loads the file into the engine; "delRes" unloads it. Kept apart from the
// IPC so that the replies can be checked without a server.
#pragma once

#include <string>

#include "imeparamsbody.h"

class Engine;

class ThesaurusCommands {
public:
    // The reply to a download by id whose id or target file is not acceptable,
    // and to a path outside the user's cloud-dictionary folder.
    static constexpr char kErrBadTarget[] = "Invalid resource id or path";
    // The file named is a FIFO, a device, a folder or a symbolic link.
    static constexpr char kErrNotRegular[] = "Resource is not a regular file";
    // The file is larger than Engine::kMaxCloudDictBytes.
    static constexpr char kErrTooLarge[] = "Resource file too large";

    explicit ThesaurusCommands(Engine* engine) : engine_(engine) {}

    // A path the settings program may name without an id: "<id>.bin" in the
    // user's "~/.config/tavrin/celldcits" (the folder itself, however it is
    // spelt), absolute and without "..".
    static bool isCloudDictionaryPath(const std::string& path);

    // Carries out `msg` and fills `reply`; false when the command gets no reply
    // (an unknown command).
    bool run(const ImeParamsBody& msg, ImeParamsBody& reply);

    // A dictionary reply to `msg`: response true, no params, no data.
    static ImeParamsBody makeReply(const ImeParamsBody& msg, int errcode, const std::string& errstr);

private:
    ImeParamsBody addRes(const ImeParamsBody& msg);
    ImeParamsBody delRes(const ImeParamsBody& msg);
    // Fetches dictionary `id` and stores its unpacked file at `path`; 0, or fills
    // `reply` with the failure.
    int download(const ImeParamsBody& msg, const std::string& id, const std::string& path,
                 ImeParamsBody& reply);
    static void store(const std::string& path, const std::string& bytes);
    // Reads the file at `path` and loads it, the engine lock held only to load.
    ImeParamsBody load(const ImeParamsBody& msg, const std::string& path);

    Engine* engine_;
};
