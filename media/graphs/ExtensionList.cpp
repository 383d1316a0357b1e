#include "media/graphs/ExtensionList.h"

#include "core/xml/XmlElement.h"
#include "core/xml/XmlWriter.h"

void ExtensionList::Read(const XmlElement& element)
{
    // The reader hands over UTF-8 already; the text is kept as it is.
    for (const XmlElement& child : element.GetChildren("Extension"))
        extensions.emplace_back(child.GetText());
}

void ExtensionList::Write(XmlWriter& writer) const
{
    writer.StartElement(m_elementName);
    for (const std::string& extension : extensions) {
        writer.StartElement("Extension");
        writer.WriteText(extension);
        writer.EndElement();
    }
    writer.EndElement();
}
