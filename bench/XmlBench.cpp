// Writes and parses a document of about 1 MB with the XML document library
// (XmlWriter into its growing buffer, XmlReader building the element tree)
// and, in the same run, with the plain tools: a std::string that the same
// markup is appended to by hand, and expat with handlers that only count.
// Both writers start each round from an empty buffer. The two sides of each
// comparison take turns round by round, so that a busy spell of the machine
// falls on both; the medians of their times and of the ratios of the rounds
// are printed. Run by hand: build/bench/xml_bench
#include "bench/TurnTimer.h"
#include "core/xml/XmlElement.h"
#include "core/xml/XmlReader.h"
#include "core/xml/XmlWriter.h"

#include <expat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 41;
constexpr std::size_t kTargetBytes = 1u << 20;

struct Item {
    std::string guid;
    std::string name;
    std::string note;
};

Item MakeItem(int index)
{
    char guid[33];
    std::snprintf(guid, sizeof guid, "%032X", index);
    return {guid, "Photo " + std::to_string(index) + " \xC3\xA9t\xC3\xA9.jpg",
            "Taken at \"the lake\" & <" + std::to_string(index % 97) + "> o'clock"};
}

void WriteWithLibrary(const std::vector<Item>& items, XmlWriter& writer)
{
    writer.WriteDeclaration();
    writer.StartElement("Files");
    for (const Item& item : items) {
        writer.StartElement("File");
        writer.WriteAttribute("FileGUID", item.guid);
        writer.WriteAttribute("Name", item.name);
        writer.StartElement("Note");
        writer.WriteText(item.note);
        writer.EndElement();
        writer.EndElement();
    }
    writer.EndElement();
}

void AppendEscaped(std::string& out, const std::string& text)
{
    for (const char c : text) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
}

// The same bytes, appended by hand with no checks beyond the four escapes.
std::string WriteByHand(const std::vector<Item>& items)
{
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Files>";
    for (const Item& item : items) {
        out += "<File FileGUID=\"";
        AppendEscaped(out, item.guid);
        out += "\" Name=\"";
        AppendEscaped(out, item.name);
        out += "\"><Note>";
        AppendEscaped(out, item.note);
        out += "</Note></File>";
    }
    out += "</Files>";
    return out;
}

int ParseWithLibrary(const std::string& text)
{
    XmlReader reader;
    if (!reader.Parse(text.data(), text.size(), true) || !reader.GetRoot())
        return -1;
    int count = 0;
    for (const XmlElement& file : reader.GetRoot()->GetChildren("File"))
        count += file.GetFirstChild("Note") ? 1 : 0;
    return count;
}

void XMLCALL CountStart(void* userData, const XML_Char*, const XML_Char**)
{
    ++*static_cast<int*>(userData);
}

void XMLCALL IgnoreEnd(void*, const XML_Char*) {}

void XMLCALL IgnoreText(void*, const XML_Char*, int) {}

int ParseWithExpat(const std::string& text)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    int elements = 0;
    XML_SetUserData(parser, &elements);
    XML_SetElementHandler(parser, &CountStart, &IgnoreEnd);
    XML_SetCharacterDataHandler(parser, &IgnoreText);
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    // Root and one Note per File: the same count the library pass reports.
    return ok ? (elements - 1) / 2 : -1;
}

} // namespace

int main()
{
    std::vector<Item> items;
    std::string byHand;
    while (byHand.size() < kTargetBytes) {
        for (int i = 0; i < 1000; ++i)
            items.push_back(MakeItem(static_cast<int>(items.size())));
        byHand = WriteByHand(items);
    }
    XmlWriter checked;
    WriteWithLibrary(items, checked);
    const std::string written(checked.GetData(), checked.GetLength());
    if (written != byHand) {
        std::fprintf(stderr, "the library wrote other bytes than the hand-made document\n");
        return 1;
    }
    const int expected = static_cast<int>(items.size());
    if (ParseWithLibrary(written) != expected || ParseWithExpat(written) != expected) {
        std::fprintf(stderr, "a parser did not find the %d files\n", expected);
        return 1;
    }

    std::size_t bytes = 0;
    const TurnTimer::Medians write = TurnTimer::Run(
        kRounds,
        [&] {
            XmlWriter writer;
            WriteWithLibrary(items, writer);
            bytes += writer.GetLength();
        },
        [&] { bytes += WriteByHand(items).size(); });
    int sink = 0;
    const TurnTimer::Medians parse = TurnTimer::Run(
        kRounds, [&] { sink += ParseWithLibrary(written); }, [&] { sink += ParseWithExpat(written); });

    std::printf("document of %zu bytes, %d elements, medians of %d rounds\n", written.size(), 2 * expected + 1, kRounds);
    std::printf("  write: XmlWriter        %8.2f ms   by hand into std::string %8.2f ms   ratio %5.2f\n",
                write.first * 1e3, write.second * 1e3, write.ratio);
    std::printf("  parse: XmlReader (tree) %8.2f ms   expat alone (counting)   %8.2f ms   ratio %5.2f\n",
                parse.first * 1e3, parse.second * 1e3, parse.ratio);
    return sink > 0 && bytes > 0 ? 0 : 1;
}
