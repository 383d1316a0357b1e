/*
 * Gives the shared character-data handler the comment delimiters and a new DOMComment.
 */
#include "adbanner/xml/XMLCommentHandler.h"

#include "adbanner/xml/DOMComment.h"

XMLCommentHandler::XMLCommentHandler()
    : XMLCharacterDataHandler(u"<!--'", u"'-->", true)
{
}

DOMCharacterData* XMLCommentHandler::makeNode()
{
    return new DOMComment;
}
