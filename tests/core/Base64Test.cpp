/*
 * Checks Base64 encoding and decoding with known vectors, damaged input, a destination that is too
 * small and a long round trip, and also the texts for system error numbers. Base64Decode reports
 * success and sets a length, while Base64DecodeToBuffer returns the byte count, which is 0 on
 * rejected input.
 */
#include "core/crypto/Base64.h"
#include "core/files/SystemError.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempHome.h"

TEST(Base64, KnownVectorsRoundTrip)
{
    struct Case {
        std::string plain;
        std::string text;
    };
    // Plain texts of 1, 2 and 3 bytes need two, one and no padding characters. The last one holds
    // a zero byte, hence its explicit length.
    const Case cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00\x01", 4), "//4AAQ=="},
    };
    for (const Case& c : cases) {
        char out[32] = {};
        EXPECT_EQ(Base64Encode(c.plain.data(), c.plain.size(), out), c.text.size());
        EXPECT_EQ(std::string(out), c.text);
        std::string text;
        EXPECT_TRUE(Base64EncodeToString(c.plain.data(), c.plain.size(), text));
        EXPECT_EQ(text, c.text);

        std::array<char, 16> decoded{};
        EXPECT_EQ(Base64DecodedLength(c.text), c.plain.size());
        // No case decodes to 99 bytes, so a length left unset is noticed, even for the empty text.
        std::size_t length = 99;
        ASSERT_TRUE(Base64Decode(length, c.text, decoded.data(), decoded.size())) << c.text;
        EXPECT_EQ(std::string(decoded.data(), length), c.plain);
    }
    // Without a destination the result is 0, not the size that would be needed.
    EXPECT_EQ(Base64Encode("abc", 3, nullptr), 0u);
}

TEST(Base64, DecodingIgnoresTrailingAndBrokenQuanta)
{
    char out[16] = {};
    // Text after the padding and a last quantum cut short are ignored.
    EXPECT_EQ(Base64DecodeToBuffer("YWI=garbage", out, sizeof out), 2u);
    EXPECT_EQ(std::string(out, 2), "ab");
    // YWJj gives abc; the YQ after it lacks its padding and is dropped instead of giving a fourth
    // byte.
    EXPECT_EQ(Base64DecodeToBuffer("YWJjYQ", out, sizeof out), 3u);
    EXPECT_EQ(std::string(out, 3), "abc");
    EXPECT_EQ(Base64DecodeToBuffer("YWJjYQ=", out, sizeof out), 3u);
    EXPECT_EQ(Base64DecodeToBuffer("YQ", out, sizeof out), 0u);
}

TEST(Base64, DecodingRejectsBadInputWithoutWriting)
{
    // The x bytes and the length of 7 are markers: a decoder that wrote part of its output before
    // failing would change them.
    std::array<char, 4> out{'x', 'x', 'x', 'x'};
    std::size_t length = 7;
    // Outside the alphabet.
    EXPECT_FALSE(Base64Decode(length, "YW J", out.data(), out.size()));
    EXPECT_FALSE(Base64Decode(length, "YWJj\nYWJj", out.data(), out.size()));
    // Too long for the destination: 6 bytes into 4.
    EXPECT_FALSE(Base64Decode(length, "Zm9vYmFy", out.data(), out.size()));
    EXPECT_EQ(Base64DecodeToBuffer("Zm9vYmFy", out.data(), out.size()), 0u);
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(std::string(out.data(), 4), "xxxx");
}

TEST(Base64, LongBinaryRoundTrip)
{
    std::vector<unsigned char> bytes(1000);
    // As 31 is odd, the values run through all 256 bytes before they repeat.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 31 + 7);
    std::string text;
    Base64EncodeToString(bytes.data(), bytes.size(), text);
    // 1000 bytes are 333 groups of three and one byte over, so 334 groups of four characters.
    EXPECT_EQ(text.size(), 1336u);
    std::vector<unsigned char> back(bytes.size());
    EXPECT_EQ(Base64DecodeToBuffer(text, back.data(), back.size()), bytes.size());
    EXPECT_EQ(back, bytes);
}

TEST(SystemError, TextsAndUnknownNumbers)
{
    EXPECT_EQ(PPL_GetSystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(PPL_GetSystemErrorText(987654), "(Unknown)");
    EXPECT_EQ(PPL_GetSystemErrorText(-1), "(Unknown)");
}
