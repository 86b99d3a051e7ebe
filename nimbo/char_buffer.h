// An owned block of bytes (memory from malloc) in which bodies are handed over.
#pragma once

#include <cstddef>

class CharBuffer {
public:
    // Allocates `size` zero bytes.
    explicit CharBuffer(size_t size);
    // Copies `size` bytes of `data`.
    CharBuffer(const char* data, size_t size);
    CharBuffer(const CharBuffer& other);
    CharBuffer& operator=(const CharBuffer& other);
    ~CharBuffer();

    void clear();
    // A new block of `size` bytes; with `keep` the old bytes up to the smaller size are
    // copied and the rest zeroed, without it the whole block is zeroed.
    void resize(size_t size, bool keep);

    size_t size() const { return _size; }
    char* begin() { return _ptr; }
    const char* begin() const { return _ptr; }
    char& operator[](size_t i) { return _ptr[i]; }
    const char& operator[](size_t i) const { return _ptr[i]; }

private:
    static char* allocate(size_t size);

    size_t _size;
    char* _ptr;
};
