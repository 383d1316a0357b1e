/*
 * Checks MD5 against fixed digests, and RSA signatures both in memory and over a file. The fixture
 * makes one 1024-bit pair before its first test and frees it after the last; tests only read it,
 * so threads can share it too. The signature tests sign a message through the fixture's helper,
 * then alter one input (message, key, signature text or file) and expect false. Sizes follow from
 * the key: 1024 bits give a 128-byte signature, or 172 Base64 characters.
 */
#include "core/crypto/Crypto.h"

#include "core/crypto/Base64.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Key generation is slow, so every test of this program shares one pair.
class CryptoTest : public ::testing::Test {
protected:
    // Static, because GoogleTest builds a new fixture object for each test and the keys must
    // outlive it.
    static void SetUpTestSuite()
    {
        s_private = new std::string;
        s_public = new std::string;
        RsaGenerateKeyPair(1024, *s_private, *s_public);
    }
    static void TearDownTestSuite()
    {
        delete s_private;
        delete s_public;
    }

    static const std::string& Private() { return *s_private; }
    static const std::string& Public() { return *s_public; }

    // Uses EXPECT because GoogleTest's ASSERT macros need a void function; after a failed signing
    // the test goes on with whatever text signature holds.
    static std::string Sign(const std::string& message)
    {
        std::string signature;
        EXPECT_TRUE(RsaSign(Private(), message.data(), message.size(), signature));
        return signature;
    }

private:
    static inline std::string* s_private = nullptr;
    static inline std::string* s_public = nullptr;
};

} // namespace

TEST(CryptoDigest, Md5TestSuiteVectors)
{
    // The last input has 80 characters, more than MD5's 64-byte block, so it alone carries message
    // bytes into a second block.
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [input, digest] : cases) {
        std::string hex;
        EXPECT_TRUE(ComputeMD5Hex(input.data(), input.size(), hex));
        EXPECT_EQ(hex, digest);
    }
}

TEST_F(CryptoTest, KeyTextsHaveTheExpectedForm)
{
    ASSERT_FALSE(Private().empty());
    ASSERT_FALSE(Public().empty());
    EXPECT_EQ(Public().find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(Private().find_first_of("\r\n"), std::string::npos);
    // Both are DER structures that name the algorithm: an X.509 subject public
    // key info (the OID right after two headers) and a PKCS #8 private key info
    // (after its version number).
    const std::string rsaOid = "\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01";
    std::string der(2000, '\0');
    // The decoder's return value trims the buffer to the decoded length, so the size check does
    // not count padding.
    der.resize(Base64DecodeToBuffer(Public(), der.data(), der.size()));
    ASSERT_GT(der.size(), 140u);
    // The outer header takes 3 bytes, as a length of 128 to 255 needs one extra byte, and the
    // inner header 2, so the OID starts at 5.
    EXPECT_EQ(der.substr(5, rsaOid.size()), rsaOid);
    der.assign(2000, '\0');
    der.resize(Base64DecodeToBuffer(Private(), der.data(), der.size()));
    ASSERT_GT(der.size(), 600u);
    // A body over 255 bytes makes the outer header 4 bytes; the 3-byte version and a 2-byte header
    // follow, so the OID is at 4 + 3 + 2 = 9. The explicit length 3 keeps the zero byte that would
    // otherwise end the literal.
    EXPECT_EQ(der.substr(4, 3), std::string("\x02\x01\x00", 3));
    EXPECT_EQ(der.substr(9, rsaOid.size()), rsaOid);
}

TEST_F(CryptoTest, SignVerifyRoundTripAndTampering)
{
    std::string message = "<message type=\"AlbumUpdate\"/>";
    const std::string signature = Sign(message);
    EXPECT_EQ(signature.size(), 172u);
    EXPECT_TRUE(RsaVerify(Public(), message.data(), message.size(), signature));

    std::string changed = message;
    // Flips one bit and keeps the length, so only the content differs.
    changed[5] ^= 1;
    EXPECT_FALSE(RsaVerify(Public(), changed.data(), changed.size(), signature));

    // Another member's key (made once, kept here to spare a slow generation).
    const std::string otherPublic =
        "MIGdMA0GCSqGSIb3DQEBAQUAA4GLADCBhwKBgQCeM3imJgmUwGwowoo44LCltRmTYs5ZKKaTBc2u8/Yvb8dFOfoREWcLzrCLtwtW3SOh/"
        "c/+SowDpQ0OtOM22gNUDpITP/l5lXmRolP+ORnLnnyqqoOKvwt3vmo+Jm67Yo68P8zdZ9kEogo8ugtV0GSY4W+sbtxkYZy5kVZp858dpwIBEQ==";
    EXPECT_FALSE(RsaVerify(otherPublic, message.data(), message.size(), signature));
}

TEST_F(CryptoTest, SignatureTextRules)
{
    const std::string message = "hello";
    const std::string signature = Sign(message);

    // Longer than 256 characters is refused before decoding, even when the
    // first 172 characters are a valid signature.
    EXPECT_FALSE(RsaVerify(Public(), message.data(), message.size(), signature + std::string(85, 'A')));
    // A line break inside the text is not skipped by the in-memory check.
    std::string broken = signature;
    broken.insert(64, "\n");
    EXPECT_FALSE(RsaVerify(Public(), message.data(), message.size(), broken));
    // A short signature (127 bytes) is not valid.
    EXPECT_FALSE(RsaVerify(Public(), message.data(), message.size(), signature.substr(0, 168) + "AA=="));
}

TEST_F(CryptoTest, BadKeysAnswerFalse)
{
    const std::string message = "hello";
    // A marker that shows whether a failed signing touches the output text.
    std::string signature = "unchanged";
    EXPECT_FALSE(RsaSign("bm90IGEga2V5", message.data(), message.size(), signature));
    EXPECT_EQ(signature, "unchanged");
    EXPECT_FALSE(RsaSign(Public(), message.data(), message.size(), signature));
    EXPECT_FALSE(RsaVerify("bm90IGEga2V5", message.data(), message.size(), Sign(message)));
    EXPECT_FALSE(RsaVerify("", message.data(), message.size(), Sign(message)));
}

TEST_F(CryptoTest, VerifyFile)
{
    tulk::test::TempHome home(false);
    const auto path = (home.path() / "update.bin").string();
    std::string content(100'000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 13);
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is checked. Binary mode keeps newline bytes in the pattern from being translated.
    std::ofstream(path, std::ios::binary) << content;
    const std::string signature = Sign(content);

    EXPECT_TRUE(RsaVerifyFile(Public(), path, signature));
    // The file check reads the signature with a decoder that skips line breaks.
    std::string lines;
    // 172 characters make lines of 64, 64 and 44.
    for (std::size_t i = 0; i < signature.size(); i += 64)
        lines += signature.substr(i, 64) + "\r\n";
    EXPECT_TRUE(RsaVerifyFile(Public(), path, lines));

    EXPECT_FALSE(RsaVerifyFile(Public(), path, signature.substr(0, 168) + "AA=="));
    EXPECT_FALSE(RsaVerifyFile(Public(), (home.path() / "missing.bin").string(), signature));

    content[50'000] ^= 0x40;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    EXPECT_FALSE(RsaVerifyFile(Public(), path, signature));
}

TEST_F(CryptoTest, ConcurrentCallersAreSerialised)
{
    std::vector<std::thread> threads;
    // Each thread counts in its own slot, so no lock is needed; the slots are read only after the
    // joins.
    std::vector<int> results(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&results, t] {
            const std::string message = "thread " + std::to_string(t);
            for (int i = 0; i < 10; ++i) {
                std::string signature;
                if (RsaSign(Private(), message.data(), message.size(), signature)
                    && RsaVerify(Public(), message.data(), message.size(), signature))
                    ++results[static_cast<std::size_t>(t)];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(results, std::vector<int>(4, 10));
}
