#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A feed file of the product-line libraries as their readers take it: the
// bytes through Utf8ToUtf16 (never more units than bytes), then XMLParser.
// A parse ends with a document or a DOMException (nothing else escapes); a
// document is a tree whose children know their parent, no deeper than the
// parser's limit, that the writer writes in both forms; both are deleted.
std::string FuzzXmlDialect(const std::uint8_t* data, std::size_t size);
