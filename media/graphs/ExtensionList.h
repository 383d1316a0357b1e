#pragma once

#include "core/xml/SerializableXMLNode.h"

#include <string>
#include <vector>

// One list of "MediaExtensions.xml": the text of every "Extension" child,
// without the leading dot, in document order. The four lists read alike and
// differ only in the element name they write.
class ExtensionList : public SerializableXMLNode {
public:
    explicit ExtensionList(std::string elementName) : m_elementName(std::move(elementName)) {}

    void Read(const XmlElement& element) override;
    void Write(XmlWriter& writer) const override;

    std::vector<std::string> extensions;

private:
    std::string m_elementName;
};
