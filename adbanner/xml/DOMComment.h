#pragma once

#include "adbanner/xml/DOMCharacterData.h"

class DOMComment : public DOMCharacterData {
public:
    DOMComment();

    // False: the same comment. True: a new one with the name and value.
    DOMNode* cloneNode(bool deep) override;
};
