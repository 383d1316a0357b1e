#pragma once

#include <QRect>

#include <cstdint>

class QWidget;

// Kinds of a layout table entry (flags): bits 0-3 how it is sized, bits 4-7
// whether it opens a group of rows or columns or ends one.
inline constexpr std::uint16_t LAYOUT_FIXED = 0x01;
inline constexpr std::uint16_t LAYOUT_PERCENT = 0x02;
inline constexpr std::uint16_t LAYOUT_REST = 0x03;
inline constexpr std::uint16_t LAYOUT_FIT = 0x04;
inline constexpr std::uint16_t LAYOUT_ROWS = 0x10;
inline constexpr std::uint16_t LAYOUT_COLUMNS = 0x20;
inline constexpr std::uint16_t LAYOUT_END_GROUP = 0xF0;
inline constexpr std::uint16_t LAYOUT_END_TABLE = 0x00;

// An unlimited size in size information.
inline constexpr int LAYOUT_UNLIMITED = 32767;

// Codes of the layout notification record.
inline constexpr std::uint32_t WINMGR_SIZE_QUERY = 1;
inline constexpr std::uint32_t WINMGR_SPLITTER_MOVED = 2;
inline constexpr std::uint32_t WINMGR_COLLAPSE_CHANGED = 3;

// A rectangle with exclusive right and bottom edges, as the tables keep them.
struct LayoutRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    QRect ToQRect() const { return QRect(left, top, Width(), Height()); }
    static LayoutRect FromQRect(const QRect& rect)
    {
        return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    }
    bool operator==(const LayoutRect&) const = default;
};

// One entry of a layout table. A table is a group entry, its children (each
// child group followed by its own children and an end-of-group entry), the
// first group's end-of-group entry and an end-of-table entry.
struct LayoutEntry {
    LayoutEntry(std::uint16_t entryFlags, std::int32_t controlId, std::int32_t parameter)
        : flags(entryFlags), id(controlId), param(parameter)
    {
    }

    LayoutEntry* next = nullptr;  // linked when the manager is made
    LayoutEntry* prev = nullptr;
    LayoutRect rect;
    std::uint16_t flags;
    // 0 for groups, -1 for spacers and end entries.
    std::int32_t id;
    // Fixed: pixels (-n: n that may shrink to 0); percent: of the group;
    // fit: 0 or the default size (width low 16 bits, height high 16 bits);
    // group: margins (horizontal low half, vertical high half, signed).
    std::int32_t param;

    std::uint16_t SizeKind() const { return flags & 0x0F; }
    std::uint16_t GroupKind() const { return flags & 0xF0; }
    bool IsGroup() const { return GroupKind() != 0 && GroupKind() != LAYOUT_END_GROUP; }
    bool IsEnd() const { return flags == LAYOUT_END_TABLE || GroupKind() == LAYOUT_END_GROUP; }
};

// Group margins as one parameter.
constexpr std::int32_t LayoutMargins(int horizontal, int vertical)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(vertical)) << 16) |
                                     static_cast<std::uint16_t>(horizontal));
}

struct LayoutSizeInfo {
    std::int32_t currentWidth = 0;
    std::int32_t currentHeight = 0;
    std::int32_t desiredWidth = 0;
    std::int32_t desiredHeight = 0;
    std::int32_t minWidth = 0;
    std::int32_t minHeight = 0;
    std::int32_t maxWidth = LAYOUT_UNLIMITED;
    std::int32_t maxHeight = LAYOUT_UNLIMITED;
};

// What a layout message carries; the sender zeroes it first.
struct LayoutNotify {
    std::uintptr_t sender = 0;  // always 0
    std::int32_t id = 0;
    std::uint32_t code = 0;
    LayoutSizeInfo sizeInfo;     // size query
    std::int32_t dx = 0;         // splitter moved
    std::int32_t dy = 0;
};

// The minimum and maximum tracking sizes of a window.
struct MinMaxInfo {
    QSize minTrackSize;
    QSize maxTrackSize;
};

// Lays the child windows of a window out from a table of nested rows and
// columns. The table belongs to the window; the manager links it and keeps
// the last layout in it.
class CWinMgr {
public:
    explicit CWinMgr(LayoutEntry* table);
    virtual ~CWinMgr() = default;
    CWinMgr(const CWinMgr&) = delete;
    CWinMgr& operator=(const CWinMgr&) = delete;

    // The first entry gets the window's client area, then its group is laid out.
    void ComputeLayout(QWidget& window);
    virtual void MoveChildWindows(QWidget& window);
    virtual void InitRectsFromWindows(QWidget& window);
    // The fit entries keep their windows' present sizes as defaults.
    void TakeFitSizesFromWindows(QWidget& window);
    void GetSizeLimits(QWidget& window, LayoutSizeInfo& limits);
    void OnGetMinMaxInfo(QWidget& window, MinMaxInfo& info);
    LayoutEntry* FindEntry(int id) const;
    // Moves the border between the splitter's neighbours; no limits here.
    void MoveSplitter(LayoutEntry& splitter, int dx, int dy, QWidget* window);
    // Asks the window, then the child with that id; false leaves info alone.
    [[nodiscard]] bool SendSizeQuery(LayoutSizeInfo& info, QWidget& window, int id);

    virtual void GetSizeInfo(LayoutSizeInfo& info, const LayoutEntry& entry, QWidget* window);
    virtual void LayoutGroup(LayoutEntry& group, QWidget* window);
    virtual void GrowEntry(LayoutEntry& entry, bool vertical, int& remaining, QWidget* window);
    virtual void PositionChildren(LayoutEntry& group, const LayoutRect& inner, bool vertical);

    LayoutEntry* Table() const { return m_table; }
    // The group that holds an entry; null for the first entry.
    static LayoutEntry* GroupOf(const LayoutEntry& entry);

private:
    LayoutEntry* m_table;
};
