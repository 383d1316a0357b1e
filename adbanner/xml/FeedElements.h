#pragma once

#include <string>
#include <string_view>

class DOMNode;

// Element and attribute look-ups that the feed readers of both product-line
// libraries share.

// The attribute's value, or `defaultValue` when the element is null, has no
// attributes or none of that name (names compare exactly).
std::u16string readAttribute(const DOMNode* element, std::u16string_view name, std::u16string_view defaultValue);
// readAttribute with a narrow default and a narrow answer (toNarrow).
std::string readAttributeText(const DOMNode* element, std::u16string_view name, std::string_view defaultValue);
// The first child whose node name equals `name` exactly; null when there is
// none or the element is null.
DOMNode* findChildElement(const DOMNode* element, std::u16string_view name);
// The first later sibling whose node name equals `name` exactly, or null.
DOMNode* findNextElement(const DOMNode* node, std::u16string_view name);
