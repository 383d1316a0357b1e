#pragma once

#include <string>
#include <string_view>

class SerializableXMLNode;

// Bridges between documents and XML text. Every failure is an
// XMLBindingException: a parse error ("Parse error at line %d, col %d: %s"),
// "File not found", or the document's own complaint, passed through.

// The declaration followed by the document's element.
void SaveXmlToString(const SerializableXMLNode& node, std::string& text);
// Parses the whole text and lets the node read the root element (nothing is
// read when there is none).
void LoadXmlFromString(std::string_view text, SerializableXMLNode& node);
// The same for a file, read in blocks of 2048 bytes.
void LoadXmlFromFile(const std::string& path, SerializableXMLNode& node);
