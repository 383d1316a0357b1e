/*
 * Turns a document into XML text and back. Saving lets the node write itself into an XmlWriter;
 * loading feeds an XmlReader, in one block or several, and hands the root element to the node once
 * the final block has parsed.
 */
#include "core/xml/XmlDocument.h"

#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlReader.h"
#include "core/xml/XmlWriter.h"

#include <cstdio>
#include <memory>

namespace {

void ReadRoot(const XmlReader& reader, SerializableXMLNode& node)
{
    if (const XmlElement* root = reader.GetRoot())
        node.Read(*root);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

void SaveXmlToString(const SerializableXMLNode& node, std::string& text)
{
    XmlWriter writer;
    writer.WriteDeclaration();
    node.Write(writer);
    // Assigned last, so text keeps its old content when Write throws.
    text.assign(writer.GetData(), writer.GetLength());
}

void LoadXmlFromString(std::string_view text, SerializableXMLNode& node)
{
    XmlReader reader;
    if (!reader.Parse(text.data(), text.size(), true))
        throw XMLBindingException(reader.GetErrorText());
    ReadRoot(reader, node);
}

void LoadXmlFromFile(const std::string& path, SerializableXMLNode& node)
{
    XmlReader reader;
    {
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
        if (!file)
            throw XMLBindingException("File not found");
        char block[2048];
        for (;;) {
            // A 4096-byte file gives two full blocks, then n = 0, which skips Parse and ends the
            // loop.
            const std::size_t n = std::fread(block, 1, sizeof block, file.get());
            if (n > 0 && !reader.Parse(block, n, false))
                throw XMLBindingException(reader.GetErrorText());
            if (n < sizeof block)
                break; // end of file or a read error
        }
    }
    // Only with this empty final block can expat report an unclosed element or an empty file.
    if (!reader.Parse("", 0, true))
        throw XMLBindingException(reader.GetErrorText());
    ReadRoot(reader, node);
}
