// The manager's entry to body scrambling (see nimbo_data_encryption.h for the format).
#pragma once

#include "char_buffer.h"
#include "nimbo_file_encryption.h"

class CZqNimboEncrypt {
public:
    // New buffers that the caller deletes, or null (empty input, damaged reply).
    CharBuffer* nimboEncrypt(void* data, long len, const char* key);
    CharBuffer* nimboDecrypt(void* data, long len, const char* key);

private:
    NimboFileEncryption m_encryptInternal;
};
