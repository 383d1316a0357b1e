#pragma once

#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlElement.h"
#include "core/xml/XmlWriter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// How document fields become XML and back. A field is a child element named
// after it (or an attribute); reading looks only at direct children, by exact
// name, takes the first of duplicates and ignores children no field names.

// Lookups. A missing required item throws XMLBindingException naming it.
const XmlElement* FindChildElement(const XmlElement& element, std::string_view name, bool required);
void ReadElementText(const XmlElement& element, std::string& text);
std::string GetRequiredAttribute(const XmlElement& element, std::string_view name);
void ReadRequiredAttribute(const XmlElement& element, std::string_view name, std::string& value);

// Conversions of element text, by the C library's rules (leading white space,
// optional sign, digits up to the first other character, 0 for none) except
// that a number out of range is clamped to the field's limits. They never
// depend on the process locale.
std::int32_t ParseXmlInt(std::string_view text);
std::int64_t ParseXmlInt64(std::string_view text);
bool ParseXmlBool(std::string_view text); // exactly "true"
double ParseXmlReal(std::string_view text); // 0.0 when not a number
std::string FormatXmlReal(double value);    // fixed point, six decimals

// Writing one field into the document whose start tag is open.
void WriteTextElement(XmlWriter& writer, std::string_view name, std::string_view text);
void WriteIntElement(XmlWriter& writer, std::string_view name, std::int32_t value);
void WriteInt64Element(XmlWriter& writer, std::string_view name, std::int64_t value);
void WriteBoolElement(XmlWriter& writer, std::string_view name, bool value);
void WriteRealElement(XmlWriter& writer, std::string_view name, double value);
// Only before the first child element or text.
void WriteTextAttribute(XmlWriter& writer, std::string_view name, std::string_view value);

// A document class lists its fields once, in writing order, in a member
//     template <class B> void Bind(B& b) { b.Field("Name", Name); ... }
// and BoundDocument derives reading and writing from that list. The field's
// C++ type picks its kind:
//   std::string, std::int32_t, std::int64_t, bool, double  required value
//   std::optional<any of those>                           optional value
//   std::vector<std::string>, std::vector<std::int32_t>   list of texts or integers
//   std::unique_ptr<Document>                             optional child document
//   std::vector<std::unique_ptr<Document>>                list of documents
// and b.Attribute("name", text) binds an attribute (attributes come first).
class XmlFieldReader {
public:
    explicit XmlFieldReader(const XmlElement& element) : m_element(element) {}

    void Field(std::string_view name, std::string& value) { ReadElementText(Required(name), value); }
    void Field(std::string_view name, std::int32_t& value) { value = ParseXmlInt(Required(name).GetText()); }
    void Field(std::string_view name, std::int64_t& value) { value = ParseXmlInt64(Required(name).GetText()); }
    void Field(std::string_view name, bool& value) { value = ParseXmlBool(Required(name).GetText()); }
    void Field(std::string_view name, double& value) { value = ParseXmlReal(Required(name).GetText()); }

    template <class T>
    void Field(std::string_view name, std::optional<T>& value)
    {
        if (m_element.GetFirstChild(name)) {
            value.emplace();
            Field(name, *value);
        }
    }

    void Field(std::string_view name, std::vector<std::string>& values);
    void Field(std::string_view name, std::vector<std::int32_t>& values);

    template <class T>
    void Field(std::string_view name, std::unique_ptr<T>& child)
    {
        static_assert(std::is_base_of_v<SerializableXMLNode, T>);
        if (const XmlElement* element = m_element.GetFirstChild(name)) {
            child = std::make_unique<T>();
            child->Read(*element);
        }
    }

    template <class T>
    void Field(std::string_view name, std::vector<std::unique_ptr<T>>& children)
    {
        static_assert(std::is_base_of_v<SerializableXMLNode, T>);
        for (const XmlElement& element : m_element.GetChildren(name)) {
            children.push_back(std::make_unique<T>());
            children.back()->Read(element);
        }
    }

    void Attribute(std::string_view name, std::string& value) { ReadRequiredAttribute(m_element, name, value); }

private:
    const XmlElement& Required(std::string_view name) const { return *FindChildElement(m_element, name, true); }

    const XmlElement& m_element;
};

class XmlFieldWriter {
public:
    explicit XmlFieldWriter(XmlWriter& writer) : m_writer(writer) {}

    void Field(std::string_view name, const std::string& value) { WriteTextElement(m_writer, name, value); }
    void Field(std::string_view name, const std::int32_t& value) { WriteIntElement(m_writer, name, value); }
    void Field(std::string_view name, const std::int64_t& value) { WriteInt64Element(m_writer, name, value); }
    void Field(std::string_view name, const bool& value) { WriteBoolElement(m_writer, name, value); }
    void Field(std::string_view name, const double& value) { WriteRealElement(m_writer, name, value); }

    template <class T>
    void Field(std::string_view name, const std::optional<T>& value)
    {
        if (value)
            Field(name, *value);
    }

    void Field(std::string_view name, const std::vector<std::string>& values)
    {
        for (const std::string& value : values)
            WriteTextElement(m_writer, name, value);
    }

    void Field(std::string_view name, const std::vector<std::int32_t>& values)
    {
        for (const std::int32_t value : values)
            WriteIntElement(m_writer, name, value);
    }

    template <class T>
    void Field(std::string_view name, const std::unique_ptr<T>& child)
    {
        if (child)
            WriteChild(name, *child);
    }

    template <class T>
    void Field(std::string_view name, const std::vector<std::unique_ptr<T>>& children)
    {
        for (const auto& child : children) {
            if (child)
                WriteChild(name, *child);
        }
    }

    void Attribute(std::string_view name, const std::string& value) { WriteTextAttribute(m_writer, name, value); }

private:
    // A bound document is written under the field's name, which is also the
    // name it is read back by; any other document under its own.
    template <class T>
    void WriteChild(std::string_view name, const T& child)
    {
        if constexpr (requires { child.WriteAs(m_writer, name); })
            child.WriteAs(m_writer, name);
        else
            child.Write(m_writer);
    }

    XmlWriter& m_writer;
};

// Read and Write of a document class from its Bind list; Derived names its
// element with `static constexpr std::string_view kElement`. A class without
// fields needs no Bind of its own: it writes an empty-element tag, and reading
// ignores whatever its element holds.
//
// The members are defined out of the class, so not inline: a header of
// documents declares `extern template class BoundDocument<Doc>;` for each of
// its classes and its .cpp instantiates them, and the reading and writing of
// each document is compiled once instead of in every file that includes it.
template <class Derived>
class BoundDocument : public SerializableXMLNode {
public:
    void Read(const XmlElement& element) override;
    void Write(XmlWriter& writer) const override;

    // Writes the document under another element name, for containers that
    // file it under a name of their own.
    void WriteAs(XmlWriter& writer, std::string_view element) const;

    template <class B>
    void Bind(B&)
    {
    }
};

template <class Derived>
void BoundDocument<Derived>::Read(const XmlElement& element)
{
    XmlFieldReader reader(element);
    static_cast<Derived&>(*this).Bind(reader);
}

template <class Derived>
void BoundDocument<Derived>::Write(XmlWriter& writer) const
{
    WriteAs(writer, Derived::kElement);
}

template <class Derived>
void BoundDocument<Derived>::WriteAs(XmlWriter& writer, std::string_view element) const
{
    writer.StartElement(element);
    XmlFieldWriter fields(writer);
    // Bind serves both directions; XmlFieldWriter only reads the fields.
    const_cast<Derived&>(static_cast<const Derived&>(*this)).Bind(fields);
    writer.EndElement();
}
