/*
 * Runs one NimboEncryption or NimboDecryption job per call on the stack. When handle() succeeds,
 * the job's output goes into a new CharBuffer; otherwise, for example with a null or empty source,
 * the call returns null.
 */
#include "nimbo_file_encryption.h"

#include "nimbo_data_encryption.h"

namespace {

CharBuffer* run(NimboDataEncryption& job) {
    if (!job.handle()) return nullptr;
    return new CharBuffer(job.getDstData(), job.getDstSize());
}

}  // namespace

CharBuffer* NimboFileEncryption::encrypt(const char* src, size_t size, const char* key) {
    NimboEncryption job(src, size, key);
    return run(job);
}

CharBuffer* NimboFileEncryption::decrypt(const char* src, size_t size, const char* key) {
    NimboDecryption job(src, size, key);
    return run(job);
}
