/*
 * Gives the shared character-data handler the CDATA delimiters and the named node it fills.
 */
#include "adbanner/xml/XMLCDataHandler.h"

#include "adbanner/xml/DOMCDATASection.h"

XMLCDataHandler::XMLCDataHandler()
    : XMLCharacterDataHandler(u"<![CDATA[", u"]]>", false)
{
}

DOMCharacterData* XMLCDataHandler::makeNode()
{
    auto* section = new DOMCDATASection;
    section->setNodeName(u"XMLcDataNode");
    return section;
}
