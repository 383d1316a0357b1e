/*
 * Builds and searches the element tree of one parsed document. Make copies the parser's strings
 * into the arena, AppendText gathers character data there and AddChild links siblings into a list.
 * Elements hold only pointers and counts, so their memory can go without destructors being run.
 */
#include "core/xml/XmlElement.h"

#include "core/xml/XmlArena.h"

#include <algorithm>
#include <cstring>
#include <new>

XmlElement& XmlElement::Make(XmlArena& arena, std::string_view name, const char* const* attributes)
{
    auto* element = new (arena.Allocate(sizeof(XmlElement), alignof(XmlElement))) XmlElement();
    element->m_name = arena.Copy(name);
    element->m_nameLength = static_cast<std::uint32_t>(name.size());
    std::uint32_t count = 0;
    while (attributes[2 * count] && attributes[2 * count + 1])
        ++count;
    if (count) {
        auto* list = static_cast<Attribute*>(arena.Allocate(count * sizeof(Attribute), alignof(Attribute)));
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::string_view attributeName(attributes[2 * i]);
            const std::string_view value(attributes[2 * i + 1]);
            new (&list[i]) Attribute{{arena.Copy(attributeName), attributeName.size()},
                                     {arena.Copy(value), value.size()}};
        }
        element->m_attributes = list;
        element->m_attributeCount = count;
    }
    return *element;
}

void XmlElement::AppendText(XmlArena& arena, std::string_view text)
{
    // Also keeps the memcpy below from a null m_text while no room has been allocated.
    if (text.empty())
        return;
    // A first piece of 10 bytes gets room for exactly 10; 3 more need 13 and get max(13, 20) = 20.
    const std::size_t length = m_textLength + text.size();
    if (length > m_textCapacity) {
        // Text arrives in pieces (at every reference and line end): room
        // grows by doubling, the old copy staying behind in the arena.
        const std::size_t capacity = std::max(length, 2 * std::size_t{m_textCapacity});
        char* grown = static_cast<char*>(arena.Allocate(capacity, 1));
        if (m_textLength)
            std::memcpy(grown, m_text, m_textLength);
        m_text = grown;
        // The reader's budget of 128 MiB per tree keeps even a doubled capacity within 32 bits.
        m_textCapacity = static_cast<std::uint32_t>(capacity);
    }
    std::memcpy(m_text + m_textLength, text.data(), text.size());
    m_textLength = static_cast<std::uint32_t>(length);
}

// The tail pointer spares a walk over the siblings. An element has a single sibling link, so it
// can be in one parent's list only.
void XmlElement::AddChild(XmlElement& child)
{
    if (m_lastChild)
        m_lastChild->m_nextSibling = &child;
    else
        m_firstChild = &child;
    m_lastChild = &child;
}

// When the name is missing, value stays untouched.
bool XmlElement::GetAttribute(std::string_view name, std::string& value) const
{
    for (std::uint32_t i = 0; i < m_attributeCount; ++i) {
        if (m_attributes[i].name == name) {
            value = m_attributes[i].value;
            return true;
        }
    }
    return false;
}
