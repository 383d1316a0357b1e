#include "adbanner/xml/DOMComment.h"

DOMComment::DOMComment()
    : DOMCharacterData(COMMENT_NODE)
{
}

// Nothing hangs below it: a shallow copy is the whole copy, never the node
// itself, which the caller would delete twice.
DOMNode* DOMComment::cloneNode(bool /*deep*/)
{
    auto* copy = new DOMComment;
    copy->setNodeName(nameText());
    copy->setNodeValue(valueText());
    return copy;
}
