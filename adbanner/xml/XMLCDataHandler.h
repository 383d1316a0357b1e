#pragma once

#include "adbanner/xml/XMLCharacterDataHandler.h"

// A CDATA section, "<![CDATA[" text "]]>", named "XMLcDataNode".
class XMLCDataHandler : public XMLCharacterDataHandler {
public:
    XMLCDataHandler();

protected:
    DOMCharacterData* makeNode() override;
};
