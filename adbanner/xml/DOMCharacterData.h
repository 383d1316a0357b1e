#pragma once

#include "adbanner/xml/DOMNodeVirtual.h"

#include <cstdint>
#include <string>

// Text-like nodes: their text is their value.
class DOMCharacterData : public DOMNodeVirtual {
public:
    DOMCharacterData();

    // At most `count` characters of the value from `offset` on; an offset
    // past the end throws DOMException code 1.
    virtual std::u16string substringData(std::uint32_t offset, std::uint32_t count) const;
    virtual void appendData(std::u16string_view data);
    virtual void insertData(std::uint32_t offset, std::u16string_view data);  // throws code 9
    virtual void deleteData(std::uint32_t offset, std::uint32_t count);  // throws code 9
    virtual void replaceData(std::uint32_t offset, std::uint32_t count, std::u16string_view data);  // throws code 9

protected:
    explicit DOMCharacterData(std::uint16_t type);
};
