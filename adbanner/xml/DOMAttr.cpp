#include "adbanner/xml/DOMAttr.h"

DOMAttr::DOMAttr()
    : DOMNodeVirtual(ATTRIBUTE_NODE)
{
}

// Nothing hangs below it: a shallow copy is the whole copy, never the node
// itself, which the caller would delete twice.
DOMNode* DOMAttr::cloneNode(bool /*deep*/)
{
    auto* copy = new DOMAttr;
    copy->setName(nameText());
    copy->setValue(valueText());
    copy->setSpecified(m_specified);
    return copy;
}

const char16_t* DOMAttr::getName() const
{
    return getNodeName();
}

bool DOMAttr::getSpecified() const
{
    return m_specified;
}

const char16_t* DOMAttr::getValue() const
{
    return getNodeValue();
}

void DOMAttr::setValue(std::u16string_view value)
{
    setNodeValue(value);
}

void DOMAttr::setName(std::u16string_view name)
{
    setNodeName(name);
}

void DOMAttr::setSpecified(bool specified)
{
    m_specified = specified;
}
