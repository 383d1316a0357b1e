#include "adbanner/xml/DOMCDATASection.h"

DOMCDATASection::DOMCDATASection()
    : DOMText(CDATA_SECTION_NODE)
{
}

DOMNode* DOMCDATASection::cloneNode(bool deep)
{
    if (!deep)
        return this;
    auto* copy = new DOMCDATASection;
    copy->setNodeName(nameText());
    copy->setNodeValue(valueText());
    return copy;
}
