#pragma once

#include "adbanner/xml/DOMNode.h"

#include <string>
#include <string_view>

namespace tulk::test {

// UTF-8 to the libraries' wide text and back.
std::u16string Wide(std::string_view utf8);
std::string Utf8(std::u16string_view wide);

// A tree as one line: an element as name, [prefix|uri] when it has a
// prefix, @name=value per stored attribute, #prefix=uri per declaration,
// ="value" when it has one and {children}; a comment as !"value", a CDATA
// section as name!"value", the document as {children} after its value.
std::string Dump(const DOMNode* node);

// What parsing the UTF-8 text gave: the dump, or the error's code and message.
struct ParseOutcome {
    std::string tree;
    int code = 0;
    std::string message;
};
ParseOutcome ParseText(std::string_view utf8);

} // namespace tulk::test
