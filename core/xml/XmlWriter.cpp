#include "core/xml/XmlWriter.h"

#include "platform/Utf8.h"

#include <array>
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

// Whether none of eight bytes needs more than a copy in any context: no
// byte of 0x80 or above, none below 0x20, none of " & < >. Bit tricks on a
// whole word: (x - 0x01..) & ~x & 0x80.. is set where x has a byte below 1,
// so with 0x20.. instead of 0x01.. below 0x20 when no byte has its top bit;
// " (0x22) and & (0x26) differ only in bit 2, < (0x3C) and > (0x3E) in bit 1.
bool AllPlain(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHigh = 0x8080808080808080;
    const auto hasZeroByte = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHigh) != 0; };
    return (word & kHigh) == 0 && ((word - 0x20 * kOnes) & ~word & kHigh) == 0
        && !hasZeroByte((word | 0x04 * kOnes) ^ (0x26 * kOnes)) && !hasZeroByte((word | 0x02 * kOnes) ^ (0x3E * kOnes));
}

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

void XmlWriter::Reserve(std::size_t n)
{
    // Grows to twice (capacity + n) once the bytes would reach the capacity,
    // so at least one byte always stays free.
    if (m_length + n >= m_capacity) {
        const std::size_t capacity = 2 * (m_capacity + n);
        char* grown = static_cast<char*>(std::realloc(m_buffer.get(), capacity));
        if (!grown)
            throw std::bad_alloc();
        (void)m_buffer.release();
        m_buffer.reset(grown);
        m_capacity = capacity;
    }
}

void XmlWriter::Append(const char* bytes, std::size_t n)
{
    if (n == 0)
        return;
    Reserve(n);
    std::char_traits<char>::copy(m_buffer.get() + m_length, bytes, n);
    m_length += n;
}

void XmlWriter::AppendEscaped(std::string_view text, Context context)
{
    const std::array<ByteClass, 256>& classes = context == Context::Attribute ? kInsideAttributes : kOutsideAttributes;
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i < size) {
        // Clean runs go out whole; they are looked at a word at a time.
        for (std::uint64_t word; i + sizeof word <= size; i += sizeof word) {
            std::memcpy(&word, data + i, sizeof word);
            if (!AllPlain(word))
                break;
        }
        while (i < size && classes[static_cast<unsigned char>(data[i])] == kPlain)
            ++i;
        if (i == size)
            break;
        const unsigned char c = static_cast<unsigned char>(data[i]);
        std::size_t consumed = 1;
        if (classes[c] == kMultiByte) {
            // A well-formed two-byte sequence is always an XML character
            // (U+0080..U+07FF): it stays in the run without a full decode.
            if (c >= 0xC2 && c <= 0xDF && i + 1 < size && (static_cast<unsigned char>(data[i + 1]) & 0xC0) == 0x80) {
                i += 2;
                continue;
            }
            char32_t cp = 0;
            consumed = platform::DecodeUtf8(text, i, cp);
            if (consumed != 0 && cp != 0xFFFE && cp != 0xFFFF) {
                i += consumed; // part of the plain run
                continue;
            }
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

void XmlWriter::Put(char c)
{
    Reserve(1);
    m_buffer.get()[m_length++] = c;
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

void XmlWriter::WriteWideText(std::u16string_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        platform::AppendUtf8(utf8, cp);
    }
    WriteText(utf8);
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
