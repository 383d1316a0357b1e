#include "adbanner/xml/DOMComment.h"

DOMComment::DOMComment()
    : DOMCharacterData(COMMENT_NODE)
{
}

DOMNode* DOMComment::cloneNode(bool deep)
{
    if (!deep)
        return this;
    auto* copy = new DOMComment;
    copy->setNodeName(nameText());
    copy->setNodeValue(valueText());
    return copy;
}
