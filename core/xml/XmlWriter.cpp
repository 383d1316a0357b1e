#include "core/xml/XmlWriter.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kInitialCapacity = 2048;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// What a byte needs when written: nothing, an escape, dropping (control
// characters that are not XML characters), or a look at the UTF-8 sequence
// it starts. Tab and LF are plain in text and names; a reader turns them into
// blanks inside an attribute value, so there they are written as references,
// as CR is everywhere (a reader turns a raw CR into LF).
enum ByteClass : std::uint8_t { kPlain, kEscape, kDrop, kMultiByte };

constexpr std::array<ByteClass, 256> MakeClasses(bool attribute)
{
    std::array<ByteClass, 256> classes{};
    for (std::size_t c = 0; c < classes.size(); ++c) {
        if (c >= 0x80)
            classes[c] = kMultiByte;
        else if (c == '"' || c == '&' || c == '<' || c == '>' || c == '\r')
            classes[c] = kEscape;
        else if (c == '\t' || c == '\n')
            classes[c] = attribute ? kEscape : kPlain;
        else if (c < 0x20)
            classes[c] = kDrop;
        else
            classes[c] = kPlain;
    }
    return classes;
}

constexpr std::array<ByteClass, 256> kOutsideAttributes = MakeClasses(false);
constexpr std::array<ByteClass, 256> kInsideAttributes = MakeClasses(true);

const std::array<ByteClass, 256>& ClassesFor(bool attribute)
{
    return attribute ? kInsideAttributes : kOutsideAttributes;
}

// The bytes of a word of text that need more than a copy in some context
// (0x80 and above, below 0x20, " & < >), marked by their top bit; the lowest
// mark is exact, so it finds the first such byte. Bit tricks on the whole
// word: (x - 0x01..) & ~x & 0x80.. marks bytes below 1 (and, above a marked
// byte, maybe others), and so with 0x20.. instead of 0x01.. bytes below 0x20;
// " (0x22) and & (0x26) differ only in bit 2, < (0x3C) and > (0x3E) in bit 1.
std::uint64_t SpecialBytes(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHigh = 0x8080808080808080;
    const auto zeroBytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
    return (word & kHigh) | ((word - 0x20 * kOnes) & ~word & kHigh) | zeroBytes((word | 0x04 * kOnes) ^ (0x26 * kOnes))
        | zeroBytes((word | 0x02 * kOnes) ^ (0x3E * kOnes));
}

// How many bytes of a word, read from memory, come before its first marked
// byte (8 for none).
std::size_t LeadingPlainBytes(std::uint64_t marks)
{
    if (marks == 0)
        return 8;
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(marks)) / 8;
}

// The UTF-8 sequence a byte of 0x80 or above starts: its length (0 when the
// bytes are not UTF-8) and whether it is an XML character.
struct Sequence {
    std::size_t length;
    bool isXmlCharacter;
};

Sequence ReadSequence(std::string_view text, std::size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A well-formed two-byte sequence is always an XML character
    // (U+0080..U+07FF): no full decode is needed.
    if (c >= 0xC2 && c <= 0xDF && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
        return {2, true};
    char32_t cp = 0;
    const std::size_t length = platform::DecodeUtf8(text, i, cp);
    return {length, length != 0 && cp != 0xFFFE && cp != 0xFFFF};
}

// The most bytes one byte of text becomes ("&quot;").
constexpr std::size_t kMaxGrowth = 6;
// Text escaped in pieces of this many bytes while the buffer has room for
// the worst case of a piece.
constexpr std::size_t kPiece = 512;

// Each escape padded to 8 bytes, so that it is stored with one fixed-size
// copy; `length` bytes of it count.
struct Escape {
    char bytes[8];
    std::size_t length;
};

const Escape& EscapeOf(unsigned char c)
{
    static constexpr Escape kQuote{"&quot;", 6}, kAmpersand{"&amp;", 5}, kLess{"&lt;", 4}, kGreater{"&gt;", 4},
        kReturn{"&#13;", 5}, kTab{"&#9;", 4}, kLineFeed{"&#10;", 5};
    switch (c) {
    case '"': return kQuote;
    case '&': return kAmpersand;
    case '<': return kLess;
    case '>': return kGreater;
    case '\r': return kReturn;
    case '\t': return kTab;
    default: return kLineFeed;
    }
}

} // namespace

void XmlWriter::Free::operator()(char* bytes) const
{
    std::free(bytes);
}

XmlWriter::XmlWriter() : m_capacity(kInitialCapacity)
{
    m_buffer.reset(static_cast<char*>(std::malloc(kInitialCapacity)));
    if (!m_buffer)
        throw std::bad_alloc();
}

XmlWriter::~XmlWriter() = default;

void XmlWriter::Grow(std::size_t n)
{
    // Twice (capacity + n), so at least one byte always stays free.
    const std::size_t capacity = 2 * (m_capacity + n);
    char* grown = static_cast<char*>(std::realloc(m_buffer.get(), capacity));
    if (!grown)
        throw std::bad_alloc();
    (void)m_buffer.release();
    m_buffer.reset(grown);
    m_capacity = capacity;
}

void XmlWriter::AppendEscaped(std::string_view text, Context context)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = i + std::min(text.size() - i, kPiece);
        // A step starts before `end`, takes at most 8 bytes and writes at
        // most 8 (fixed-size copies) and kMaxGrowth per byte taken.
        if (m_length + kMaxGrowth * (end - i + 8) + 8 >= m_capacity)
            break;
        i = EscapeWithRoom(text, i, end, context);
    }
    if (i < text.size())
        AppendEscapedGrowing(text, i, context);
}

// Without checks for room: the caller made sure of it.
std::size_t XmlWriter::EscapeWithRoom(std::string_view text, std::size_t i, std::size_t end, Context context)
{
    const std::array<ByteClass, 256>& classes = ClassesFor(context == Context::Attribute);
    const char* const data = text.data();
    char* out = m_buffer.get() + m_length;
    while (i < end) {
        if (std::uint64_t word; i + sizeof word <= text.size()) {
            // The whole word is copied; its plain lead counts.
            std::memcpy(&word, data + i, sizeof word);
            std::memcpy(out, &word, sizeof word);
            const std::size_t plain = LeadingPlainBytes(SpecialBytes(word));
            out += plain;
            i += plain;
            if (plain == sizeof word)
                continue;
        }
        const unsigned char c = static_cast<unsigned char>(data[i]);
        switch (classes[c]) {
        case kPlain:
            *out++ = static_cast<char>(c);
            ++i;
            break;
        case kEscape: {
            const Escape& escape = EscapeOf(c);
            std::memcpy(out, escape.bytes, sizeof escape.bytes);
            out += escape.length;
            ++i;
            break;
        }
        case kDrop:
            ++i;
            break;
        default: {
            const Sequence sequence = ReadSequence(text, i);
            if (sequence.length == 0) {
                // Not UTF-8: one byte becomes U+FFFD.
                std::memcpy(out, kReplacement.data(), kReplacement.size());
                out += kReplacement.size();
                ++i;
            } else {
                // U+FFFE and U+FFFF are not XML characters and are dropped.
                if (sequence.isXmlCharacter)
                    out = std::copy_n(data + i, sequence.length, out);
                i += sequence.length;
            }
            break;
        }
        }
    }
    m_length = static_cast<std::size_t>(out - m_buffer.get());
    return i;
}

// The rest of the text from i on, growing the buffer as it fills.
void XmlWriter::AppendEscapedGrowing(std::string_view text, std::size_t i, Context context)
{
    const std::array<ByteClass, 256>& classes = ClassesFor(context == Context::Attribute);
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t runStart = i;
    while (i < size) {
        // Clean runs go out whole.
        while (i < size && classes[static_cast<unsigned char>(data[i])] == kPlain)
            ++i;
        if (i == size)
            break;
        const unsigned char c = static_cast<unsigned char>(data[i]);
        std::size_t consumed = 1;
        if (classes[c] == kMultiByte) {
            const Sequence sequence = ReadSequence(text, i);
            if (sequence.isXmlCharacter) {
                i += sequence.length; // part of the plain run
                continue;
            }
            consumed = sequence.length;
        }
        Append(data + runStart, i - runStart);
        if (classes[c] == kEscape) {
            const Escape& escape = EscapeOf(c);
            Reserve(escape.length);
            // With room for the whole padded escape one fixed-size copy
            // does; of it, the escape's length counts.
            if (m_length + sizeof escape.bytes <= m_capacity)
                std::char_traits<char>::copy(m_buffer.get() + m_length, escape.bytes, sizeof escape.bytes);
            else
                std::char_traits<char>::copy(m_buffer.get() + m_length, escape.bytes, escape.length);
            m_length += escape.length;
        } else if (consumed == 0) {
            // Not UTF-8: one byte becomes U+FFFD.
            Append(kReplacement);
            consumed = 1;
        }
        // Anything else (U+FFFE, U+FFFF, control characters) is not an XML
        // character and is dropped.
        i += consumed;
        runStart = i;
    }
    Append(data + runStart, size - runStart);
}

void XmlWriter::CloseStartTag()
{
    if (m_startTagOpen) {
        Put('>');
        m_startTagOpen = false;
    }
}

void XmlWriter::WriteDeclaration()
{
    Append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

void XmlWriter::StartElement(std::string_view name)
{
    CloseStartTag();
    Put('<');
    const std::size_t offset = m_length;
    AppendEscaped(name, Context::Name);
    m_openNames.push_back({offset, m_length - offset});
    m_startTagOpen = true;
}

void XmlWriter::WriteAttribute(std::string_view name, std::string_view value)
{
    if (!m_startTagOpen)
        return;
    Put(' ');
    AppendEscaped(name, Context::Name);
    Append("=\"", 2);
    AppendEscaped(value, Context::Attribute);
    Put('"');
}

void XmlWriter::WriteText(std::string_view text)
{
    CloseStartTag();
    AppendEscaped(text, Context::Text);
}

void XmlWriter::EndElement()
{
    if (m_openNames.empty())
        return;
    if (m_startTagOpen) {
        Put('/');
        Put('>');
        m_startTagOpen = false;
    } else {
        // The name as the start tag wrote it, copied from there.
        const OpenName name = m_openNames.back();
        Reserve(name.length + 3);
        char* out = m_buffer.get() + m_length;
        out[0] = '<';
        out[1] = '/';
        std::char_traits<char>::copy(out + 2, m_buffer.get() + name.offset, name.length);
        out[2 + name.length] = '>';
        m_length += name.length + 3;
    }
    m_openNames.pop_back();
}
