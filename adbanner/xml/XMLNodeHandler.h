#pragma once

#include <cstdint>
#include <ostream>
#include <string>

class DOMNode;
class XMLParser;
class XMLTokenizer;

// The stream the writer writes to: UTF-16 units. A line end is a line feed,
// then a flush.
using WideOutputStream = std::basic_ostream<char16_t>;

// Reads and writes one kind of node for the parser.
class XMLNodeHandler {
public:
    // Reads one construct whose opening token is consumed and appends the
    // node it makes to `parent`. `name` is the element's name token (empty
    // for the other kinds).
    virtual void parse(DOMNode* parent, const std::u16string& name, XMLTokenizer& tokenizer, XMLParser& parser) = 0;
    // Writes the node, and the children of elements and documents through
    // the parser's write.
    virtual void write(DOMNode* node, WideOutputStream& stream, std::int32_t indent, bool pretty,
                       XMLParser& parser) = 0;

protected:
    ~XMLNodeHandler() = default;
};
