#include "fuzz/bodies/FuzzBodies.h"

#include "core/crypto/Base64.h"
#include "core/xml/XmlElement.h"
#include "core/xml/XmlReader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// What a reader made of a document, as far as it can be compared.
struct Outcome {
    bool ok = false;
    bool hasRoot = false;
    std::string rootName;
    std::string rootText;
};

Outcome OutcomeOf(const XmlReader& reader, bool ok)
{
    Outcome outcome;
    outcome.ok = ok;
    if (const XmlElement* root = reader.GetRoot()) {
        outcome.hasRoot = true;
        outcome.rootName = root->GetName();
        outcome.rootText = root->GetText();
    }
    return outcome;
}

// Only the verdict and a finished tree must match: expat may name a different
// error for the same bad bytes when they arrive in other blocks ("junk after
// document element" or "invalid token"), and a failed parse stops where it
// stops.
std::string Compare(const Outcome& whole, const Outcome& blocks, std::size_t block)
{
    const std::string where = " (blocks of " + std::to_string(block) + ")";
    if (whole.ok != blocks.ok)
        return std::string("whole text ") + (whole.ok ? "parsed" : "failed") + ", blocks "
            + (blocks.ok ? "parsed" : "failed") + where;
    if (whole.ok && (whole.hasRoot != blocks.hasRoot || whole.rootName != blocks.rootName
                     || whole.rootText != blocks.rootText))
        return "different trees" + where;
    return {};
}

} // namespace

std::string FuzzXmlReader(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    XmlReader whole;
    const bool wholeOk = whole.Parse(text, size, true);
    if (!wholeOk && whole.Parse("", 0, true))
        return "a failed reader accepted more input";
    const Outcome wholeOutcome = OutcomeOf(whole, wholeOk);

    // The block size comes from the input, so the fuzzer explores it too.
    const std::size_t block = size == 0 ? 1 : 1 + data[0] % 32;
    XmlReader blocks;
    bool ok = true;
    for (std::size_t at = 0; ok && at < size; at += block)
        ok = blocks.Parse(text + at, std::min(block, size - at), false);
    ok = blocks.Parse("", 0, true) && ok;
    return Compare(wholeOutcome, OutcomeOf(blocks, ok), block);
}

std::string FuzzBase64Decode(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t n = Base64DecodedLength(text);
    if (n > size)
        return "announced " + std::to_string(n) + " bytes for " + std::to_string(size) + " characters";

    // Buffers of exactly the announced size, so that the address sanitizer
    // sees any byte written past them.
    auto exact = std::make_unique<std::uint8_t[]>(n);
    std::size_t length = 0xdead;
    const bool ok = Base64Decode(length, text, exact.get(), n);
    if (ok ? length != n : length != 0xdead)
        return "reported length " + std::to_string(length) + " of announced " + std::to_string(n);
    if (Base64DecodeToBuffer(text, exact.get(), n) != (ok ? n : 0))
        return "Base64DecodeToBuffer disagrees with Base64Decode";

    if (n > 0) {
        std::vector<std::uint8_t> shortBuffer(n - 1, 0xA5);
        length = 0xdead;
        if (Base64Decode(length, text, shortBuffer.data(), n - 1))
            return "decoded into a buffer one byte short";
        if (length != 0xdead
            || std::any_of(shortBuffer.begin(), shortBuffer.end(), [](std::uint8_t b) { return b != 0xA5; }))
            return "a refused decode wrote its output";
    }

    if (ok) {
        // What was decoded encodes to text that decodes to the same bytes.
        std::string encoded;
        Base64EncodeToString(exact.get(), n, encoded);
        std::vector<std::uint8_t> again(n + 1);
        if (!Base64Decode(length, encoded, again.data(), again.size()) || length != n
            || (n > 0 && std::memcmp(again.data(), exact.get(), n) != 0))
            return "decoded bytes do not survive encoding";
    }

    // And any bytes survive encoding and decoding.
    std::string encoded;
    Base64EncodeToString(data, size, encoded);
    if (encoded.size() != (size + 2) / 3 * 4)
        return "encoded length " + std::to_string(encoded.size()) + " for " + std::to_string(size) + " bytes";
    std::vector<std::uint8_t> decoded(size);
    if (Base64DecodedLength(encoded) != size || !Base64Decode(length, encoded, decoded.data(), size)
        || length != size || (size > 0 && std::memcmp(decoded.data(), data, size) != 0))
        return "bytes do not survive encoding and decoding";
    return {};
}

int FuzzVerdict(const std::string& fault)
{
    if (fault.empty())
        return 0;
    std::fprintf(stderr, "fuzz check failed: %s\n", fault.c_str());
    std::abort();
}
