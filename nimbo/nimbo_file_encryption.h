// Runs one scrambling job and hands its output over in a CharBuffer.
#pragma once

#include <cstddef>

#include "char_buffer.h"

class NimboFileEncryption {
public:
    // New buffers that the caller deletes, or null on failure; a null key means gzip only.
    CharBuffer* encrypt(const char* src, size_t size, const char* key);
    CharBuffer* decrypt(const char* src, size_t size, const char* key);
};
