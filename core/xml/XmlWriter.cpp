#include "core/xml/XmlWriter.h"

#include "platform/Utf8.h"

namespace {

constexpr std::size_t kInitialCapacity = 2048;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

} // namespace

XmlWriter::XmlWriter()
    : m_buffer(std::make_unique_for_overwrite<char[]>(kInitialCapacity))
    , m_capacity(kInitialCapacity)
{
}

XmlWriter::~XmlWriter() = default;

void XmlWriter::Append(const char* bytes, std::size_t n)
{
    if (n == 0)
        return;
    // Grows to twice (capacity + n) once the bytes would reach the capacity,
    // so at least one byte always stays free.
    if (m_length + n >= m_capacity) {
        const std::size_t capacity = 2 * (m_capacity + n);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        std::char_traits<char>::copy(grown.get(), m_buffer.get(), m_length);
        m_buffer = std::move(grown);
        m_capacity = capacity;
    }
    std::char_traits<char>::copy(m_buffer.get() + m_length, bytes, n);
    m_length += n;
}

void XmlWriter::AppendEscaped(std::string_view text, Context context)
{
    std::size_t runStart = 0;
    std::size_t i = 0;
    const auto flushRun = [&] {
        Append(text.data() + runStart, i - runStart);
    };
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::string_view replacement;
        std::size_t consumed = 1;
        if (c >= 0x80) {
            char32_t cp = 0;
            consumed = platform::DecodeUtf8(text, i, cp);
            if (consumed == 0) {
                replacement = kReplacement; // not UTF-8: one byte becomes U+FFFD
                consumed = 1;
            } else if (cp == 0xFFFE || cp == 0xFFFF) {
                replacement = ""; // not an XML character: dropped
            } else {
                i += consumed; // part of the plain run
                continue;
            }
        } else {
            switch (c) {
            case '"': replacement = "&quot;"; break;
            case '&': replacement = "&amp;"; break;
            case '<': replacement = "&lt;"; break;
            case '>': replacement = "&gt;"; break;
            // A reader turns a raw CR into LF, and tab and LF inside an
            // attribute value into blanks; references keep them as written.
            case '\r': replacement = "&#13;"; break;
            case '\t':
                if (context != Context::Attribute) {
                    ++i;
                    continue;
                }
                replacement = "&#9;";
                break;
            case '\n':
                if (context != Context::Attribute) {
                    ++i;
                    continue;
                }
                replacement = "&#10;";
                break;
            default:
                if (c >= 0x20) {
                    ++i;
                    continue;
                }
                replacement = ""; // other control characters are not XML characters
                break;
            }
        }
        flushRun();
        Append(replacement);
        i += consumed;
        runStart = i;
    }
    flushRun();
}

void XmlWriter::CloseStartTag()
{
    if (m_startTagOpen) {
        Append(">", 1);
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
    Append("<", 1);
    AppendEscaped(name, Context::Name);
    m_openNames.emplace_back(name);
    m_startTagOpen = true;
}

void XmlWriter::WriteAttribute(std::string_view name, std::string_view value)
{
    if (!m_startTagOpen)
        return;
    Append(" ", 1);
    AppendEscaped(name, Context::Name);
    Append("=\"", 2);
    AppendEscaped(value, Context::Attribute);
    Append("\"", 1);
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
        Append("/>", 2);
        m_startTagOpen = false;
    } else {
        Append("</", 2);
        AppendEscaped(m_openNames.back(), Context::Name);
        Append(">", 1);
    }
    m_openNames.pop_back();
}
