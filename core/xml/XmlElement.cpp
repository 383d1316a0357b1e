#include "core/xml/XmlElement.h"

XmlElement& XmlElement::AddChild(std::unique_ptr<XmlElement> child)
{
    // Equal keys go to the end of their range, which keeps document order.
    std::string name = child->GetName();
    auto it = m_children.emplace(std::move(name), std::move(child));
    return *it->second;
}

XmlElement::ChildRange XmlElement::GetChildren(std::string_view name) const
{
    const auto [first, last] = m_children.equal_range(name);
    return ChildRange(first, last);
}

const XmlElement* XmlElement::GetFirstChild(std::string_view name) const
{
    const auto it = m_children.lower_bound(name);
    return it == m_children.end() || it->first != name ? nullptr : it->second.get();
}

void XmlElement::SetAttribute(std::string name, std::string value)
{
    m_attributes.insert_or_assign(std::move(name), std::move(value));
}

bool XmlElement::GetAttribute(std::string_view name, std::string& value) const
{
    const auto it = m_attributes.find(name);
    if (it == m_attributes.end())
        return false;
    value = it->second;
    return true;
}
