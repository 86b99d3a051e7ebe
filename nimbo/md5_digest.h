// MD5 digests of the account protocol (OpenSSL's EVP interface).
#pragma once

#include <string>

// The MD5 digest (RFC 1321) of the text's bytes as 32 lower-case hex digits; empty
// when OpenSSL refuses (a FIPS-only provider, for instance).
std::string MD5(const std::string& text);

namespace nimbo {

// What travels in place of a password: h1 = MD5(password); the MD5 of user name + h1 +
// the user name reversed, with its 32 characters reversed. The user name is taken
// byte by byte as given. Intermediate values are wiped before returning.
std::string accountPasswordDigest(const std::string& username, const std::string& password);

}  // namespace nimbo
