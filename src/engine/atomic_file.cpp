#include "atomic_file.h"

#include "sp_atomic_file.h"

// The engine's files keep their mode only: a link is replaced, the owner is ours.
int replaceFileAtomically(const std::string& path, const void* data, size_t size) {
    return replaceFileAtomically(path, data, size, nullptr);
}

int replaceFileAtomically(const std::string& path, const void* data, size_t size,
                          std::function<bool(const struct stat& temp)> beforeRename) {
    sp::AtomicWriteOptions options;
    options.before_rename = std::move(beforeRename);
    return sp::write_file_atomically(path, data, size, options);
}
