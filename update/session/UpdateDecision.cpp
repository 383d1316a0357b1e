/*
 * Decides which offers of a feed reading fit the products the host reported. Each offer passes the
 * language, the installed version and then the requirement matrix of its GUID and state; the
 * survivors are copied into a new list. With preference 1 that list then loses its redundant
 * English copies, and a filter finally decides whether the list is handed out at all. The offer
 * kind and description are written into the table's own records, so a call changes the table, but
 * each call decides them afresh.
 */
#include "update/session/UpdateDecision.h"

#include "update/session/ProductTable.h"
#include "update/session/UpdateList.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// The number of one part: its leading digits, 0 without any; a part past
// 64 bits is as large as one gets.
std::uint64_t PartValue(std::string_view part)
{
    std::uint64_t value = 0;
    for (const char c : part) {
        if (c < '0' || c > '9')
            break;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow before multiplying: after 1844674407370955161 a digit 5 still fits
        // and gives UINT64_MAX, while a 6 ends here.
        if (value > (UINT64_MAX - digit) / 10)
            return UINT64_MAX;
        value = value * 10 + digit;
    }
    return value;
}

std::string_view NextPart(std::string_view& text)
{
    // Cuts the first part off the text: "1.10" yields "1" and leaves "10", which yields "10" and
    // leaves an empty text. An empty text yields an empty part, which counts as 0.
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    return part;
}

bool Same(const char* a, const char* b)
{
    // A null text equals nothing, not even another null.
    return a && b && std::strcmp(a, b) == 0;
}

const char* OrEmpty(const char* text, const char* fallback = "")
{
    return text ? text : fallback;
}

bool Holds(const std::vector<UpdateRequirement>& all, AKQProductVersionList* versions)
{
    // Every requirement must hold, so an empty AND list holds, whereas an empty OR list below does
    // not.
    for (const UpdateRequirement& requirement : all) {
        const AKQProductVersion* entry = akvGetAKQProductVersion(requirement.guid.c_str(), versions);
        // A product missing from the version list fails the requirement even when it asks for "not
        // installed".
        if (!entry)
            return false;
        const bool met = entry->installed != 0 && requirement.state == OrEmpty(entry->state) &&
                         compareVersions(requirement.minVersion, OrEmpty(entry->version, "0.0")) <= 0;
        // With installed false the test is reversed: for minVersion 2.0 an installed 1.9 is not
        // met and so passes, while 2.1 is met and fails.
        if (met != requirement.installed)
            return false;
    }
    return true;
}

bool Holds(const RequirementOrList& any, AKQProductVersionList* versions)
{
    for (const auto& all : any) {
        if (Holds(all, versions))
            return true;
    }
    return false;
}

struct ListDeleter {
    void operator()(ProductUpdateList* list) const { freeUpdateList(list); }
};
using OwnedList = std::unique_ptr<ProductUpdateList, ListDeleter>;

bool Twins(const ProductUpdateRecord& a, const ProductUpdateRecord& b)
{
    return Same(a.guid, b.guid) && Same(a.state, b.state) && Same(a.version, b.version);
}

// An English offer goes when the same update is offered in another
// language, or when a later English copy of it remains.
void DropEnglishTwins(ProductUpdateList*& head)
{
    // The link points at the pointer that leads to the current node, so the head is removed in the
    // same way as a later node.
    ProductUpdateList** link = &head;
    while ((*link)->record) {
        ProductUpdateList* node = *link;
        bool twin = false;
        if (Same(node->record->locale, "en")) {
            for (const ProductUpdateList* other = head; other->record && !twin; other = other->next) {
                if (other == node || !Twins(*other->record, *node->record))
                    continue;
                const bool laterEnglish = Same(other->record->locale, "en");
                // Of several English copies only the last may stay. Looking just behind the node
                // keeps two copies from removing each other.
                bool later = false;
                for (const ProductUpdateList* walk = node->next; walk->record; walk = walk->next)
                    later = later || walk == other;
                twin = !laterEnglish || later;
            }
        }
        if (!twin) {
            link = &node->next;
            continue;
        }
        *link = node->next;
        // Cut off from its successors first, so that only this node is freed and not the rest of
        // the list.
        node->next = nullptr;
        freeUpdateList(node);
    }
}

bool FreeOfferFor(const AKQProductVersion& entry, const char* locale, const ProductUpdateList* list)
{
    const ProductUpdateRecord* record = findUpdateRecord(entry.guid, entry.state, locale, list);
    return record && record->free == 1;
}

} // namespace

int compareVersions(std::string_view a, std::string_view b)
{
    // Runs until both texts are used up, so 1.2 against 1.2.0 compares a third pair, 0 with 0, and
    // ends equal.
    while (!a.empty() || !b.empty()) {
        const std::uint64_t left = PartValue(NextPart(a));
        const std::uint64_t right = PartValue(NextPart(b));
        if (left != right)
            return left < right ? -1 : 1;
    }
    return 0;
}

ProductUpdateList* decideUpdates(ProductTable& table, const AKQProductVersionList* filter, const char* language,
                                 int languagePreference)
{
    const char* wanted = OrEmpty(language);
    OwnedList result(newUpdateList());
    AKQProductVersionList* versions = table.versions();
    for (ProductUpdateList* node = table.updates(); node && node->record; node = node->next) {
        ProductUpdateRecord& offer = *node->record;
        const AKQProductVersion* installed = akvGetAKQProductVersion(offer.guid, versions);
        if (!installed)
            continue; // the host took the product off the list: nothing is known of it
        const bool languageFits =
            Same(offer.locale, wanted) || (languagePreference == 1 && Same(offer.locale, "en"));
        if (!languageFits)
            continue;
        // Stays false unless the product is installed in the offer's own state, so otherwise only
        // the premium requirements can admit the offer.
        bool eligibleForFree = false;
        if (installed->installed == 1 && Same(offer.state, OrEmpty(installed->state))) {
            if (!installed->version)
                continue;
            // An older offer is an update too: a deliberate rollback.
            if (compareVersions(offer.version, installed->version) == 0)
                continue;
            // With minFreeUpgradeVersion 2.0 an installed 1.9 is not eligible, while 2.0 and 2.0.0
            // are.
            eligibleForFree = compareVersions(offer.minFreeUpgradeVersion, installed->version) <= 0;
        }
        // The key must be built as the feed reader builds it. An unknown key gives an empty
        // matrix, whose lists never hold, so the offer is skipped.
        const RequirementMatrix& matrix = table.lookupProduct(std::string(offer.guid) + offer.state);
        const bool freeHolds = Holds(matrix.free, versions);
        const bool premiumHolds = Holds(matrix.premium, versions);
        if (freeHolds && eligibleForFree) {
            offer.free = 1;
            offer.premium = 0;
        } else if (premiumHolds) {
            offer.free = 0;
            offer.premium = 1;
        } else {
            continue;
        }
        offer.chosenDescription = offer.free == 1 || eligibleForFree ? offer.descriptionFree : offer.descriptionPremium;
        // Only a null description falls back to the default one; an empty text stays chosen.
        if (!offer.chosenDescription)
            offer.chosenDescription = offer.descriptionDefault;
        // A relatively mandatory offer is meant only for a product that is already installed.
        if (offer.mandatory == mandatoryRelative && installed->installed != 1)
            continue;
        appendRecordCopy(offer, result.get());
    }
    if (languagePreference == 1) {
        // The head itself may be removed, so the owner gives the list up for the call and takes
        // the new head back.
        ProductUpdateList* head = result.release();
        DropEnglishTwins(head);
        result.reset(head);
    }
    if (!filter)
        return result.release();
    // One match releases the whole list, not just the matching offers.
    for (const AKQProductVersionList* node = filter; node && node->entry; node = node->next) {
        const AKQProductVersion& entry = *node->entry;
        if (!entry.guid)
            continue;
        if (FreeOfferFor(entry, wanted, result.get()) ||
            (languagePreference == 1 && FreeOfferFor(entry, "en", result.get())))
            return result.release();
    }
    // The result list is freed by its owner on this way out.
    return nullptr;
}
