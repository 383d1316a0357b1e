/*
 * Turns the bytes of the update feed into a ProductTable. The file is size-checked, read and
 * converted to UTF-16, parsed into a document that the table keeps, and then walked from the root
 * through the product container to each product. A product adds its GUID to the version list, its
 * requirement lists to the matrix of its key, and its offers to the update list. Content that
 * breaks the format ends the whole reading with an exception, so no partly filled table reaches
 * the caller.
 */
#include "update/session/UpdateFeed.h"

#include "adbanner/support/FileUtils.h"
#include "adbanner/support/StringUtils.h"
#include "adbanner/support/ZepaException.h"
#include "adbanner/xml/DOMDocument.h"
#include "adbanner/xml/FeedElements.h"
#include "adbanner/xml/Utf8ToUtf16.h"
#include "adbanner/xml/XMLParser.h"
#include "update/session/ProductTable.h"
#include "update/session/UpdateList.h"

#include <cctype>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* message)
{
    // The exception is thrown as a pointer: a handler must catch ZepaException* and then owns the
    // object.
    throw new ZepaException(message);
}

bool IsNamed(const DOMNode* node, std::u16string_view name)
{
    // A node may have no name, and a string view must not be built from null.
    const char16_t* nodeName = node->getNodeName();
    return nodeName && name == nodeName;
}

// "%d" of the text, but 0 for a number that is negative or past 31 bits:
// a download of that size is no download.
std::int32_t ReadSize(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    std::int64_t value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        // The limit is tested after each digit, so value never gets near the end of 64 bits,
        // however long the text. "2147483647" is accepted, "2147483648" gives 0, and "12kb" gives
        // 12.
        value = value * 10 + (text[at] - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return 0;
    }
    return negative ? 0 : static_cast<std::int32_t>(value);
}

bool ReadFlag(const std::string& text, bool& flag)
{
    // Other spellings, such as "TRUE" or "1", are refused and leave the flag as it was.
    if (text != "true" && text != "false")
        return false;
    flag = text == "true";
    return true;
}

UpdateRequirement ReadRequirement(const DOMNode* element)
{
    // XML 1.0 allows no U+0001 in a document, so this default stands for a missing attribute,
    // while one that is present but empty still passes.
    const std::u16string missing = u"\x01";
    if (!element->hasAttributes() || readAttribute(element, u"zepaProductGUID", missing) == missing ||
        readAttribute(element, u"state", missing) == missing ||
        readAttribute(element, u"installed", missing) == missing)
        Fail("AutoUpdateXML : required curUpdateMatrixANDNode attribute missing");
    UpdateRequirement requirement;
    requirement.guid = readAttributeText(element, u"zepaProductGUID", "");
    requirement.state = readAttributeText(element, u"state", "");
    // The minimum version is optional: no version is below 0.0, so without it any version is
    // enough.
    requirement.minVersion = readAttributeText(element, u"minVersion", "0.0");
    if (!ReadFlag(readAttributeText(element, u"installed", ""), requirement.installed))
        Fail("AutoUpdateXML : installed is not true or false");
    return requirement;
}

void ReadOrList(const DOMNode* list, RequirementMatrix& matrix)
{
    if (!list->hasAttributes())
        Fail("AutoUpdateXML : curUpdateMatrixReqORListNode does not have attributes");
    // A list without a name gets "en", which neither branch below accepts, so it is refused like
    // any other wrong name.
    const std::string name = readAttributeText(list, u"name", "en");
    RequirementOrList* selected = nullptr;
    if (name == "free")
        selected = &matrix.free;
    else if (name == "premium")
        selected = &matrix.premium;
    else
        Fail("AutoUpdateXML : orListName is not free or premium");
    // A list is certainly selected here, since Fail does not return. Lists are appended, so
    // several lists of the same name in one product act as one longer OR list.
    for (const DOMNode* child = list->getFirstChild(); child; child = child->getNextSibling()) {
        // Only the two requirement elements add a list: a comment, a CDATA
        // section or an unknown element is no requirement that always holds.
        if (child->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        if (IsNamed(child, u"AutoUpdateMatrixReqANDList")) {
            std::vector<UpdateRequirement> all;
            for (const DOMNode* item = child->getFirstChild(); item; item = item->getNextSibling()) {
                if (item->getNodeType() == DOMNode::ELEMENT_NODE && IsNamed(item, u"AutoUpdateMatrixReqAND"))
                    all.push_back(ReadRequirement(item));
            }
            // The requirements between one pair of AND tags stay together as one alternative of
            // the OR list.
            selected->push_back(std::move(all));
        } else if (IsNamed(child, u"AutoUpdateMatrixReqOR")) {
            // A single requirement becomes an AND list of one, so the decision code has just one
            // shape to evaluate.
            selected->push_back({ReadRequirement(child)});
        }
    }
}

// Texts of one offer, kept until the record that points at them is copied.
struct OfferTexts {
    // The record holds plain pointers into these strings, so they must neither change nor go out
    // of scope before the copy is made.
    std::string guid, state, locale, version, minFree, licenseUrl, downloadUrl, iconUrl;
    std::u16string title, descriptions[3];
};

void ReadOffer(const DOMNode* info, const std::string& guid, const std::string& state, ProductTable& table)
{
    if (!info->hasAttributes())
        Fail("AutoUpdateXML : curUpdateInfo does not have attributes");
    // The texts are collected and checked first; the record is filled in and appended only once
    // nothing more can be refused.
    OfferTexts texts;
    texts.guid = guid;
    texts.state = state;
    texts.locale = readAttributeText(info, u"locale", "en");
    texts.version = readAttributeText(info, u"version", "");
    // Only "absolute" and "relative" have an effect; any other text, "true" included, ends up as
    // mandatoryNone.
    const std::string mandatory = readAttributeText(info, u"mandatory", "false");
    bool freeUpdate = true;
    bool freeUpgrade = false;
    // Both flags are read before either result is tested, and a missing attribute passes through
    // its valid default.
    const bool freeUpdateRead = ReadFlag(readAttributeText(info, u"freeUpdate", "true"), freeUpdate);
    const bool freeUpgradeRead = ReadFlag(readAttributeText(info, u"freeUpgrade", "false"), freeUpgrade);
    texts.minFree = readAttributeText(info, u"minFreeUpgradeVersion", "0.0");
    // The version has no usable default, because offers are compared with the installed version by
    // it.
    if (texts.version.empty())
        Fail("AutoUpdateXML : version is a required parameter");
    if (!freeUpdateRead || !freeUpgradeRead)
        Fail("AutoUpdateXML : freeUpdate not true/false");

    const DOMNode* title = findChildElement(info, u"title");
    // The three kinds are looked up in the order that the texts and the record fields below also
    // follow, so index i means the same kind in all three arrays.
    const DOMNode* descriptions[3] = {findNamedChildElement(info, u"description", u"default"),
                                      findNamedChildElement(info, u"description", u"free"),
                                      findNamedChildElement(info, u"description", u"premium")};
    const DOMNode* icon = findChildElement(info, u"premiumIcon");
    const DOMNode* license = findChildElement(info, u"license");
    const DOMNode* download = findChildElement(info, u"download");
    // One description of any kind is enough, while title, license and download are each required.
    // The icon may be missing.
    if ((!descriptions[0] && !descriptions[1] && !descriptions[2]) || !title || !license || !download)
        Fail("AutoUpdateXML : AutoUpdateInfo attributes missing");
    texts.licenseUrl = readAttributeText(license, u"href", "");
    texts.downloadUrl = readAttributeText(download, u"href", "");
    const std::int32_t size = ReadSize(readAttributeText(download, u"size", "0"));
    // Zero covers a missing size as well as a negative, oversized or non-numeric one, so each of
    // them refuses the feed.
    if (size == 0)
        Fail("AutoUpdateXML : download size == NULL");
    if (icon)
        texts.iconUrl = readAttributeText(icon, u"href", "");
    texts.title = title->getNodeValue();
    for (int i = 0; i < 3; ++i) {
        if (descriptions[i])
            texts.descriptions[i] = descriptions[i]->getNodeValue();
    }

    // Value initialisation leaves the fields not set below null, among them installerPath and
    // chosenDescription.
    ProductUpdateRecord record{};
    record.guid = texts.guid.data();
    record.downloadUrl = texts.downloadUrl.data();
    record.downloadSize = size;
    record.title = texts.title.data();
    AkuWideChar** fields[3] = {&record.descriptionDefault, &record.descriptionFree, &record.descriptionPremium};
    // A missing description must stay null rather than become an empty text, because decideUpdates
    // falls back to the default description only on null.
    for (int i = 0; i < 3; ++i)
        *fields[i] = descriptions[i] ? texts.descriptions[i].data() : nullptr;
    record.locale = texts.locale.data();
    record.premiumIconUrl = icon ? texts.iconUrl.data() : nullptr;
    record.licenseUrl = texts.licenseUrl.data();
    record.state = texts.state.data();
    record.version = texts.version.data();
    // These are the feed's own flags; decideUpdates overwrites both for an offer that it accepts.
    record.free = freeUpdate ? 1 : 0;
    record.premium = freeUpgrade ? 1 : 0;
    record.minFreeUpgradeVersion = texts.minFree.data();
    record.mandatory = mandatory == "absolute" ? mandatoryAbsolute
                       : mandatory == "relative" ? mandatoryRelative
                                                 : mandatoryNone;
    // The copy gives the list its own texts before the local strings go. The update list exists
    // here, since it is dropped only for a feed without a container, which never gets this far.
    appendRecordCopy(record, table.updates());
}

void ReadProducts(const DOMNode* container, ProductTable& table)
{
    // The same GUID may come once per state, but the host should get one version entry for it. A
    // product "A" in states "x" and "y" makes one entry, yet two matrices under "Ax" and "Ay".
    std::set<std::string> seen;
    for (const DOMNode* product = container->getFirstChild(); product; product = product->getNextSibling()) {
        if (product->getNodeType() != DOMNode::ELEMENT_NODE || !IsNamed(product, u"AutoUpdateProduct"))
            continue;
        if (!product->hasAttributes())
            Fail("AutoUpdateXML : curUpdateProduct does not have attributes");
        // Tells a missing attribute from an empty one, as in ReadRequirement.
        const std::u16string missing = u"\x01";
        // A product without a state is as incomplete as one without a GUID.
        if (readAttribute(product, u"zepaProductGUID", missing) == missing ||
            readAttribute(product, u"state", missing) == missing)
            Fail("AutoUpdateXML : guidNode == NULL");
        const std::string guid = readAttributeText(product, u"zepaProductGUID", "");
        const std::string state = readAttributeText(product, u"state", "");
        if (seen.insert(guid).second)
            akvAddGuidToAKQProductVersionList(guid.c_str(), table.versions());
        // Fetching the matrix also creates it, so a product without requirement lists has an empty
        // one. A second element with the same GUID and state adds to the first one's lists.
        RequirementMatrix& matrix = table.lookupProduct(guid + state);
        for (const DOMNode* list = product->getFirstChild(); list; list = list->getNextSibling()) {
            if (list->getNodeType() == DOMNode::ELEMENT_NODE && IsNamed(list, u"AutoUpdateMatrixReqORList"))
                ReadOrList(list, matrix);
        }
        // A product may carry several offers, for example one per locale, and they all share the
        // matrix of its key.
        for (const DOMNode* info = product->getFirstChild(); info; info = info->getNextSibling()) {
            if (info->getNodeType() == DOMNode::ELEMENT_NODE && IsNamed(info, u"AutoUpdateInfo"))
                ReadOffer(info, guid, state, table);
        }
    }
}

} // namespace

DOMNode* findNamedChildElement(const DOMNode* node, std::u16string_view name, std::u16string_view value)
{
    if (!node)
        return nullptr;
    for (DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::ELEMENT_NODE && IsNamed(child, name) &&
            readAttribute(child, u"name", u"default") == value)
            return child;
    }
    return nullptr;
}

DOMNode* findProductContainer(const DOMNode* root, std::u16string_view name)
{
    for (DOMNode* child = root->getFirstChild(); child; child = child->getNextSibling()) {
        // Both the version and the name must match, so a container with another format version is
        // passed over as if it were not there.
        if (child->getNodeType() == DOMNode::ELEMENT_NODE && IsNamed(child, u"AutoUpdateProductContainer") &&
            child->hasAttributes() && readAttribute(child, u"version", u"") == u"1.0" &&
            readAttribute(child, u"name", u"") == name)
            return child;
    }
    return nullptr;
}

std::unique_ptr<ProductTable> readUpdateFeed(std::u16string_view path)
{
    // An empty file and a failed size query get messages of their own, and the upper limit is
    // checked before memory is taken for the contents.
    const std::int32_t size = fileSize(path);
    if (size == 0)
        Fail("AutoUpdateXML : file size is zero");
    if (size == -1)
        Fail("AutoUpdateXML : file size is -1");
    if (size > kMaxUpdateFeedBytes)
        Fail("AutoUpdateXML : file read error");
    const std::unique_ptr<char[]> bytes = readWholeFile(path, size);
    if (!bytes)
        Fail("AutoUpdateXML : file read error");
    return readUpdateFeedBytes(bytes.get(), size);
}

std::unique_ptr<ProductTable> readUpdateFeedBytes(const char* bytes, std::int32_t size)
{
    // Repeated here because this function can also be called directly with bytes that did not come
    // through the file check above.
    if (size <= 0 || size > kMaxUpdateFeedBytes)
        Fail("AutoUpdateXML : file read error");
    // The unique pointer frees the table, with all it has gathered so far, when a later step
    // throws.
    auto table = std::make_unique<ProductTable>();
    {
        // UTF-8 never gives more units than bytes. Bytes that are no UTF-8
        // give a negative count, which the parser refuses (std::length_error).
        std::vector<char16_t> units(static_cast<std::size_t>(size));
        bool hadBom = false;
        const std::int32_t count = Utf8ToUtf16(bytes, size, units.data(), size, hadBom);
        XMLParser parser;
        // The document passes to the table at once. The unit buffer and the parser end with this
        // block, before the tree is walked.
        table->setDocument(std::unique_ptr<DOMDocument>(parser.parse(units.data(), count)));
    }
    // Only the first node of the document is looked at, and it must be the AutoUpdate element.
    const DOMNode* root = table->document()->getFirstChild();
    if (!root || !IsNamed(root, u"AutoUpdate"))
        Fail("AutoUpdateXML : AutoUpdate node not found");
    const DOMNode* container = findProductContainer(root, u"productUpdates");
    // A feed without offers is valid: the table comes back with a null update list and no
    // products, and decideUpdates treats that as nothing to offer.
    if (!container) {
        table->dropUpdates();
        return table;
    }
    ReadProducts(container, *table);
    return table;
}
