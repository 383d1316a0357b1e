/*
 * Checks a file against a detached Base64 signature with Crypto++: it decodes the key and the
 * signature, then streams signature and file through one verification filter. Crypto++ reports
 * malformed keys and unreadable files by exceptions, which become false here.
 */
#include "update/session/SignatureCheck.h"

#include "adbanner/support/StringUtils.h"

#include <cryptopp/base64.h>
#include <cryptopp/files.h>
#include <cryptopp/filters.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

bool verifyFileSignature(const std::string& publicKey, std::u16string_view path, const std::string& signature)
{
    using Verifier = CryptoPP::RSASS<CryptoPP::PKCS1v15, CryptoPP::SHA1>::Verifier;
    try {
        CryptoPP::RSA::PublicKey key;
        {
            // The decoder skips characters outside the alphabet (line ends).
            CryptoPP::StringSource source(publicKey, true, new CryptoPP::Base64Decoder);
            key.Load(source);
        }
        const Verifier verifier(key);
        std::string raw;
        CryptoPP::StringSource(signature, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(raw)));
        // The filter takes exactly SignatureLength() bytes as the signature, so another length
        // would shift the border between signature and file data.
        if (raw.size() != verifier.SignatureLength())
            return false;
        // The file source owns the filter; the signature goes in ahead of the file's bytes.
        auto* filter = new CryptoPP::SignatureVerificationFilter(
            verifier, nullptr, CryptoPP::SignatureVerificationFilter::SIGNATURE_AT_BEGIN);
        // Pumping is off at construction so that the signature can go in first.
        CryptoPP::FileSource file(wideToUtf8(path).c_str(), false, filter, true);
        filter->Put(reinterpret_cast<const CryptoPP::byte*>(raw.data()), raw.size());
        file.PumpAll();
        // The result is read while the source, which owns the filter, still exists.
        return filter->GetLastResult();
    } catch (const std::exception&) {
        return false;
    }
}
