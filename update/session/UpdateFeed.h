#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

class DOMNode;
class ProductTable;

// The largest cached feed that is read; a longer file is refused unparsed.
inline constexpr std::int32_t kMaxUpdateFeedBytes = 1 << 20;

// Reads the cached update feed at `path` into a new table. Throws a new
// ZepaException whose message starts "AutoUpdateXML : " for a feed it
// refuses, and the parser's DOMException for text that is no XML.
std::unique_ptr<ProductTable> readUpdateFeed(std::u16string_view path);
// The same over the feed's bytes.
std::unique_ptr<ProductTable> readUpdateFeedBytes(const char* bytes, std::int32_t size);

// The first child named `name` whose "name" attribute (default "default")
// equals `value`, or null.
DOMNode* findNamedChildElement(const DOMNode* node, std::u16string_view name, std::u16string_view value);
// The first "AutoUpdateProductContainer" child of `root` with version "1.0"
// and the given name, or null.
DOMNode* findProductContainer(const DOMNode* root, std::u16string_view name);
