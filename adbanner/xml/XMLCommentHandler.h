#pragma once

#include "adbanner/xml/XMLCharacterDataHandler.h"

// A comment, "<!--'" text "'-->"; written, it always ends its line.
class XMLCommentHandler : public XMLCharacterDataHandler {
public:
    XMLCommentHandler();

protected:
    DOMCharacterData* makeNode() override;
};
