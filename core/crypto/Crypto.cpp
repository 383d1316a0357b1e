/*
 * Hashes passwords, computes MD5 digests, and makes and uses RSA keys on top of Crypto++. Key
 * texts pass through LoadKey and SaveKey; stored password texts pass through ParsePasswordHash,
 * and DerivePasswordDigest serves both making and checking them. The MD5 and RSA functions hold
 * g_cryptoLock for their whole run, and the mutex is not recursive, so none of them may call
 * another. The helpers let library exceptions through, and the public functions turn them into
 * false, an empty text or unchanged outputs.
 */
#include "core/crypto/Crypto.h"

#include "core/crypto/Base64.h"

// Must stand before md5.h, which provides the CryptoPP::Weak namespace used below only when this
// is set.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/base64.h>
#include <cryptopp/files.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/md5.h>
#include <cryptopp/misc.h>
#include <cryptopp/osrng.h>
#include <cryptopp/pwdbased.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include <array>
#include <charconv>
#include <mutex>
#include <string_view>
#include <vector>

namespace {

// The library's objects are not shared between threads; one lock keeps every
// call apart, as the rest of the program expects.
std::mutex g_cryptoLock;

using Signer = CryptoPP::RSASS<CryptoPP::PKCS1v15, CryptoPP::SHA1>::Signer;
using Verifier = CryptoPP::RSASS<CryptoPP::PKCS1v15, CryptoPP::SHA1>::Verifier;

// The longest signature text accepted: 192 bytes, a 1536-bit key.
constexpr std::size_t kMaxSignatureText = 256;

template <class Key>
void LoadKey(Key& key, const std::string& text)
{
    // The library's decoder skips characters outside the alphabet.
    CryptoPP::StringSource source(text, true, new CryptoPP::Base64Decoder);
    // Throws when the decoded bytes are not a key structure; the callers' catch blocks turn that
    // into false.
    key.Load(source);
}

template <class Key>
std::string SaveKey(const Key& key)
{
    std::string text;
    CryptoPP::Base64Encoder encoder(new CryptoPP::StringSink(text), false);
    key.Save(encoder);
    // Flushes the encoder; without it the end of the key and its padding could be missing from the
    // text.
    encoder.MessageEnd();
    return text;
}

constexpr std::string_view kPasswordHashTag = "pbkdf2-sha256";
// Goes into new hashes only. Checking uses the stored count, so a change here leaves older texts
// valid.
constexpr unsigned kPasswordIterations = 100000;
// A stored count above this is not ours: it would only stall the check.
constexpr unsigned kMaxPasswordIterations = 10000000;
// Changing this or the digest size makes ParsePasswordHash refuse texts already stored, since it
// demands exactly these lengths.
constexpr std::size_t kPasswordSaltBytes = 16;
constexpr std::size_t kPasswordDigestBytes = 32;

std::string ToHex(const CryptoPP::byte* bytes, std::size_t length)
{
    std::string text;
    CryptoPP::HexEncoder encoder(new CryptoPP::StringSink(text), false);
    encoder.Put(bytes, length);
    encoder.MessageEnd();
    return text;
}

bool FromHex(std::string_view text, std::size_t length, std::vector<CryptoPP::byte>& bytes)
{
    // The library's decoder skips characters it does not know, so the text is checked first: 16
    // bytes must be exactly 32 digits, and upper-case ones are refused.
    if (text.size() != length * 2 || text.find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return false;
    std::string decoded;
    CryptoPP::StringSource source(reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size(), true,
                                  new CryptoPP::HexDecoder(new CryptoPP::StringSink(decoded)));
    bytes.assign(decoded.begin(), decoded.end());
    return bytes.size() == length;
}

std::vector<CryptoPP::byte> DerivePasswordDigest(const std::string& password,
                                                 const std::vector<CryptoPP::byte>& salt, unsigned iterations)
{
    // 32 bytes is exactly one SHA-256 output, so PBKDF2 computes a single block; a longer digest
    // would need further blocks, each with all the iterations.
    std::vector<CryptoPP::byte> digest(kPasswordDigestBytes);
    CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256> derive;
    (void)derive.DeriveKey(digest.data(), digest.size(), 0, reinterpret_cast<const CryptoPP::byte*>(password.data()),
                           password.size(), salt.data(), salt.size(), iterations);
    return digest;
}

struct StoredPasswordHash {
    unsigned iterations = 0;
    std::vector<CryptoPP::byte> salt;
    std::vector<CryptoPP::byte> digest;
};

// The parts of a stored text, or false when it is not of our form.
bool ParsePasswordHash(std::string_view text, StoredPasswordHash& parsed)
{
    std::vector<std::string_view> parts;
    // Splits at each "$" and keeps empty parts, so a "$" added to the end of a valid text makes a
    // fifth part and the count check fails.
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('$', start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    if (parts.size() != 4 || parts[0] != kPasswordHashTag)
        return false;
    // from_chars takes no sign or leading space and reports overflow. Comparing its end with the
    // end of the part also refuses trailing characters, as in "1000x".
    const auto [end, error] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), parsed.iterations);
    return error == std::errc() && end == parts[1].data() + parts[1].size() && parsed.iterations > 0 &&
           parsed.iterations <= kMaxPasswordIterations && FromHex(parts[2], kPasswordSaltBytes, parsed.salt) &&
           FromHex(parts[3], kPasswordDigestBytes, parsed.digest);
}

} // namespace

// The salt is new on each call, so the same password gives different texts. With the present
// constants a text has 118 characters: 13 + 6 + 32 + 64 and three "$".
std::string MakePasswordHash(const std::string& password)
{
    try {
        std::vector<CryptoPP::byte> salt(kPasswordSaltBytes);
        CryptoPP::AutoSeededRandomPool random;
        random.GenerateBlock(salt.data(), salt.size());
        const std::vector<CryptoPP::byte> digest = DerivePasswordDigest(password, salt, kPasswordIterations);
        return std::string(kPasswordHashTag) + "$" + std::to_string(kPasswordIterations) + "$" +
               ToHex(salt.data(), salt.size()) + "$" + ToHex(digest.data(), digest.size());
    } catch (const CryptoPP::Exception&) {
        return {};
    }
}

bool CheckPasswordHash(const std::string& stored, const std::string& password)
{
    try {
        StoredPasswordHash parsed;
        if (!ParsePasswordHash(stored, parsed))
            return false;
        const std::vector<CryptoPP::byte> digest = DerivePasswordDigest(password, parsed.salt, parsed.iterations);
        // Parsing has already fixed the stored digest at 32 bytes, so both buffers hold
        // digest.size() bytes.
        return CryptoPP::VerifyBufsEqual(digest.data(), parsed.digest.data(), digest.size());
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

// Looks at the form alone and derives nothing, so it is quick. Any count from 1 to
// kMaxPasswordIterations passes, not just the current one.
bool IsPasswordHash(const std::string& text)
{
    StoredPasswordHash parsed;
    try {
        return ParsePasswordHash(text, parsed);
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

bool ComputeMD5Hex(const void* bytes, std::size_t length, std::string& hex)
{
    const std::lock_guard lock(g_cryptoLock);
    try {
        CryptoPP::Weak::MD5 md5;
        std::array<CryptoPP::byte, CryptoPP::Weak::MD5::DIGESTSIZE> digest{};
        md5.CalculateDigest(digest.data(), static_cast<const CryptoPP::byte*>(bytes), length);
        hex = ToHex(digest.data(), digest.size());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void RsaGenerateKeyPair(unsigned bits, std::string& privateKey, std::string& publicKey)
{
    const std::lock_guard lock(g_cryptoLock);
    try {
        CryptoPP::AutoSeededRandomPool rng;
        CryptoPP::RSA::PrivateKey priv;
        priv.GenerateRandomWithKeySize(rng, bits);
        const CryptoPP::RSA::PublicKey pub(priv);
        // Both keys are encoded before either output changes, so an exception in the second cannot
        // leave the caller with halves of two different pairs.
        std::string privText = SaveKey(priv);
        std::string pubText = SaveKey(pub);
        privateKey = std::move(privText);
        publicKey = std::move(pubText);
    } catch (const std::exception&) {
    }
}

bool RsaSign(const std::string& privateKey, const void* bytes, std::size_t length, std::string& signature)
{
    const std::lock_guard lock(g_cryptoLock);
    try {
        CryptoPP::AutoSeededRandomPool rng;
        CryptoPP::RSA::PrivateKey key;
        LoadKey(key, privateKey);
        const Signer signer(key);
        // The buffer must hold the longest signature the key can make; SignMessage returns the
        // length really used.
        CryptoPP::SecByteBlock raw(signer.MaxSignatureLength());
        const std::size_t size =
            signer.SignMessage(rng, static_cast<const CryptoPP::byte*>(bytes), length, raw.data());
        if (size == 0)
            return false;
        return Base64EncodeToString(raw.data(), size, signature);
    } catch (const std::exception&) {
        return false;
    }
}

bool RsaVerify(const std::string& publicKey, const void* bytes, std::size_t length, const std::string& signature)
{
    const std::lock_guard lock(g_cryptoLock);
    if (signature.size() > kMaxSignatureText)
        return false;
    try {
        CryptoPP::RSA::PublicKey key;
        LoadKey(key, publicKey);
        const Verifier verifier(key);
        // 256 characters decode to at most 192 bytes, so whatever passes the length check fits. A
        // 2048-bit key has 256-byte signatures and is therefore refused here, though not in
        // RsaVerifyFile.
        std::array<CryptoPP::byte, kMaxSignatureText / 4 * 3> raw{};
        const std::size_t size = Base64DecodeToBuffer(signature, raw.data(), raw.size());
        if (size == 0 || size != verifier.SignatureLength())
            return false;
        return verifier.VerifyMessage(static_cast<const CryptoPP::byte*>(bytes), length, raw.data(), size);
    } catch (const std::exception&) {
        return false;
    }
}

bool RsaVerifyFile(const std::string& publicKey, const std::string& path, const std::string& signature)
{
    const std::lock_guard lock(g_cryptoLock);
    try {
        CryptoPP::RSA::PublicKey key;
        LoadKey(key, publicKey);
        const Verifier verifier(key);
        // SecByteBlock zeroes its memory before freeing it.
        CryptoPP::SecByteBlock raw;
        {
            std::string decoded;
            CryptoPP::StringSource source(signature, true,
                new CryptoPP::Base64Decoder(new CryptoPP::StringSink(decoded)));
            raw.Assign(reinterpret_cast<const CryptoPP::byte*>(decoded.data()), decoded.size());
            CryptoPP::SecureWipeBuffer(reinterpret_cast<CryptoPP::byte*>(decoded.data()), decoded.size());
        }
        // The filter takes its first SignatureLength() bytes as the signature, so a shorter one
        // would swallow the start of the file.
        if (raw.size() != verifier.SignatureLength())
            return false;
        // The file source owns the filter; the signature goes in ahead of the file's bytes.
        auto* filter = new CryptoPP::SignatureVerificationFilter(
            verifier, nullptr, CryptoPP::SignatureVerificationFilter::SIGNATURE_AT_BEGIN);
        // Pumping is off at first so that no file byte goes ahead of the signature. A file that
        // cannot be opened throws, which ends as false.
        CryptoPP::FileSource file(path.c_str(), false, filter, true);
        filter->Put(raw.data(), raw.size());
        // Also ends the message, which is when the filter works out its result. That result must
        // be read while the file source, and so the filter, still exists.
        file.PumpAll();
        return filter->GetLastResult();
    } catch (const std::exception&) {
        return false;
    }
}
