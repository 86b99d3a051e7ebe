// Overwriting secrets (passwords, their digests) before their memory is given back.
#pragma once

#include <cstddef>
#include <string>

namespace nimbo {

// Zeroes the characters in a way the compiler cannot drop, then empties the string.
void wipeSecret(std::string& secret);
// Zeroes `size` bytes at `data` (null is allowed).
void wipeBytes(void* data, size_t size);

}  // namespace nimbo
