#pragma once

#include <cstddef>
#include <memory>
#include <string>

class XmlElement;

// Parses XML text, block by block, into an element tree with expat. Input
// comes from peers and servers, so a document nested deeper than kMaxDepth,
// longer than kMaxDocumentBytes or whose tree would pass kMaxTreeBytes is
// refused as a parse error before it can exhaust the stack or the memory.
class XmlReader {
public:
    static constexpr int kMaxDepth = 256;
    static constexpr std::size_t kMaxDocumentBytes = 16u << 20;
    static constexpr std::size_t kMaxTreeBytes = 8 * kMaxDocumentBytes;
    // Past this much text, a document that its own entities grew a
    // hundredfold is refused.
    static constexpr unsigned long long kMaxEntityExpansionBytes = 1u << 20;

    XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;
    ~XmlReader();

    // Feeds one block; isFinal marks the last one. False on a parse error,
    // and for every block after one.
    [[nodiscard]] bool Parse(const char* data, std::size_t length, bool isFinal);
    // Refuses any document type declaration, and so every entity, from the
    // next block on: for files that come from outside and never need one.
    void RefuseDocumentTypes();
    // "Parse error at line %d, col %d: %s" for the current error.
    std::string GetErrorText() const;
    // The root element, or null before the first start tag.
    const XmlElement* GetRoot() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
