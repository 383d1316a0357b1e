#include "adbanner/xml/DOMCDATASection.h"

DOMCDATASection::DOMCDATASection()
    : DOMText(CDATA_SECTION_NODE)
{
}

// Nothing hangs below it: a shallow copy is the whole copy, never the node
// itself, which the caller would delete twice.
DOMNode* DOMCDATASection::cloneNode(bool /*deep*/)
{
    auto* copy = new DOMCDATASection;
    copy->setNodeName(nameText());
    copy->setNodeValue(valueText());
    return copy;
}
