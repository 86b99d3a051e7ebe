/*
 * Both entries return null for null data or a length of zero or less, before the length is cast to
 * size_t and passed to NimboFileEncryption.
 */
#include "zq_nimbo_encrypt.h"

CharBuffer* CZqNimboEncrypt::nimboEncrypt(void* data, long len, const char* key) {
    if (!data || len <= 0) return nullptr;
    return m_encryptInternal.encrypt(static_cast<const char*>(data), static_cast<size_t>(len), key);
}

CharBuffer* CZqNimboEncrypt::nimboDecrypt(void* data, long len, const char* key) {
    if (!data || len <= 0) return nullptr;
    return m_encryptInternal.decrypt(static_cast<const char*>(data), static_cast<size_t>(len), key);
}
