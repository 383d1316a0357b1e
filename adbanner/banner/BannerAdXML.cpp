/*
 * Turns a banner feed, from a file or from bytes in memory, into the list of ads that may be shown
 * on this machine. The bytes are checked for size, converted to UTF-16 and parsed, and FeedReader
 * then walks the tree from product to locale to ad to image. Whether something applies comes from
 * the product's display flag, the caller's product list, the host's callback and the expiry date.
 * What does not apply is skipped quietly, whereas a structural fault in the feed throws, and the
 * list built so far is lost with it.
 */
#include "adbanner/banner/BannerAdXML.h"

#include "adbanner/banner/ArtworkManager.h"
#include "adbanner/banner/BannerAdList.h"
#include "adbanner/banner/ProductVersions.h"
#include "adbanner/support/DateUtils.h"
#include "adbanner/support/FileUtils.h"
#include "adbanner/support/StringUtils.h"
#include "adbanner/support/ZepaException.h"
#include "adbanner/xml/DOMDocument.h"
#include "adbanner/xml/FeedElements.h"
#include "adbanner/xml/Utf8ToUtf16.h"
#include "adbanner/xml/XMLParser.h"

#include <ctime>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

// The expiry of an image whose feed gives none.
constexpr const char* kDefaultExpiration = "12/31/2020";
// The host's locale is held in 8 bytes with its terminating zero.
constexpr std::size_t kMaxLocaleLength = 7;

// Throws a pointer, so a handler has to catch ZepaException*; a catch by reference does not match.
[[noreturn]] void Fail(const char* text)
{
    throw new ZepaException(text);
}

// A fresh akv10 list with one entry for the GUID, filled in by the host.
ProductVersions AskHost(const std::string& guid, InstallationInfoCallback installationInfo, void* context)
{
    // A list of its own for each question keeps the host's answers apart from the caller's product
    // list. Without a callback the entry stays as akv10 made it.
    ProductVersions list(akvAllocateAKQProductVersionList());
    if (!list)
        throw std::bad_alloc();
    akvAddGuidToAKQProductVersionList(guid.c_str(), list.get());
    if (installationInfo)
        installationInfo(list.get(), context);
    return list;
}

bool SameText(const char* text, const std::string& other)
{
    return text && other == text;
}

// One pass over a feed. The product list, callback and context are borrowed and have to outlive
// it, and the time is taken once, so that every image is measured against the same moment.
class FeedReader {
public:
    FeedReader(const AKQProductVersionList* products, InstallationInfoCallback installationInfo, void* context)
        : m_products(products), m_installationInfo(installationInfo), m_context(context), m_now(std::time(nullptr))
    {
    }

    std::unique_ptr<BannerAdList> Read(const DOMDocument& document)
    {
        const DOMNode* root = document.getFirstChild();
        if (!root || !IsNamed(root->getNodeName(), u"BannerAd"))
            Fail("BannerAdXML : BannerAd node not found");
        const DOMNode* container = findChildElement(root, u"BannerAdProductContainer");
        // The first container with version 1.0 and the name bannerAds is read; others, before or
        // after it, are passed over.
        for (; container; container = findNextElement(container, u"BannerAdProductContainer")) {
            if (container->hasAttributes() && readAttribute(container, u"version", u"") == u"1.0" &&
                readAttribute(container, u"name", u"") == u"bannerAds")
                break;
        }
        if (!container)
            Fail("BannerAdXML : fine contains no banner ads");
        auto list = std::make_unique<BannerAdList>();
        for (const DOMNode* product = findChildElement(container, u"BannerAdProduct"); product;
             product = findNextElement(product, u"BannerAdProduct"))
            ReadProduct(*product, *list);
        return list;
    }

private:
    static bool IsNamed(const char16_t* name, std::u16string_view wanted) { return name && wanted == name; }

    void ReadProduct(const DOMNode& product, BannerAdList& list)
    {
        if (!product.hasAttributes())
            Fail("BannerAdXML : curAdProduct does not have attributes");
        if (!product.getAttributes()->getNamedItem(u"guid"))
            Fail("BannerAdXML : guidNode == NULL");
        // Without a state no installed product can match it: skipped.
        if (!product.getAttributes()->getNamedItem(u"state"))
            return;
        const std::string guid = readAttributeText(&product, u"guid", "");
        const std::string state = readAttributeText(&product, u"state", "");
        // Nothing means the product is skipped; an empty string means it matched but the host
        // named no locale, which is an error.
        const std::optional<std::string> locale = ProductTest(guid, state);
        if (!locale)
            return;
        if (locale->empty())
            Fail("BannerAdXml : installed product did not specify the locale");
        const DOMNode* chosen = findChildElement(&product, u"Locale");
        // The search ends at the first match, so a Locale without attributes throws when it stands
        // before the match and goes unnoticed after it.
        for (; chosen; chosen = findNextElement(chosen, u"Locale")) {
            if (!chosen->hasAttributes())
                Fail("BannerAdXML : locale does not have attributes");
            if (readAttributeText(chosen, u"language", "") == *locale)
                break;
        }
        if (!chosen)
            return;
        for (const DOMNode* ad = findChildElement(chosen, u"Ad"); ad; ad = findNextElement(ad, u"Ad"))
            ReadAd(*ad, guid, list);
    }

    void ReadAd(const DOMNode& ad, const std::string& productGuid, BannerAdList& list)
    {
        bool shown = true;
        const DOMNode* displayState = findChildElement(&ad, u"DisplayState");
        if (displayState) {
            // All conditions must hold. The loop stops at the first that fails, so the host is not
            // asked about the rest. An ad without a DisplayState is shown.
            for (const DOMNode* condition = findChildElement(displayState, u"ZepaProduct"); condition && shown;
                 condition = findNextElement(condition, u"ZepaProduct")) {
                if (!condition->hasAttributes())
                    Fail("BannerAdXml : zepaProduct does not have attributes");
                shown = DisplayStateTest(readAttributeText(condition, u"guid", ""),
                                         readAttributeText(condition, u"state", ""),
                                         readAttributeText(condition, u"installed", ""));
            }
            // Checked even when the ad is already ruled out, so a second DisplayState rejects the
            // feed whatever the host answered.
            if (findNextElement(displayState, u"DisplayState"))
                Fail("BannerAdXML : there can only be one DisplayState per ad");
        }
        if (!shown)
            return;
        for (const DOMNode* image = findChildElement(&ad, u"Image"); image; image = findNextElement(image, u"Image"))
            ReadImage(*image, productGuid, list);
    }

    void ReadImage(const DOMNode& image, const std::string& productGuid, BannerAdList& list)
    {
        const std::string url = readAttributeText(&image, u"url", "");
        const std::string imageId = readAttributeText(&image, u"imageId", "");
        std::string expiration = readAttributeText(&image, u"expiration", "");
        if (expiration.empty())
            expiration = kDefaultExpiration;
        if (parseDate(expiration) < m_now)
            return;
        auto record = std::make_unique<BannerAdRecord>();
        record->setImageUrl(url);
        record->setImageId(toInt(imageId));
        record->setProductGuid(productGuid);
        for (const DOMNode* spot = findChildElement(&image, u"HotSpot"); spot; spot = findNextElement(spot, u"HotSpot")) {
            auto hotSpot = std::make_unique<BannerHotSpot>();
            hotSpot->setUrl(readAttributeText(spot, u"url", ""));
            hotSpot->setXOffset(toInt(readAttributeText(spot, u"xOffset", "")));
            hotSpot->setYOffset(toInt(readAttributeText(spot, u"yOffset", "")));
            hotSpot->setWidth(toInt(readAttributeText(spot, u"width", "")));
            hotSpot->setHeight(toInt(readAttributeText(spot, u"height", "")));
            record->addHotSpot(std::move(hotSpot));
        }
        list.append(std::move(record));
    }

    // The product's locale when banners of it may be shown here, else nothing.
    std::optional<std::string> ProductTest(const std::string& guid, const std::string& state)
    {
        // The flag comes first, so that the host is not asked about a product switched off. A
        // session that was never loaded will do, because the flag's key needs nothing but the GUID
        // and the fixed prefix.
        if (ArtworkManager().getDisplayBannerAds(guid) == 0)
            return std::nullopt;
        const ProductVersions versions = AskHost(guid, m_installationInfo, m_context);
        // The caller's list is consulted after the callback, so a product missing from it has
        // still been asked about once.
        if (!listsProduct(m_products, guid))
            return std::nullopt;
        const AKQProductVersion* entry = versions->entry;
        if (!entry || entry->installed != 1 || !SameText(entry->guid, guid) || !SameText(entry->state, state))
            return std::nullopt;
        // For example "zh_Hans_CN" is cut to "zh_Hans", and the feed's language must equal the cut
        // form.
        return entry->locale ? std::string(entry->locale).substr(0, kMaxLocaleLength) : std::string();
    }

    // Whether the condition on another product holds: installed "true" (or
    // anything but "false") asks for that product installed in that state,
    // "false" for it not installed in that state.
    bool DisplayStateTest(const std::string& guid, const std::string& state, const std::string& installed)
    {
        const bool wanted = installed != "false";
        const ProductVersions versions = AskHost(guid, m_installationInfo, m_context);
        const AKQProductVersion* entry = versions->entry;
        // An entry for another GUID answers nothing, so even a condition asking for "false" fails.
        if (!entry || !SameText(entry->guid, guid))
            return false;
        // With no state to compare, absence alone can satisfy the condition.
        if (!entry->state)
            return !wanted && entry->installed == 0;
        if (state == entry->state)
            return entry->installed == (wanted ? 1 : 0);
        // The states differ: with the condition at state 5 and the host reporting 6, "false" holds
        // and "true" does not.
        return !wanted;
    }

    const AKQProductVersionList* m_products;
    InstallationInfoCallback m_installationInfo;
    void* m_context;
    std::int64_t m_now;
};

} // namespace

std::unique_ptr<BannerAdList> BannerAdXML::read(std::u16string_view path, const AKQProductVersionList* products,
                                                InstallationInfoCallback installationInfo, void* context)
{
    const std::int32_t size = fileSize(path);
    if (size == 0)
        Fail("BannerAdXML : file size is zero");
    if (size == -1)
        Fail("BannerAdXML : file size is -1");
    if (size > kMaxFeedBytes)
        Fail("BannerAdXML : file read error");
    const std::unique_ptr<char[]> bytes = readWholeFile(path, size);
    if (!bytes)
        Fail("BannerAdXML : file read error");
    return readFeed(bytes.get(), size, products, installationInfo, context);
}

std::unique_ptr<BannerAdList> BannerAdXML::readFeed(const char* bytes, std::int32_t size,
                                                    const AKQProductVersionList* products,
                                                    InstallationInfoCallback installationInfo, void* context)
{
    // Callers may come here with bytes of their own, and a negative size would turn into a huge
    // vector length below.
    if (size < 0 || size > kMaxFeedBytes)
        Fail("BannerAdXML : file read error");
    // Declared outside the block: the tree outlives the parser and the UTF-16 text, which are
    // released before the host is asked anything.
    std::unique_ptr<DOMDocument> document;
    {
        // UTF-8 never gives more units than bytes. A feed that is no UTF-8
        // gives a negative count, which the parser refuses (std::length_error).
        std::vector<char16_t> units(static_cast<std::size_t>(size));
        bool hadBom = false;
        const std::int32_t count = Utf8ToUtf16(bytes, size, units.data(), size, hadBom);
        XMLParser parser;
        // The count is passed, not the buffer's length: the two bytes of "é" give one unit,
        // leaving the end of the buffer unused.
        document.reset(parser.parse(units.data(), count));
    }
    return FeedReader(products, installationInfo, context).Read(*document);
}
