#pragma once

#include <cstddef>
#include <string>

// Digests, RSA identity keys and message signatures. Every function runs under
// one process-wide lock and never throws.
//
// Key texts are Base64 without line breaks: the private key a DER PKCS #8
// structure, the public key a DER X.509 subject-public-key-info structure.
// Signatures are RSA PKCS #1 v1.5 over SHA-1, as long as the key's modulus,
// in Base64 (172 characters for the 1024-bit keys peers use).

// The MD5 digest as 32 lower-case hexadecimal characters.
[[nodiscard]] bool ComputeMD5Hex(const void* bytes, std::size_t length, std::string& hex);

// A fresh key pair; on failure the texts stay as they were.
void RsaGenerateKeyPair(unsigned bits, std::string& privateKey, std::string& publicKey);

// False, with the text untouched, when the key cannot be read or no signature was made.
[[nodiscard]]
bool RsaSign(const std::string& privateKey, const void* bytes, std::size_t length, std::string& signature);

// False for a signature text longer than 256 characters, a bad key or a bad signature.
[[nodiscard]]
bool RsaVerify(const std::string& publicKey, const void* bytes, std::size_t length, const std::string& signature);

// Checks a whole file against a signature text; the text may be broken into lines.
[[nodiscard]]
bool RsaVerifyFile(const std::string& publicKey, const std::string& path, const std::string& signature);

// Passwords kept on disk: a salted PBKDF2-HMAC-SHA256 digest written as one
// text, "pbkdf2-sha256$ITERATIONS$SALT$DIGEST" (salt and digest in lower-case
// hexadecimal). These two use only objects of their own and take no lock, so
// that a slow derivation holds up no signature.
// Empty when no digest could be made.
[[nodiscard]] std::string MakePasswordHash(const std::string& password);
// False for a text of another form; the digests are compared in constant time.
[[nodiscard]] bool CheckPasswordHash(const std::string& stored, const std::string& password);
// True when the text has the form MakePasswordHash writes.
[[nodiscard]] bool IsPasswordHash(const std::string& text);
