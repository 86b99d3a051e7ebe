/*
 * Hashes text to hex MD5 through OpenSSL EVP, and builds the account password digest from two such
 * hashes, wiping intermediate values.
 */
#include "md5_digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "dongle_log.h"
#include "secret_wipe.h"

std::string MD5(const std::string& text) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1 || length != 16) {
        DONGLELOG_ERROR("MD5 | the digest could not be computed");
        return std::string();
    }
    std::string hex;
    hex.reserve(32);
    char two[3];
    // Each byte becomes two lower-case hex digits, for example 0x0a as "0a", so 16 bytes give 32
    // characters.
    for (unsigned int i = 0; i < length; ++i) {
        snprintf(two, sizeof(two), "%02x", digest[i]);
        hex += two;
    }
    nimbo::wipeBytes(digest, sizeof(digest));
    return hex;
}

namespace nimbo {

std::string accountPasswordDigest(const std::string& username, const std::string& password) {
    std::string h1 = MD5(password);
    // For user name "ab", the joined text is "ab" + h1 + "ba".
    std::string reversedName(username.rbegin(), username.rend());
    std::string joined = username + h1 + reversedName;
    std::string h2 = MD5(joined);
    wipeSecret(h1);
    wipeSecret(joined);
    // A failed second hash comes back empty, the same way MD5 reports failure.
    if (h2.empty()) return h2;
    std::reverse(h2.begin(), h2.end());
    return h2;
}

}  // namespace nimbo
