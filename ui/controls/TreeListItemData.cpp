/*
 * Reads and writes the cells of a tree-list row with checked column numbers, orders two rows for
 * sorting, and does the arithmetic for sideways scrolling and the header's width. The comparison
 * takes its texts through GetCellText, so a row without the sort column takes part as an empty
 * text. The scroll and width functions use nothing but their arguments.
 */
#include "ui/controls/TreeListItemData.h"

#include <algorithm>
#include <climits>
#include <strings.h>

namespace {

constexpr int kLineStep = 6;

struct DigitRun {
    std::string prefix;
    std::string digits;
};

// Only the first run counts and the text after it is dropped: "Disc 12b" gives "Disc " and "12".
// Without a digit the prefix is the whole text and the run is empty.
DigitRun SplitAtDigits(const std::string& text)
{
    const auto first = std::find_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const auto end = std::find_if(first, text.end(), [](char c) { return c < '0' || c > '9'; });
    return {std::string(text.begin(), first), std::string(first, end)};
}

// The run's number, saturating instead of overflowing on long runs.
int RunValue(const std::string& digits)
{
    long long value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
        // Tested after each digit, so value stays below about ten times INT_MAX and fits a long
        // long however long the run is.
        if (value > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(value);
}

} // namespace

std::string TreeListItemData::GetCellText(int column) const
{
    // The sign is tested before the cast, which would turn a negative column into a huge index.
    return column >= 0 && static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)].text
                                                                          : std::string();
}

std::int64_t TreeListItemData::GetCellValue(int column) const
{
    return column >= 0 && static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)].value
                                                                          : 0;
}

bool TreeListItemData::SetCellValue(std::int64_t value, int column)
{
    if (column < 0 || static_cast<std::size_t>(column) >= cells.size())
        return false;
    cells[static_cast<std::size_t>(column)].value = value;
    return true;
}

int TreeListCompareItems(const TreeListItemData* a, const TreeListItemData* b, const TreeListSortParams& params)
{
    // Returns before the direction is applied, so parents stay on top in a descending sort too.
    if (params.foldersFirst && (a->hasChildren != 0) != (b->hasChildren != 0))
        return a->hasChildren != 0 ? -1 : 1;
    const std::string s1 = a->GetCellText(params.column);
    const std::string s2 = b->GetCellText(params.column);
    const DigitRun r1 = SplitAtDigits(s1);
    const DigitRun r2 = SplitAtDigits(s2);
    int result = 0;
    bool decided = false;
    // One run is enough: the side without digits counts as 0. "Item 9" comes before "Item 10"
    // here, where comparing characters would put '1' before '9'.
    if ((!r1.digits.empty() || !r2.digits.empty()) && r1.prefix == r2.prefix) {
        const int n1 = RunValue(r1.digits);
        const int n2 = RunValue(r2.digits);
        if (n1 != n2) {
            result = n1 < n2 ? -1 : 1;
            decided = true;
        }
    }
    // Equal numbers also end here: "Item 07" and "Item 7" are both 7, and '0' against '7' puts
    // "Item 07" first.
    if (!decided)
        result = strcasecmp(s1.c_str(), s2.c_str());
    return params.ascending ? result : -result;
}

int TreeListScrollPosition(TreeListScroll code, int position, int limit, int page, int track)
{
    const auto capped = [limit](int p) { return p >= limit - 1 ? limit - 1 : p; };
    switch (code) {
    case TreeListScroll::LineLeft: return std::max(0, position - kLineStep);
    case TreeListScroll::LineRight: return capped(position + kLineStep);
    case TreeListScroll::PageLeft: return std::max(0, position - page);
    case TreeListScroll::PageRight: return capped(position + page);
    // Rounds up to the step above, even from an exact multiple: track 13 gives (2 + 1) * 6 = 18,
    // and so does 12. Only 0 is kept, so the thumb can reach the left end.
    case TreeListScroll::Thumb: return track == 0 ? 0 : capped((track / kLineStep + 1) * kLineStep);
    case TreeListScroll::Left: return 0;
    case TreeListScroll::Right: return limit - 1;
    case TreeListScroll::Other: break;
    }
    return position;
}

int TreeListHeaderWidth(int clientWidth, int totalWidth)
{
    // A control of no width has nothing to divide by: the columns decide.
    if (clientWidth <= 0)
        return totalWidth;
    // With C = 300, T = 650 gives 300 * (2 + 1) = 900, and an exact T = 600 also gives 900.
    return clientWidth * (totalWidth / clientWidth + 1);
}
