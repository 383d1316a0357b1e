/*
 * Builds text nodes over DOMCharacterData; splitText answers null whatever the offset.
 */
#include "adbanner/xml/DOMText.h"

DOMText::DOMText()
    : DOMCharacterData(TEXT_NODE)
{
}

DOMText::DOMText(std::uint16_t type)
    : DOMCharacterData(type)
{
}

DOMText* DOMText::splitText(std::uint32_t)
{
    return nullptr;
}
