#pragma once

#include <string>
#include <string_view>

// True when `signature` (Base64) is an RSA PKCS#1 v1.5 signature over the
// SHA-1 of the file's bytes by the key (Base64 DER public key). Any failure
// (a bad key, signature or file) is false.
bool verifyFileSignature(const std::string& publicKey, std::u16string_view path, const std::string& signature);
