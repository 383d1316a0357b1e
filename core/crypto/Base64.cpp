/*
 * Converts between raw bytes and Base64 text. Encoding works through the input three bytes at a
 * time, and the string version sizes a buffer and leaves the work to Base64Encode. For decoding,
 * Measure first splits the text into whole quanta and padding; the length query and Base64Decode
 * both take their sizes from it, so they agree. No state is kept between calls.
 */
#include "core/crypto/Base64.h"

#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for "=" as well, so Base64Decode must not pass it the padding.
int SextetOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

struct Layout {
    std::size_t characters = 0; // before the first "=" or the end
    std::size_t quanta = 0;
    std::size_t padding = 0;    // counted only when it completes the last quantum
};

// "QUI=" gives 3 characters, 1 padding and 1 quantum; "QUJDRA" gives 6 characters and 1 quantum,
// its last two characters being dropped.
Layout Measure(std::string_view text)
{
    Layout layout;
    const std::size_t firstPad = text.find('=');
    layout.characters = firstPad == std::string_view::npos ? text.size() : firstPad;
    std::size_t padding = 0;
    while (layout.characters + padding < text.size() && text[layout.characters + padding] == '=' && padding < 2)
        ++padding;
    if ((layout.characters + padding) % 4 == 0) {
        layout.padding = padding;
        layout.quanta = (layout.characters + padding) / 4;
    } else {
        // A broken last quantum is dropped, and its padding with it.
        layout.quanta = layout.characters / 4;
    }
    return layout;
}

} // namespace

std::size_t Base64Encode(const void* bytes, std::size_t n, char* out)
{
    if (!out)
        return 0;
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    std::size_t o = 0;
    for (std::size_t i = 0; i < n; i += 3) {
        const std::size_t left = n - i;
        // Bytes past the end count as zero: a lone 0x41 makes the group 0x410000, whose first two
        // sextets are both 16, giving "QQ==".
        const std::uint32_t group = (std::uint32_t{in[i]} << 16) | (left > 1 ? std::uint32_t{in[i + 1]} << 8 : 0)
            | (left > 2 ? std::uint32_t{in[i + 2]} : 0);
        out[o++] = kAlphabet[(group >> 18) & 63];
        out[o++] = kAlphabet[(group >> 12) & 63];
        out[o++] = left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out[o++] = left > 2 ? kAlphabet[group & 63] : '=';
    }
    out[o] = '\0';
    return o;
}

bool Base64EncodeToString(const void* bytes, std::size_t n, std::string& out)
{
    // One character more than the text needs, for the terminating zero; the resize then drops it.
    std::string text((n + 2) / 3 * 4 + 1, '\0');
    text.resize(Base64Encode(bytes, n, text.data()));
    out = std::move(text);
    return true;
}

std::size_t Base64DecodedLength(std::string_view text)
{
    const Layout layout = Measure(text);
    return layout.quanta * 3 - layout.padding;
}

bool Base64Decode(std::size_t& length, std::string_view text, void* destination, std::size_t capacity)
{
    const Layout layout = Measure(text);
    const std::size_t total = layout.quanta * 3 - layout.padding;
    if (total > capacity)
        return false;
    const std::size_t used = layout.quanta * 4 - layout.padding;
    // Every character to be used is checked before the first write, so a failure leaves
    // destination and length alone.
    for (std::size_t i = 0; i < used; ++i) {
        if (SextetOf(text[i]) < 0)
            return false;
    }
    auto* out = static_cast<std::uint8_t*>(destination);
    std::size_t o = 0;
    for (std::size_t q = 0; q < layout.quanta; ++q) {
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t i = q * 4 + k;
            group = (group << 6) | static_cast<std::uint32_t>(i < used ? SextetOf(text[i]) : 0);
        }
        // One padding character leaves 2 bytes in the last quantum, two leave 1.
        const std::size_t keep = q + 1 == layout.quanta ? 3 - layout.padding : 3;
        for (std::size_t k = 0; k < keep; ++k)
            out[o++] = static_cast<std::uint8_t>(group >> (16 - 8 * k));
    }
    length = total;
    return true;
}

// An empty result and a failure both come back as 0; callers who must tell them apart need
// Base64Decode.
std::size_t Base64DecodeToBuffer(std::string_view text, void* destination, std::size_t capacity)
{
    std::size_t length = 0;
    return Base64Decode(length, text, destination, capacity) ? length : 0;
}
