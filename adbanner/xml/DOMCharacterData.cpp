/*
 * Works on the text a node holds as its value, reading it through valueText and writing it through
 * setNodeValue. Reading a part and adding at the end work; the calls that would edit inside the
 * text throw before they touch it.
 */
#include "adbanner/xml/DOMCharacterData.h"

#include "adbanner/support/StringUtils.h"
#include "adbanner/xml/DOMException.h"

DOMCharacterData::DOMCharacterData()
    : DOMNodeVirtual(TEXT_NODE)
{
}

DOMCharacterData::DOMCharacterData(std::uint16_t type)
    : DOMNodeVirtual(type)
{
}

std::u16string DOMCharacterData::substringData(std::uint32_t offset, std::uint32_t count) const
{
    const std::u16string& value = valueText();
    // An offset equal to the length passes: on "abc", 3 gives an empty text and 4 throws.
    if (offset > value.size())
        throwDOMException(DOMException::INDEX_SIZE_ERR,
                          u"DOMCharacterData::substringData(" + toWide(longToString(static_cast<std::int32_t>(offset))) +
                              u") out of range: 0 to " +
                              toWide(longToString(static_cast<std::int32_t>(value.size()))));
    // substr cuts the count at the end of the value: "abc" from 1 with count 10 gives "bc".
    return value.substr(offset, count);
}

void DOMCharacterData::appendData(std::u16string_view data)
{
    // The joined text is built in full before the value is replaced, so `data` may point into this
    // node's own value.
    setNodeValue(valueText() + std::u16string(data));
}

void DOMCharacterData::insertData(std::uint32_t, std::u16string_view)
{
    throwDOMException(DOMException::NOT_SUPPORTED_ERR, u"NOT_SUPPORTED_ERR DOMCharacterData::insertData()");
}

void DOMCharacterData::deleteData(std::uint32_t, std::uint32_t)
{
    throwDOMException(DOMException::NOT_SUPPORTED_ERR, u"NOT_SUPPORTED_ERR DOMCharacterData::deleteData()");
}

void DOMCharacterData::replaceData(std::uint32_t, std::uint32_t, std::u16string_view)
{
    throwDOMException(DOMException::NOT_SUPPORTED_ERR, u"NOT_SUPPORTED_ERR DOMCharacterData::replaceData()");
}
