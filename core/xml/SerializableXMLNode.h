#pragma once

#include <stdexcept>
#include <string>

class XmlElement;
class XmlWriter;

// The error of the XML document library and of every document class: a
// document that cannot be parsed, or lacks a required element or attribute.
// Thrown by value; callers catch it where they turn text into a document.
class XMLBindingException : public std::runtime_error {
public:
    explicit XMLBindingException(const std::string& message) : std::runtime_error(message) {}
};

// Base of every XML document and message: one object stands for one element.
// Read fills a freshly made object from its element of a parsed tree; Write
// writes the object as one element, start tag to end tag.
class SerializableXMLNode {
public:
    virtual ~SerializableXMLNode() = default;
    virtual void Read(const XmlElement& element) = 0;
    virtual void Write(XmlWriter& writer) const = 0;

protected:
    SerializableXMLNode() = default;
    SerializableXMLNode(const SerializableXMLNode&) = default;
    SerializableXMLNode& operator=(const SerializableXMLNode&) = default;
};
