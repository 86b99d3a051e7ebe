#include "thesaurus_commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "atomic_file.h"
#include "dongle_log.h"
#include "imeipccommands.h"
#include "nimbo_api.h"
#include "orr_engine.h"
#include "sp_home.h"
#include "zip_unpack.h"

namespace {
constexpr int kCloudDictType = RESID_CLASS_DICT;
constexpr size_t kMaxIdLength = 64;

bool isResourceId(const std::string& id) {
    if (id.empty() || id.size() > kMaxIdLength) return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The user's cloud-dictionary folder; empty when there is no home.
std::string cloudFolder() {
    const std::optional<std::string> home = sp::find_home();
    if (!home || home->empty()) return std::string();
    return *home + "/.config/tavrin/celldcits";
}

// The one file a download of `id` may be written to; empty when there is no home.
std::string downloadTarget(const std::string& id) {
    const std::string folder = cloudFolder();
    return folder.empty() ? folder : folder + "/" + id + ".bin";
}

bool hasDotDot(const std::string& path) {
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

bool sameFolder(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && S_ISDIR(sa.st_mode) &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The reply to a dictionary file that could not be read (errno of the read).
ImeParamsBody readFailure(const ImeParamsBody& msg, const std::string& path, int error) {
    DONGLELOG_ERROR("GrpcWapper::onNotifyThesaurus | %s not read, errno: %d", path.c_str(), error);
    if (error == EFBIG)
        return ThesaurusCommands::makeReply(msg, imeipc::kRetFailed, ThesaurusCommands::kErrTooLarge);
    if (error == EINVAL || error == ELOOP)
        return ThesaurusCommands::makeReply(msg, imeipc::kRetFailed, ThesaurusCommands::kErrNotRegular);
    // Missing: the engine's code for a file it cannot read.
    return ThesaurusCommands::makeReply(msg, error == ENOENT ? -2 : imeipc::kRetFailed, imeipc::kErrLoadRes);
}

// The file name of `path` when it lies directly in the user's cloud-dictionary
// folder: absolute, without "..", its folder the same folder (device and inode)
// as the one HOME gives. So a HOME with a trailing "/", or reached through a
// symbolic link, names the folder as well as the settings program's path does.
std::optional<std::string> nameInCloudFolder(const std::string& path) {
    if (path.empty() || path[0] != '/' || hasDotDot(path)) return std::nullopt;
    const size_t slash = path.rfind('/');
    const std::string folder = cloudFolder();
    if (folder.empty() || !sameFolder(path.substr(0, slash == 0 ? 1 : slash), folder)) return std::nullopt;
    return path.substr(slash + 1);
}

// `path` is where a download of `id` may be written: "<id>.bin" in the user's
// cloud-dictionary folder (named as HOME gives it, or any other way to that folder).
bool isDownloadTarget(const std::string& id, const std::string& path) {
    const std::string target = downloadTarget(id);
    if (target.empty()) return false;
    if (path == target) return true;
    const std::optional<std::string> name = nameInCloudFolder(path);
    return name && *name == id + ".bin";
}
}  // namespace

bool ThesaurusCommands::isCloudDictionaryPath(const std::string& path) {
    const std::optional<std::string> name = nameInCloudFolder(path);
    const std::string suffix = ".bin";
    if (!name || name->size() <= suffix.size() ||
        name->compare(name->size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    return isResourceId(name->substr(0, name->size() - suffix.size()));
}

ImeParamsBody ThesaurusCommands::makeReply(const ImeParamsBody& msg, int errcode, const std::string& errstr) {
    return ImeParamsBody(msg.clientname, msg.command, ImeGrpcParam(), std::string(), true, errcode, errstr,
                         false);
}

bool ThesaurusCommands::run(const ImeParamsBody& msg, ImeParamsBody& reply) {
    if (msg.command == imeipc::kCmdAddRes) {
        reply = addRes(msg);
        return true;
    }
    if (msg.command == imeipc::kCmdDelRes) {
        reply = delRes(msg);
        return true;
    }
    DONGLELOG_WARN("GrpcWapper::onNotifyThesaurus | Unknown command");
    return false;
}

ImeParamsBody ThesaurusCommands::addRes(const ImeParamsBody& msg) {
    const std::string& path = msg.data;
    auto id = msg.params.find(imeipc::kParamId);
    if (id != msg.params.end()) {
        // The id and the path come from a message: a download lands only in the
        // user's cloud-dictionary folder, under the name its id gives.
        if (!isResourceId(id->second) || !isDownloadTarget(id->second, path)) {
            DONGLELOG_ERROR("GrpcWapper::onNotifyThesaurus | refused id: %s, path: %s", id->second.c_str(),
                            path.c_str());
            return makeReply(msg, imeipc::kRetFailed, kErrBadTarget);
        }
        ImeParamsBody failure = makeReply(msg, 0, std::string());
        if (download(msg, id->second, path, failure) != 0) return failure;
    } else if (!isCloudDictionaryPath(path)) {
        DONGLELOG_ERROR("GrpcWapper::onNotifyThesaurus | refused path: %s", path.c_str());
        return makeReply(msg, imeipc::kRetFailed, kErrBadTarget);
    }
    return load(msg, path);
}

ImeParamsBody ThesaurusCommands::load(const ImeParamsBody& msg, const std::string& path) {
    std::string bytes;
    const int read = Engine::ReadCloudDictionary(path, &bytes);
    if (read != 0) return readFailure(msg, path, read);
    const int rc = engine_->LoadResourceBytes(OrrResource{path, path, kCloudDictType}, bytes);
    if (rc != 0) {
        DONGLELOG_ERROR("GrpcWapper::onNotifyThesaurus | LoadResource ret: %d", rc);
        return makeReply(msg, rc, imeipc::kErrLoadRes);
    }
    return makeReply(msg, imeipc::kRetOk, imeipc::kErrSuccess);
}

int ThesaurusCommands::download(const ImeParamsBody& msg, const std::string& id, const std::string& path,
                                ImeParamsBody& reply) {
    std::vector<std::string> ids(1, id);
    ZqThesaurusResponse resp;
    const int rc = NimboApi::getThesaurusRes(ids, resp);
    if (rc != 0 || resp.resVec.size() != 1) {
        DONGLELOG_ERROR("GrpcWapper::onNotifyThesaurus | getThesaurusRes id: %s, ret: %d, size: %d",
                        id.c_str(), rc, static_cast<int>(resp.resVec.size()));
        reply = makeReply(msg, imeipc::kRetFailed, imeipc::kErrGetUrl);
        return -1;
    }
    const std::string url = resp.resVec[0].linkUrl;
    std::string packed;
    const int got = NimboApi::downloadResourceByUrl(url, packed);
    if (got != 0) {
        DONGLELOG_ERROR("GrpcWapper::onNotifyThesaurus | downloadResourceByUrl url: %s, ret: %d", url.c_str(),
                        got);
        reply = makeReply(msg, got, imeipc::kErrDownload);
        return got;
    }
    std::string unpacked;
    if (zipDecompress(packed, unpacked) == 0) {
        DONGLELOG_ERROR("GrpcWapper::onNotifyThesaurus | zipDecompress");
        reply = makeReply(msg, imeipc::kRetFailed, imeipc::kErrZipDecompress);
        return -1;
    }
    store(path, unpacked);
    return 0;
}

// A file that cannot be written is not a reply of its own: the load that
// follows reports the missing or old file.
void ThesaurusCommands::store(const std::string& path, const std::string& bytes) {
    // The folder is the dialog's; a relative path would land in fcitx's working folder.
    if (path.empty() || path[0] != '/') {
        DONGLELOG_ERROR("GrpcWapper::onNotifyThesaurus | not an absolute path: %s", path.c_str());
        return;
    }
    const int rc = replaceFileAtomically(path, bytes.data(), bytes.size());
    if (rc != 0)
        DONGLELOG_ERROR("GrpcWapper::onNotifyThesaurus | cannot write %s, ret: %d", path.c_str(), rc);
}

ImeParamsBody ThesaurusCommands::delRes(const ImeParamsBody& msg) {
    const int rc = engine_->UnloadThesaurusResource(msg.data);
    if (rc != 0) {
        DONGLELOG_ERROR("GrpcWapper::onNotifyThesaurus | UnloadThesaurusResource ret: %d", rc);
        return makeReply(msg, rc, imeipc::kErrUnloadRes);
    }
    return makeReply(msg, imeipc::kRetOk, imeipc::kErrSuccess);
}
