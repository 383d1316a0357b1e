/*
 * Takes fuzzed bytes the way a feed file goes: converted to UTF-16, parsed into a document,
 * checked as a tree and written out again in both forms. Each stage runs only if the one before it
 * gave something to work on. Refused bytes and a DOMException with a message are proper ends, not
 * faults.
 */
#include "fuzz/bodies/adbanner/XmlDialectFuzzBody.h"

#include "adbanner/xml/DOMDocument.h"
#include "adbanner/xml/DOMException.h"
#include "adbanner/xml/Utf8ToUtf16.h"
#include "adbanner/xml/XMLParser.h"

#include <limits>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// "" when every child of `node` names it as its parent and the tree is no
// deeper than the parser allows.
std::string CheckTree(const DOMNode* node, int depth)
{
    // The document itself is depth 0. Testing before the children are visited also bounds this
    // function's own recursion.
    if (depth > XMLParser::kMaxDepth + 1)
        return "a tree deeper than the limit";
    for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getParentNode() != node)
            return "a child that names another parent";
        if (std::string fault = CheckTree(child, depth + 1); !fault.empty())
            return fault;
    }
    return "";
}

} // namespace

std::string FuzzXmlDialect(const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return "";
    const auto count = static_cast<std::int32_t>(size);
    // One unit more than the converter is told of, so the pointer is valid even for empty input.
    std::vector<char16_t> units(size + 1);
    bool bom = false;
    const std::int32_t converted =
        Utf8ToUtf16(reinterpret_cast<const char*>(data), count, units.data(), count, bom);
    // -1 is the one negative answer allowed, for bytes that are refused.
    if (converted > count || converted < -1)
        return "Utf8ToUtf16 answered " + std::to_string(converted) + " for " + std::to_string(size) + " bytes";
    if (converted < 0)
        return "";
    XMLParser parser;
    std::unique_ptr<DOMDocument> document;
    try {
        document.reset(parser.parse(units.data(), converted));
    } catch (DOMException* error) {
        // The parser throws a pointer, which is deleted here.
        const std::unique_ptr<DOMException> owned(error);
        return owned->message.empty() ? "a DOMException without a message" : "";
    }
    if (!document)
        return "parse gave no document";
    if (std::string fault = CheckTree(document.get(), 0); !fault.empty())
        return fault;
    // Writing twice also shows that the first pass leaves the document fit to be written again.
    for (const bool pretty : {false, true}) {
        std::basic_ostringstream<char16_t> stream;
        parser.write(stream, 0, pretty, document.get());
        if (!stream)
            return "the writer's stream failed";
    }
    return "";
}
