#include "atomic_file.h"

#include "sp_atomic_file.h"

// The engine's files keep their mode only: a link is replaced, the owner is ours.
int replaceFileAtomically(const std::string& path, const void* data, size_t size) {
    return sp::write_file_atomically(path, data, size, sp::AtomicWriteOptions());
}
