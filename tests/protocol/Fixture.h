#pragma once

#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlDocument.h"
#include "tests/support/BuildPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The bytes of a golden file under tests/protocol/fixtures.
inline std::string ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(tulk::test::BuildPath("PROTOCOL_FIXTURES")) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole text of a document, declaration first.
inline std::string SaveDocument(const SerializableXMLNode& node)
{
    std::string text;
    SaveXmlToString(node, text);
    return text;
}

// The text of the document's element alone, without the declaration.
inline std::string SaveElement(const SerializableXMLNode& node)
{
    return SaveDocument(node).substr(std::string_view("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").size());
}

// Reads the text into a fresh T, for checks of whether reading throws.
template <class T>
void ReadAs(std::string_view text)
{
    T document;
    LoadXmlFromString(text, document);
}

// Checks that reading the text fails with the binding error that names the
// missing element.
inline void ExpectMissingNode(void (*read)(std::string_view), std::string_view text, const std::string& name)
{
    try {
        read(text);
        ADD_FAILURE() << "no exception without " << name;
    } catch (const XMLBindingException& e) {
        EXPECT_EQ(std::string(e.what()), "Document does not contain required node: " + name);
    }
}

// Checks that `built` writes exactly the golden file, and that the file reads
// into a document equal to it: one that writes the same bytes again, so no
// field was dropped, renamed or mixed up on the way in. Returns what was read
// for closer looks.
template <class T>
std::unique_ptr<T> ExpectGolden(const T& built, const std::string& name)
{
    const std::string golden = ReadFixture(name);
    EXPECT_FALSE(golden.empty()) << name;
    EXPECT_EQ(SaveDocument(built), golden) << name;
    auto back = std::make_unique<T>();
    LoadXmlFromString(golden, *back);
    EXPECT_EQ(SaveDocument(*back), SaveDocument(built)) << name;
    return back;
}

// Appends a fresh document to a list of documents and returns it.
template <class T>
T& Append(std::vector<std::unique_ptr<T>>& list)
{
    list.push_back(std::make_unique<T>());
    return *list.back();
}

// The required items of an invitation's sender and of the content it invites
// to, as empty-element tags; invitation files and server action bodies share
// both documents.
inline constexpr char kRequiredSender[] =
    "<Sender><ClientGUID/><MachineGUID/><Username/><Alias/><ProfileName/></Sender>";
inline constexpr char kRequiredInviteContent[] =
    "<InviteContentContainer><GUID/><Name/><Type/><Rating/></InviteContentContainer>";

struct RequiredItemsRow {
    const char* kind;
    void (*read)(std::string_view);
    std::string complete;
    std::vector<std::string> required;
};

// Each row's document, with every required item (as an empty-element tag),
// reads; without any one of them reading throws XMLBindingException naming
// that item. Kinds with nothing required of their own carry an entry of their
// list instead.
inline void ExpectRequiredItemsNamed(std::initializer_list<RequiredItemsRow> rows)
{
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        EXPECT_NO_THROW(row.read(row.complete));
        for (const std::string& name : row.required) {
            const std::string tag = "<" + name + "/>";
            std::string text = row.complete;
            const std::size_t at = text.find(tag);
            ASSERT_NE(at, std::string::npos) << name;
            text.erase(at, tag.size());
            ExpectMissingNode(row.read, text, name);
        }
    }
}
