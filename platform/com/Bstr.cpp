/*
 * Allocates counted UTF-16 strings and orders wide texts for maps. The text pointer handed out
 * lies four bytes into its malloc block, so freeing and measuring step back over that prefix and
 * need a pointer that was allocated here. The comparison walks both texts by code point, folds
 * non-ASCII ones through UTF-8, and settles on case only when nothing else differs.
 */
#include "platform/com/Bstr.h"

#include "platform/NameFold.h"
#include "platform/Utf8.h"
#include "platform/com/WideText.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

// One code point of `text` at `pos` (an unpaired surrogate stands for itself).
char32_t NextCodePoint(const OLECHAR* text, std::size_t length, std::size_t& pos)
{
    const char16_t unit = text[pos++];
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and pos moves by two.
    if (unit >= 0xD800 && unit <= 0xDBFF && pos < length && text[pos] >= 0xDC00 && text[pos] <= 0xDFFF)
        return 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{text[pos++]} - 0xDC00);
    return unit;
}

char32_t Upper(char32_t codePoint)
{
    if (codePoint < 0x80)
        return (codePoint >= 'a' && codePoint <= 'z') ? codePoint - 0x20 : codePoint;
    // A lone surrogate has no UTF-8 form, so it can't go through the fold.
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
        return codePoint;
    std::string utf8;
    AppendUtf8(utf8, codePoint);
    const std::string folded = FoldName(utf8);
    char32_t result = codePoint;
    // A fold is used only when it is exactly one code point, since the comparison sets one code
    // point against one.
    if (DecodeUtf8(folded, 0, result) != folded.size())
        return codePoint;
    return result;
}

int Sign(char32_t a, char32_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length)
{
    const std::size_t bytes = std::size_t{length} * sizeof(OLECHAR);
    // Two units take 4 + 4 + 2 = 10 bytes: prefix, text, closing zero. The prefix then holds 4,
    // the bytes of the text alone.
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    const std::uint32_t byteLength = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &byteLength, kPrefix);
    auto* result = reinterpret_cast<BSTR>(block + kPrefix);
    if (text)
        std::memcpy(result, text, bytes);
    else
        std::memset(result, 0, bytes);
    result[length] = 0;
    return result;
}

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, static_cast<std::uint32_t>(WideLength(text)));
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

std::uint32_t SysStringLen(BSTR text)
{
    if (!text)
        return 0;
    std::uint32_t byteLength = 0;
    std::memcpy(&byteLength, reinterpret_cast<unsigned char*>(text) - kPrefix, kPrefix);
    return byteLength / static_cast<std::uint32_t>(sizeof(OLECHAR));
}

HRESULT VarBstrCmp(LPCOLESTR left, LPCOLESTR right, LCID, ULONG)
{
    static constexpr OLECHAR kEmpty[] = {0};
    const OLECHAR* a = left ? left : kEmpty;
    const OLECHAR* b = right ? right : kEmpty;
    const std::size_t lengthA = WideLength(a);
    const std::size_t lengthB = WideLength(b);
    std::size_t posA = 0;
    std::size_t posB = 0;
    int caseTie = 0; // the first case difference, lower case first
    while (posA < lengthA && posB < lengthB) {
        const char32_t codeA = NextCodePoint(a, lengthA, posA);
        const char32_t codeB = NextCodePoint(b, lengthB, posB);
        const char32_t upperA = Upper(codeA);
        const char32_t upperB = Upper(codeB);
        if (upperA != upperB)
            return Sign(upperA, upperB) < 0 ? VARCMP_LT : VARCMP_GT;
        // Only remembered here, because a later letter or the length outranks it: "aB" against
        // "Ab" is less, but "ab" against "A" is greater.
        if (caseTie == 0 && codeA != codeB)
            caseTie = (codeA != upperA) ? -1 : 1;
    }
    // One text is the beginning of the other, ignoring case; the longer one sorts later.
    if (posA < lengthA)
        return VARCMP_GT;
    if (posB < lengthB)
        return VARCMP_LT;
    return caseTie < 0 ? VARCMP_LT : (caseTie > 0 ? VARCMP_GT : VARCMP_EQ);
}

bool BstrLess::operator()(const std::u16string& a, const std::u16string& b) const
{
    return VarBstrCmp(a.c_str(), b.c_str(), 0, 0) == VARCMP_LT;
}

} // namespace platform
