/*
 * Keeps an owned, zero-filled block from calloc. Every constructor and resize go through allocate,
 * which reserves one byte past the size and throws bad_alloc when calloc fails. Copies are deep.
 */
#include "char_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

char* CharBuffer::allocate(size_t size) {
    // One spare byte, so even an empty block is a real allocation.
    char* p = static_cast<char*>(calloc(size + 1, 1));
    if (!p) throw std::bad_alloc();
    return p;
}

CharBuffer::CharBuffer(size_t size) : _size(size), _ptr(allocate(size)) {}

CharBuffer::CharBuffer(const char* data, size_t size) : _size(size), _ptr(allocate(size)) {
    if (data && size) memcpy(_ptr, data, size);
}

CharBuffer::CharBuffer(const CharBuffer& other) : CharBuffer(other._ptr, other._size) {}

CharBuffer& CharBuffer::operator=(const CharBuffer& other) {
    // Self-assignment returns at once; otherwise the new block is made before the old one is
    // freed, so a throwing allocate leaves this buffer as it was.
    if (this == &other) return *this;
    char* p = allocate(other._size);
    if (other._size) memcpy(p, other._ptr, other._size);
    free(_ptr);
    _ptr = p;
    _size = other._size;
    return *this;
}

CharBuffer::~CharBuffer() { free(_ptr); }

void CharBuffer::clear() { memset(_ptr, 0, _size); }

void CharBuffer::resize(size_t size, bool keep) {
    char* p = allocate(size);
    // Copies the smaller of the two sizes: growing from 4 to 8 keeps 4 bytes and leaves 4 zeros
    // from calloc, shrinking from 8 to 4 keeps the first 4.
    if (keep) memcpy(p, _ptr, size < _size ? size : _size);
    free(_ptr);
    _ptr = p;
    _size = size;
}
