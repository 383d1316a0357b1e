#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One column of one tree-list row. A text beginning with ":://" or "//::" is
// a link (new or visited) shown without the marker.
struct TreeListCell {
    std::string text;
    std::int64_t value = 0;
};

// One tree-list row's cells and flags.
class TreeListItemData {
public:
    virtual ~TreeListItemData() = default;

    std::string GetCellText(int column) const;
    std::int64_t GetCellValue(int column) const;
    [[nodiscard]] bool SetCellValue(std::int64_t value, int column);

    std::vector<TreeListCell> cells;
    int hasChildren = 0;
    // Draws an unselected row of an enabled control in the alternative colour.
    int altColor = 0;
};

struct TreeListSortParams {
    int column = 0;
    bool ascending = true;
    bool foldersFirst = true;
};

// Negative when row 1 sorts first: rows with children before rows without,
// then texts with equal prefixes by their first digit runs as numbers (runs
// too long for an int count as the largest), else texts without regard to
// case; a descending sort reverses all but the first rule.
int TreeListCompareItems(const TreeListItemData* a, const TreeListItemData* b, const TreeListSortParams& params);
using TreeListCompareFunc = int (*)(const TreeListItemData*, const TreeListItemData*, const TreeListSortParams&);

// The next scroll position of the columns for a scroll request, in 6-pixel
// steps: code as the scroll bar sends it (line, page, thumb, ends).
enum class TreeListScroll { LineLeft, LineRight, PageLeft, PageRight, Thumb, Left, Right, Other };
int TreeListScrollPosition(TreeListScroll code, int position, int limit, int page, int track);
// The header's width for columns of total width T shown in width C: the
// next multiple of C above T, at least C; the columns' total when C is 0.
int TreeListHeaderWidth(int clientWidth, int totalWidth);
