#pragma once

#include "adbanner/xml/DOMText.h"

// A CDATA section; the parser names it "XMLcDataNode".
class DOMCDATASection : public DOMText {
public:
    DOMCDATASection();

    // False: the same section. True: a new one with the name and value.
    DOMNode* cloneNode(bool deep) override;
};
