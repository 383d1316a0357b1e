#pragma once

#include "adbanner/xml/XMLCDataHandler.h"
#include "adbanner/xml/XMLCommentHandler.h"
#include "adbanner/xml/XMLDocumentHandler.h"
#include "adbanner/xml/XMLElementHandler.h"
#include "adbanner/xml/XMLTokenizer.h"

#include <cstdint>

class DOMDocument;

// The libraries' XML parser and writer: a recursive descent over
// XMLTokenizer that reads the subset of XML their feeds use into a
// DOMDocument, and writes a tree back through the same node handlers.
//
// Element text is kept raw (entities and backslashes as written), the last
// run of text between an element's tags wins and loses its leading blanks;
// attribute values are decoded (the five entities, then the backslash
// escape), and a value in double quotes takes \" for a quote. Every syntax
// error throws a DOMException (a pointer the catcher deletes) and the
// partly built document is deleted. Nesting deeper than kMaxDepth elements
// is refused the same way, so that neither reading nor deleting a tree
// runs out of stack.
class XMLParser {
public:
    static constexpr int kMaxDepth = 256;

    XMLParser();
    virtual ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // A new document of the `count` units at `text` (no terminating zero
    // needed), owned by the caller. A negative count (Utf8ToUtf16's failure)
    // throws std::length_error and makes no document.
    DOMDocument* parse(const char16_t* text, std::int32_t count);

    // The content of `node` up to its end tag or the end of the text.
    virtual void parseChildren(DOMNode* node, XMLTokenizer& tokenizer);
    // Writes an element, CDATA section, comment or document (other nodes
    // write nothing) with `indent` tabs before its tags; with `pretty`, tags
    // are indented and end their lines (a comment always ends its line).
    virtual void write(WideOutputStream& stream, std::int32_t indent, bool pretty, DOMNode* node);

private:
    XMLTokenizer m_tokenizer;
    XMLElementHandler m_elementHandler;
    XMLDocumentHandler m_documentHandler;
    XMLCommentHandler m_commentHandler;
    XMLCDataHandler m_cdataHandler;
    int m_depth = 0;
};
