/*
 * A character-data node whose protected constructor lets a subclass pass its own node type.
 */
#pragma once

#include "adbanner/xml/DOMCharacterData.h"

class DOMText : public DOMCharacterData {
public:
    DOMText();

    virtual DOMText* splitText(std::uint32_t offset);  // null: not supported

protected:
    explicit DOMText(std::uint16_t type);
};
