/*
 * Orders thumbnail objects by rank first, then by a key, then by name without regard to case.
 * FieldsOf reduces an object to what the comparison needs, and Compare applies the steps with a
 * three-way key function and turns the outcome into 1 or 0. CompareByScore repeats those steps
 * itself, because relevance comes from the search hit and not from the file record. GetSortCompare
 * maps the setting's values to the record-based orders.
 */
#include "imaging/thumbnails/ThumbSortCompare.h"

#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/SearchResultObject.h"

#include <cmath>
#include <optional>
#include <strings.h>
#include <string>

namespace {

// The numeric order is the sort order: a smaller rank goes first.
enum class Rank { Parent = 0, SubAlbum = 1, Ordinary = 2 };

// The fields the orders read, copied once per comparison.
struct SortFields {
    Rank rank = Rank::Ordinary;
    std::string name;
    // Borrowed from the object, so it is good only while the object keeps its record.
    const CT_FileInfo* record = nullptr;
};

SortFields FieldsOf(CLiveObject* object)
{
    // A null object, one of another type and one without a record all leave with these defaults:
    // ordinary rank, empty name, null record.
    SortFields fields;
    const auto* const thumb = dynamic_cast<const CLiveThumbObject*>(object);
    fields.record = thumb ? thumb->GetFileRecord() : nullptr;
    if (!fields.record)
        return fields;
    const std::string type = fields.record->ContentTypeFlag.GetValue();
    if (type == "ALUP")
        fields.rank = Rank::Parent;
    else if (type == "ALDN")
        fields.rank = Rank::SubAlbum;
    fields.name = fields.record->Name.GetValue();
    return fields;
}

// Negative, 0 or positive by the key alone.
using KeyCompare = int (*)(const CT_FileInfo& a, const CT_FileInfo& b);

// Compares character codes, so case matters here, unlike in the name tie-break: "Zebra" comes
// before "apple".
int ThreeWay(const std::string& a, const std::string& b)
{
    return a.compare(b);
}

int Compare(CLiveObject* a, CLiveObject* b, KeyCompare key)
{
    const SortFields fa = FieldsOf(a);
    const SortFields fb = FieldsOf(b);
    if (fa.rank != fb.rank)
        return fa.rank < fb.rank ? 1 : 0;
    // Parents among themselves and ordinary items go by the key first;
    // sub-albums go by name alone.
    if (fa.rank != Rank::SubAlbum && key) {
        // Stays 0 when neither side has a record; both names are then empty too, and the pair
        // ties.
        int order = 0;
        if (fa.record && fb.record)
            order = key(*fa.record, *fb.record);
        else if (fa.record != fb.record)
            order = fa.record ? -1 : 1; // a record before none
        if (order != 0)
            return order < 0 ? 1 : 0;
    }
    // Equal names give 0 in both directions, as strict ordering needs: "IMG_2" and "img_2" tie.
    return strcasecmp(fa.name.c_str(), fb.name.c_str()) < 0 ? 1 : 0;
}

int ByDate(const CT_FileInfo& a, const CT_FileInfo& b)
{
    return ThreeWay(a.Date.GetValue(), b.Date.GetValue());
}

int ByContentType(const CT_FileInfo& a, const CT_FileInfo& b)
{
    return ThreeWay(a.ContentTypeFlag.GetValue(), b.ContentTypeFlag.GetValue());
}

int BySize(const CT_FileInfo& a, const CT_FileInfo& b)
{
    const std::int64_t sa = a.Size.GetValue();
    const std::int64_t sb = b.Size.GetValue();
    // The sign is reversed to put larger files first: 5000 against 300 gives -1. Comparing instead
    // of subtracting avoids squeezing a 64-bit difference into an int.
    return sa == sb ? 0 : (sa > sb ? -1 : 1);
}

int ByDescription(const CT_FileInfo& a, const CT_FileInfo& b)
{
    return ThreeWay(a.Description.GetValue(), b.Description.GetValue());
}

// A relevance, or none for a hit without one (or a number that is none).
std::optional<double> ScoreOf(CLiveObject* object)
{
    const auto* const hit = dynamic_cast<const CSearchResultObject*>(object);
    const SearchMatchInfo* const info = hit ? hit->GetResultInfo() : nullptr;
    // NaN compares false with every number, so letting it through would make it seem equal to all
    // of them and break the ordering.
    if (!info || std::isnan(info->relevance))
        return std::nullopt;
    return info->relevance;
}

} // namespace

int CompareByName(CLiveObject* a, CLiveObject* b, std::uintptr_t)
{
    return Compare(a, b, nullptr);
}

int CompareByDate(CLiveObject* a, CLiveObject* b, std::uintptr_t)
{
    return Compare(a, b, ByDate);
}

int CompareByContentType(CLiveObject* a, CLiveObject* b, std::uintptr_t)
{
    return Compare(a, b, ByContentType);
}

int CompareBySize(CLiveObject* a, CLiveObject* b, std::uintptr_t)
{
    return Compare(a, b, BySize);
}

int CompareByDescription(CLiveObject* a, CLiveObject* b, std::uintptr_t)
{
    return Compare(a, b, ByDescription);
}

int CompareByScore(CLiveObject* a, CLiveObject* b, std::uintptr_t)
{
    const SortFields fa = FieldsOf(a);
    const SortFields fb = FieldsOf(b);
    if (fa.rank != fb.rank)
        return fa.rank < fb.rank ? 1 : 0;
    if (fa.rank != Rank::SubAlbum) {
        const std::optional<double> sa = ScoreOf(a);
        const std::optional<double> sb = ScoreOf(b);
        // With 0.2 against 0.7 the first goes ahead. Equal scores, or none on both sides, fall
        // through to the name.
        if (sa && sb && *sa != *sb)
            return *sa < *sb ? 1 : 0;
        if (sa.has_value() != sb.has_value())
            return sa ? 1 : 0;
    }
    return strcasecmp(fa.name.c_str(), fb.name.c_str()) < 0 ? 1 : 0;
}

CollectionSortCallback GetSortCompare(int sortBy)
{
    switch (sortBy) {
    case kSortByName: return CompareByName;
    case kSortByDate: return CompareByDate;
    case kSortBySize: return CompareBySize;
    case kSortByContentType: return CompareByContentType;
    case kSortByDescription: return CompareByDescription;
    default: return nullptr;
    }
}
