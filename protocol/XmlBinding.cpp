/*
 * Converts element and attribute text to typed values and back, for the visitors that bind
 * document fields. Reading is strict about presence but lenient about content: a missing required
 * node or attribute throws XMLBindingException, while text that is no number gives 0 and an
 * integer out of range is clamped. The integer readers share ParseClamped, and the typed element
 * writers all end in WriteTextElement.
 */
#include "protocol/XmlBinding.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The characters isspace accepts in the C locale, compared directly so that the current locale has
// no influence.
bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view SkipSpace(std::string_view text)
{
    while (!text.empty() && IsCSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

// Leading white space, optional sign, decimal digits; the magnitude saturates
// at the limit that its sign allows.
std::int64_t ParseClamped(std::string_view text, std::int64_t minimum, std::int64_t maximum)
{
    text = SkipSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The negative side reaches one further: for 32 bits the limit is 2147483648 against
    // 2147483647. Subtracting from 0 in unsigned arithmetic avoids the overflow that negating the
    // 64-bit minimum would cause.
    const std::uint64_t limit = negative ? std::uint64_t(0) - static_cast<std::uint64_t>(minimum)
                                         : static_cast<std::uint64_t>(maximum);
    std::uint64_t magnitude = 0;
    for (char c : text) {
        // Trailing text is ignored, so "12abc" gives 12, and text without digits gives 0.
        if (c < '0' || c > '9')
            break;
        const unsigned digit = static_cast<unsigned>(c - '0');
        // Checks before multiplying, so the product cannot wrap. With limit 2147483647 and digit 8
        // the bound is 214748363, so 214748364 saturates; with digit 7 it is 214748364 and the
        // digit is still taken.
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (!negative)
        return static_cast<std::int64_t>(magnitude);
    // At the limit the minimum is returned directly, because the magnitude of the 64-bit minimum
    // does not fit a signed value to be negated.
    return magnitude == limit ? minimum : -static_cast<std::int64_t>(magnitude);
}

// Whether a decimal number too far from 1 for a double is too large rather
// than too small: the place of its first significant digit plus its exponent.
bool Overflows(std::string_view number)
{
    // Ends as the power of ten just above the first significant digit: 3 for "123.4", -1 for
    // "0.05".
    std::int64_t scale = 0;
    bool seenPoint = false;
    bool seenDigit = false;
    std::size_t i = 0;
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '.') {
            seenPoint = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        if (!seenDigit && c == '0') {
            if (seenPoint)
                --scale;
            continue;
        }
        seenDigit = true;
        if (!seenPoint)
            ++scale;
    }
    std::int64_t exponent = 0;
    // Skips the exponent letter at i. The clamp keeps the sum below from overflowing: "1e400"
    // gives 1 + 400, too large, and "0.1e-400" gives 0 - 400, too small.
    if (i < number.size())
        exponent = ParseClamped(number.substr(i + 1), -1000000000, 1000000000);
    return scale + exponent > 0;
}

} // namespace

// Null comes back only when required is false, so only those callers need to test for it.
const XmlElement* FindChildElement(const XmlElement& element, std::string_view name, bool required)
{
    const XmlElement* child = element.GetFirstChild(name);
    if (!child && required)
        throw XMLBindingException("Document does not contain required node: " + std::string(name));
    return child;
}

void ReadElementText(const XmlElement& element, std::string& text)
{
    text = element.GetText();
}

std::string GetRequiredAttribute(const XmlElement& element, std::string_view name)
{
    std::string value;
    if (!element.GetAttribute(name, value))
        throw XMLBindingException("Document does not contain required attribute: " + std::string(name));
    return value;
}

void ReadRequiredAttribute(const XmlElement& element, std::string_view name, std::string& value)
{
    // A missing attribute throws before the assignment, leaving value as it was.
    value = GetRequiredAttribute(element, name);
}

std::int32_t ParseXmlInt(std::string_view text)
{
    // The cast loses nothing, as the result is already within 32 bits: "3000000000" gives
    // 2147483647.
    return static_cast<std::int32_t>(ParseClamped(text, std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max()));
}

std::int64_t ParseXmlInt64(std::string_view text)
{
    return ParseClamped(text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

bool ParseXmlBool(std::string_view text)
{
    // Only this exact spelling counts; "True", "1" and " true" are all false.
    return text == "true";
}

double ParseXmlReal(std::string_view text)
{
    text = SkipSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
        // from_chars accepts a minus sign itself, so without this test "+-5" would be read as -5.
        if (!text.empty() && (text.front() == '+' || text.front() == '-'))
            return 0.0;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Too large and too small share one error code, so Overflows tells them apart: "1e400" becomes
    // HUGE_VAL and "1e-400" becomes 0.
    if (error == std::errc::result_out_of_range)
        value = Overflows(std::string_view(text.data(), static_cast<std::size_t>(end - text.data()))) ? HUGE_VAL : 0.0;
    else if (error != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

std::string FormatXmlReal(double value)
{
    // The largest double needs 309 digits before the point.
    char buffer[400];
    // Sign, 309 digits, point and six decimals make at most 317 characters. to_chars adds no
    // terminator, hence the pointer pair below; 1.5 becomes "1.500000".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

void WriteTextElement(XmlWriter& writer, std::string_view name, std::string_view text)
{
    writer.StartElement(name);
    writer.WriteText(text);
    writer.EndElement();
}

void WriteIntElement(XmlWriter& writer, std::string_view name, std::int32_t value)
{
    WriteTextElement(writer, name, std::to_string(value));
}

void WriteInt64Element(XmlWriter& writer, std::string_view name, std::int64_t value)
{
    WriteTextElement(writer, name, std::to_string(value));
}

void WriteBoolElement(XmlWriter& writer, std::string_view name, bool value)
{
    WriteTextElement(writer, name, value ? "true" : "false");
}

void WriteRealElement(XmlWriter& writer, std::string_view name, double value)
{
    WriteTextElement(writer, name, FormatXmlReal(value));
}

void WriteTextAttribute(XmlWriter& writer, std::string_view name, std::string_view value)
{
    writer.WriteAttribute(name, value);
}

void XmlFieldReader::Field(std::string_view name, std::vector<std::string>& values)
{
    for (const XmlElement& element : m_element.GetChildren(name))
        values.emplace_back(element.GetText());
}

void XmlFieldReader::Field(std::string_view name, std::vector<std::int32_t>& values)
{
    // Appends without clearing the vector; an element whose text is no number still adds a 0.
    for (const XmlElement& element : m_element.GetChildren(name))
        values.push_back(ParseXmlInt(element.GetText()));
}
