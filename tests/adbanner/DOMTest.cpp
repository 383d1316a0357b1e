/*
 * These tests pin the observable contract of the DOM node classes: exact exception texts, who must
 * delete a node, and what the parser's trees look like. Trees are either built through a
 * DOMDocument's create and append calls or read by Parse, then compared as one string from Dump.
 * Errors go through ThrownBy, which turns a thrown exception into a plain value that can be
 * compared. Ownership follows attachment: an appended node goes away with its tree, while a
 * created, cloned or removed node belongs to the test.
 */
#include "adbanner/xml/DOMAttr.h"
#include "adbanner/xml/DOMCDATASection.h"
#include "adbanner/xml/DOMComment.h"
#include "adbanner/xml/DOMDocument.h"
#include "adbanner/xml/DOMElement.h"
#include "adbanner/xml/DOMException.h"
#include "adbanner/xml/DOMText.h"
#include "adbanner/xml/XMLParser.h"
#include "tests/adbanner/XmlTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using tulk::test::Dump;
using tulk::test::Utf8;

namespace {

// Holds a copy of the exception's data, so it stays usable after the exception object is gone. A
// code of 0 stands for "nothing thrown".
struct Thrown {
    int code = 0;
    std::string message;
};

// What the call threw; code 0 when it threw nothing.
Thrown ThrownBy(const std::function<void()>& call)
{
    try {
        call();
    } catch (DOMException* error) {
        // The DOM classes throw a pointer to a heap object, so whoever catches it must delete it.
        // The returned value is built before `owned` goes out of scope, so the message is still
        // alive when it is converted. Exceptions of other types pass through to the test
        // framework.
        const std::unique_ptr<DOMException> owned(error);
        return {error->code, Utf8(error->message)};
    }
    return {};
}

// The caller owns the returned document, which outlives the parser that made it. The length passed
// on counts UTF-16 units, not bytes.
std::unique_ptr<DOMDocument> Parse(const std::u16string& text)
{
    XMLParser parser;
    return std::unique_ptr<DOMDocument>(parser.parse(text.data(), static_cast<std::int32_t>(text.size())));
}

TEST(DOMTest, OutOfRangeIndexesNameTheIndexAsSignedAndTheCount)
{
    DOMDocument document;
    // The list is taken once, by reference, and stays live: the appends below show up in its count
    // without asking the document again.
    DOMNodeList& children = *document.getChildNodes();
    EXPECT_EQ(ThrownBy([&] { children.item(0); }).message, "DOMNodeList::item(0) out of range: 0 to 0");
    document.appendChild(document.createElement(u"a"));
    document.appendChild(document.createElement(u"b"));
    // 4294967295 is the largest 32-bit unsigned value, and the message prints the same bits as
    // signed, hence -1. The number after "to" is the count, not the last valid index: with two
    // children it says "0 to 2", although index 2 is already out of range.
    const Thrown minusOne = ThrownBy([&] { children.item(4294967295u); });
    EXPECT_EQ(minusOne.code, DOMException::INDEX_SIZE_ERR);
    EXPECT_EQ(minusOne.message, "DOMNodeList::item(-1) out of range: 0 to 2");
    document.appendChild(document.createComment(u"c"));
    EXPECT_EQ(ThrownBy([&] { children.item(5); }).message, "DOMNodeList::item(5) out of range: 0 to 3");

    DOMNamedNodeMap& attributes = *document.getAttributes();
    EXPECT_EQ(ThrownBy([&] { attributes.item(0); }).message, "DOMNamedNodeMap::item(0) out of range: 0 to 0");
}

TEST(DOMTest, UnsupportedOperationsThrowTheirTexts)
{
    DOMDocument document;
    DOMElement& element = *document.createElement(u"e");
    document.appendChild(&element);
    DOMComment& comment = *document.createComment(u"c");
    element.appendChild(&comment);
    DOMNamedNodeMap& map = *element.getAttributes();
    // Each row pairs a call with its complete text, compared character by character. The texts are
    // irregular: some begin with "* ", some end in an open parenthesis, and the document's own
    // carry no NOT_SUPPORTED_ERR prefix. Because the calls throw, the create functions hand back
    // no node that would need deleting.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { element.insertBefore(nullptr, nullptr); }, "NOT_SUPPORTED_ERR DOMNodeVirtual::insertBefore()"},
        {[&] { element.replaceChild(nullptr, nullptr); }, "NOT_SUPPORTED_ERR DOMNodeVirtual::replaceChild()"},
        {[&] { element.normalize(); }, "NOT_SUPPORTED_ERR DOMNodeVirtual::normalize()"},
        {[&] { element.isSupported(u"Core", u"2.0"); }, "NOT_SUPPORTED_ERR DOMNodeVirtual::isSupported()"},
        {[&] { element.release(); }, "NOT_SUPPORTED_ERR DOMNodeVirtual::release()"},
        {[&] { document.createDocumentFragment(); }, "DOMDocument::createDocumentFragment"},
        {[&] { document.createTextNode(u"t"); }, "DOMDocument::createTextNode"},
        {[&] { document.createProcessingInstruction(u"t", u"d"); }, "DOMDocument::createProcessingInstruction"},
        {[&] { document.createEntityReference(u"e"); }, "DOMDocument::createEntityReference"},
        {[&] { document.getElementsByTagName(u"e"); }, "DOMDocument::getElementsByTagName"},
        {[&] { document.importNode(&element, true); }, "DOMDocument::importNode"},
        {[&] { document.createAttributeNS(u"u", u"p:a"); }, "DOMDocument::createAttributeNS"},
        {[&] { document.getElementsByTagNameNS(u"u", u"e"); }, "DOMDocument::getElementsByTagNameNS"},
        {[&] { document.getElementById(u"i"); }, "DOMDocument::getElementById"},
        {[&] { element.getAttribute(u"a"); }, "* NOT_SUPPORTED_ERR DOMElement::getAttribute"},
        {[&] { element.getAttributeNode(u"a"); }, "NOT_SUPPORTED_ERR DOMElement::getAttributeNode"},
        {[&] { element.getElementsByTagName(u"a"); }, "NOT_SUPPORTED_ERR DOMElement::getElementsByTagName"},
        {[&] { element.removeAttributeNode(nullptr); }, "NOT_SUPPORTED_ERR DOMElement::removeAttributeNode"},
        {[&] { element.removeAttribute(u"a"); }, "NOT_SUPPORTED_ERR DOMElement::removeAttribute("},
        {[&] { element.getAttributeNS(u"u", u"a"); }, "* NOT_SUPPORTED_ERR DOMElement::getAttributeNS"},
        {[&] { element.removeAttributeNS(u"u", u"a"); }, "NOT_SUPPORTED_ERR DOMElement::removeAttributeNS("},
        {[&] { element.getAttributeNodeNS(u"u", u"a"); }, "NOT_SUPPORTED_ERR DOMElement::getAttributeNodeNS"},
        {[&] { element.getElementsByTagNameNS(u"u", u"a"); }, "NOT_SUPPORTED_ERR DOMElement::getElementsByTagNameNS"},
        {[&] { element.hasAttribute(u"a"); }, "NOT_SUPPORTED_ERR DOMElement::hasAttribute("},
        {[&] { element.hasAttributeNS(u"u", u"a"); }, "NOT_SUPPORTED_ERR DOMElement::hasAttributeNS("},
        {[&] { comment.insertData(0, u"x"); }, "NOT_SUPPORTED_ERR DOMCharacterData::insertData()"},
        {[&] { comment.deleteData(0, 1); }, "NOT_SUPPORTED_ERR DOMCharacterData::deleteData()"},
        {[&] { comment.replaceData(0, 1, u"x"); }, "NOT_SUPPORTED_ERR DOMCharacterData::replaceData()"},
        {[&] { map.removeNamedItem(u"a"); }, "NOT_SUPPORTED_ERR DOMNamedNodeMap::removeNamedItem()"},
        {[&] { map.removeNamedItemNS(u"u", u"a"); }, "NOT_SUPPORTED_ERR DOMNamedNodeMap::removeNamedItemNS()"},
        {[&] { map.getNamedItemNS(u"u", u"a"); }, "NOT_SUPPORTED_ERR DOMNamedNodeMap::getNamedItemNS()"},
    };
    // The checks do not stop at a mismatch, so one run reports every differing row.
    for (const auto& [call, message] : cases) {
        const Thrown thrown = ThrownBy(call);
        EXPECT_EQ(thrown.code, DOMException::NOT_SUPPORTED_ERR) << message;
        EXPECT_EQ(thrown.message, message);
    }
    // Nothing changed, and the null answers.
    EXPECT_EQ(Dump(&document), "{e{!\"c\"}}");
    // These getters answer null even though the element has a name and the document has a child.
    // Code that needs them must use getNodeName() and getFirstChild() instead.
    EXPECT_EQ(element.getTagName(), nullptr);
    EXPECT_EQ(document.getDoctype(), nullptr);
    EXPECT_EQ(document.getDocumentElement(), nullptr);
    // The map does not take this attribute, as the length of 0 below shows, so the test keeps
    // ownership. If the map began storing it, the attribute would have two owners.
    const std::unique_ptr<DOMAttr> unstored(document.createAttribute(u"lost"));
    EXPECT_EQ(map.setNamedItemNS(unstored.get()), nullptr);
    EXPECT_EQ(map.getLength(), 0u);
}

// A repeated name is stored twice but counted once: getNamedItem finds the
// first, the second lies past getLength() - 1, and deleting the element
// deletes both (the sanitizer run sees a leak otherwise).
TEST(DOMTest, RepeatedAttributeNamesAreStoredAndCountedOnce)
{
    const auto document = Parse(u"<e a=1 a=2 b=3/>");
    const DOMNamedNodeMap& attributes = *document->getFirstChild()->getAttributes();
    EXPECT_EQ(attributes.getLength(), 2u);
    EXPECT_EQ(attributes.getStoredCount(), 3u);
    EXPECT_EQ(Utf8(attributes.getNamedItem(u"a")->getNodeValue()), "1");
    // item() counts stored entries, not distinct names. Here a=1, a=2 and b=3 make three entries
    // but a length of 2, so a loop bounded by getLength() stops before b=3.
    EXPECT_EQ(Utf8(attributes.item(2)->getNodeValue()), "3");
    // Names are matched with regard to case.
    EXPECT_EQ(attributes.getNamedItem(u"A"), nullptr);
    EXPECT_TRUE(document->getFirstChild()->hasAttributes());
}

TEST(DOMTest, ChildrenSiblingsAndRemoval)
{
    DOMDocument document;
    ASSERT_NE(document.getNodeName(), nullptr);
    EXPECT_EQ(Utf8(document.getNodeName()), "");
    EXPECT_EQ(document.getPreviousSibling(), nullptr);
    EXPECT_EQ(document.getNextSibling(), nullptr);
    DOMElement* root = document.createElement(u"root");
    EXPECT_EQ(root->getNextSibling(), nullptr); // not appended yet
    document.appendChild(root);
    EXPECT_EQ(root->getPreviousSibling(), nullptr); // an only child
    EXPECT_EQ(root->getNextSibling(), nullptr);
    EXPECT_EQ(root->getParentNode(), &document);

    DOMNode* a = root->appendChild(document.createElement(u"a"));
    DOMNode* b = root->appendChild(document.createElement(u"b"));
    DOMNode* c = root->appendChild(document.createElement(u"c"));
    EXPECT_EQ(a->getNextSibling(), b);
    EXPECT_EQ(c->getPreviousSibling(), b);
    EXPECT_EQ(root->getLastChild(), c);

    // The answer is null rather than the removed node, so a caller must already hold a pointer to
    // it or lose it.
    EXPECT_EQ(root->removeChild(b), nullptr);
    EXPECT_EQ(b->getParentNode(), root); // kept, and the caller's to delete
    EXPECT_EQ(a->getNextSibling(), c);
    EXPECT_EQ(c->getPreviousSibling(), a);
    // The parent pointer still names root after the removal, so it cannot tell whether a node is
    // attached. The second removal fails because the node is no longer among root's children.
    const Thrown again = ThrownBy([&] { root->removeChild(b); });
    EXPECT_EQ(again.code, DOMException::INDEX_SIZE_ERR);
    EXPECT_EQ(again.message, "Failed to remove node: b");
    EXPECT_EQ(Dump(&document), "{root{a,c}}");
    // This comes last because the repeated removal above still reads the node's name. The document
    // no longer reaches the node, so nothing else frees it.
    delete b;
}

TEST(DOMTest, ClonesAndCreatedNodes)
{
    const auto document = Parse(u"<p:e xmlns:p=u x=1 x=2>v<c/><!--' n '--><![CDATA[ d ]]></p:e>");
    auto* element = static_cast<DOMElement*>(document->getFirstChild());
    const std::unique_ptr<DOMNode> copy(element->cloneNode(true));
    EXPECT_EQ(Dump(copy.get()), Dump(element));
    // In the dump, "@" marks attributes, "#" namespace declarations and braces the children;
    // xmlns:p appears only as a declaration. The comment text ' n ' comes out as "n " and the
    // CDATA text " d " as "d ": leading blanks and the comment's quotes are gone, trailing blanks
    // stay.
    EXPECT_EQ(Dump(copy.get()), "e[p|u]@x=1@x=2#p=u=\"v\"{c,!\"n \",XMLcDataNode!\"d \"}");
    EXPECT_EQ(document->cloneNode(true), nullptr);
    // A shallow copy is a new node too, which its caller deletes: the
    // element's copy keeps its attributes and declarations, not its children.
    DOMNode* const shallow = element->cloneNode(false);
    // This must stop the test before ownership is taken. If the clone were the element itself, the
    // unique_ptr would delete a node the document also deletes.
    ASSERT_NE(shallow, element);
    const std::unique_ptr<DOMNode> shallowOwned(shallow);
    EXPECT_EQ(Dump(shallow), "e[p|u]@x=1@x=2#p=u=\"v\"");
    // The nodes are the comment, the CDATA section and the first attribute. None has children, so
    // even a shallow copy must dump the same as its source.
    for (DOMNode* node : {element->getFirstChild()->getNextSibling(), element->getLastChild(),
                          element->getAttributes()->item(0)}) {
        DOMNode* const alone = node->cloneNode(false);
        ASSERT_NE(alone, node);
        const std::unique_ptr<DOMNode> aloneOwned(alone);
        EXPECT_EQ(Dump(alone), Dump(node));
    }

    DOMDocument fresh;
    const std::unique_ptr<DOMElement> named(fresh.createElementNS(u"urn:a", u"p:x"));
    EXPECT_EQ(Utf8(named->getPrefix()), "p");
    EXPECT_EQ(Utf8(named->getNodeName()), "x");
    EXPECT_EQ(Utf8(named->getNamespaceURI()), "urn:a");
    // An empty prefix is accepted here as long as the colon is present; a name without any colon
    // is refused below.
    const std::unique_ptr<DOMElement> empty(fresh.createElementNS(u"urn:a", u":x"));
    EXPECT_EQ(Utf8(empty->getPrefix()), "");
    EXPECT_EQ(Utf8(empty->getLocalName()), "x");
    const Thrown improper = ThrownBy([&] { fresh.createElementNS(u"urn:a", u"x"); });
    EXPECT_EQ(improper.code, DOMException::NAMESPACE_ERR);
    EXPECT_EQ(improper.message, "Improper qualifiedName: x");

    // Unlike createElementNS, this call also refuses ":x", with the same "not found" text: a colon
    // in first position does not count.
    for (const char16_t* bad : {u"x", u":x"}) {
        const Thrown thrown = ThrownBy([&] { named->setAttributeNS(u"urn:b", bad, u"ignored"); });
        EXPECT_EQ(thrown.code, DOMException::INVALID_CHARACTER_ERR);
        EXPECT_EQ(thrown.message, "DOMElement::setAttributeNS ':' not found in qualified name: " + Utf8(bad));
    }
    // Only the declaration q=urn:b results from this. The dump below shows neither an attribute y
    // nor the value.
    named->setAttributeNS(u"urn:b", u"q:y", u"ignored");
    EXPECT_EQ(Utf8(named->lookupNamespaceURI(u"q")), "urn:b");
    EXPECT_EQ(named->lookupNamespaceURI(u"r"), nullptr);
    named->setAttribute(u"k", u"v");
    named->appendChild(fresh.createCDATASection(u"data"));
    EXPECT_EQ(Dump(named.get()), "x[p|urn:a]@k=v#q=urn:b{!\"data\"}");

    const std::unique_ptr<DOMCDATASection> section(fresh.createCDATASection(u"abc"));
    // A count running past the end is cut: from offset 1 of "abc", 5 units give "bc". An offset
    // equal to the length, 3, gives an empty string, and only 4 throws.
    EXPECT_EQ(Utf8(section->substringData(1, 5)), "bc");
    EXPECT_EQ(Utf8(section->substringData(3, 1)), "");
    EXPECT_EQ(ThrownBy([&] { section->substringData(4, 1); }).code, DOMException::INDEX_SIZE_ERR);
    EXPECT_EQ(section->splitText(1), nullptr);
    // Constructed directly, since the document's createTextNode() throws.
    DOMText text;
    EXPECT_EQ(text.getNodeType(), DOMNode::TEXT_NODE);
    EXPECT_EQ(text.cloneNode(true), nullptr);
}

TEST(DOMTest, NamespaceLookupClimbsEnclosingElementsOnly)
{
    const auto document = Parse(u"<a xmlns:p=u1><b xmlns:q=\"\"><p:c/></b></a>");
    DOMNode* b = document->getFirstChild()->getFirstChild();
    auto* c = static_cast<DOMNodeVirtual*>(b->getFirstChild());
    EXPECT_EQ(Utf8(c->lookupNamespaceURI(u"p")), "u1");
    // Null means that no enclosing element declares the prefix, so a prefix declared as empty must
    // answer an empty string instead.
    ASSERT_NE(c->lookupNamespaceURI(u"q"), nullptr); // declared as "" counts
    EXPECT_EQ(Utf8(c->lookupNamespaceURI(u"q")), "");
    // The search goes from a node upwards, so the document does not see what its child element
    // declares.
    EXPECT_EQ(document->lookupNamespaceURI(u"p"), nullptr);
}

} // namespace
