#include "secret_wipe.h"

#include <openssl/crypto.h>

namespace nimbo {

void wipeSecret(std::string& secret) {
    // The whole capacity: an earlier, longer value may still sit beyond size().
    secret.resize(secret.capacity());
    if (!secret.empty()) OPENSSL_cleanse(&secret[0], secret.size());
    secret.clear();
}

void wipeBytes(void* data, size_t size) {
    if (data && size > 0) OPENSSL_cleanse(data, size);
}

}  // namespace nimbo
