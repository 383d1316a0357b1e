/*
 * Turns a flat table of nested rows and columns into rectangles and moves child windows to them.
 * The constructor links siblings, which the layout steps rely on; ComputeLayout then gives the
 * first group the window's client area and works down group by group. The rectangles stored in the
 * entries are the shared state: percent sizes are taken from the group's, splitter moves edit
 * them, and MoveChildWindows applies them to the controls.
 */
#include "ui/controls/WinMgr.h"

#include "ui/controls/DlgItem.h"
#include "ui/controls/WinMgrClient.h"

#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

// Links one level from its first entry; answers the entry after the level's
// end entry.
LayoutEntry* LinkLevel(LayoutEntry* first)
{
    LayoutEntry* previous = nullptr;
    LayoutEntry* entry = first;
    while (!entry->IsEnd()) {
        entry->prev = previous;
        entry->next = nullptr;
        if (previous != nullptr)
            previous->next = entry;
        previous = entry;
        // The recursive call returns the entry after the nested group's end, so next skips a
        // group's children. For A, a group holding B and C, then D, the links run A, group, D,
        // with B and C linked to each other.
        entry = entry->IsGroup() ? LinkLevel(entry + 1) : entry + 1;
    }
    return entry + 1;
}

int HorizontalMargin(const LayoutEntry& group)
{
    // The cast to 16 signed bits restores a negative margin: a low half of 0xFFFB reads as -5.
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(group.param) & 0xFFFF);
}

int VerticalMargin(const LayoutEntry& group)
{
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(group.param) >> 16);
}

LayoutEntry* FirstChild(LayoutEntry& group)
{
    LayoutEntry* first = &group + 1;
    return first->IsEnd() ? nullptr : first;
}

int Extent(const LayoutRect& rect, bool vertical)
{
    return vertical ? rect.Height() : rect.Width();
}

void SetExtent(LayoutRect& rect, bool vertical, int extent)
{
    if (vertical)
        rect.bottom = rect.top + extent;
    else
        rect.right = rect.left + extent;
}

// Walks the table flat, group and end-of-group entries included, since nesting does not matter to
// its callers; a null table visits nothing.
template <class Visit>
void ForEachEntry(LayoutEntry* table, Visit visit)
{
    if (table == nullptr)
        return;
    for (LayoutEntry* entry = table; entry->flags != LAYOUT_END_TABLE; ++entry)
        visit(*entry);
}

} // namespace

CWinMgr::CWinMgr(LayoutEntry* table) : m_table(table)
{
    if (m_table != nullptr) {
        m_table->prev = nullptr;
        m_table->next = nullptr;
        if (m_table->IsGroup())
            LinkLevel(m_table + 1);
    }
}

LayoutEntry* CWinMgr::GroupOf(const LayoutEntry& entry)
{
    // The first sibling stands directly after its group in the table, so one step back from it
    // reaches the group.
    const LayoutEntry* first = &entry;
    while (first->prev != nullptr)
        first = first->prev;
    return const_cast<LayoutEntry*>(first) - 1;
}

void CWinMgr::ComputeLayout(QWidget& window)
{
    if (m_table == nullptr)
        return;
    m_table->rect = LayoutRect::FromQRect(window.rect());
    LayoutGroup(*m_table, &window);
}

void CWinMgr::GetSizeInfo(LayoutSizeInfo& info, const LayoutEntry& entry, QWidget* window)
{
    info = LayoutSizeInfo{};
    info.desiredWidth = entry.rect.Width();
    info.desiredHeight = entry.rect.Height();

    if (entry.IsGroup()) {
        const bool rows = entry.GroupKind() == LAYOUT_ROWS;
        info.desiredWidth = 0;
        info.desiredHeight = 0;
        for (LayoutEntry* child = FirstChild(const_cast<LayoutEntry&>(entry)); child != nullptr;
             child = child->next) {
            LayoutSizeInfo c;
            GetSizeInfo(c, *child, window);
            // Rows stack, so heights add up while the widest minimum and the narrowest maximum
            // decide the width; columns swap the axes. The sum of maxima is capped at
            // LAYOUT_UNLIMITED.
            if (rows) {
                info.minWidth = std::max(info.minWidth, c.minWidth);
                info.minHeight += c.minHeight;
                info.maxWidth = std::min(info.maxWidth, c.maxWidth);
                info.maxHeight = std::min(info.maxHeight + c.maxHeight, LAYOUT_UNLIMITED);
                info.desiredWidth = std::max(info.desiredWidth, c.desiredWidth);
                info.desiredHeight += c.desiredHeight;
            } else {
                info.minWidth += c.minWidth;
                info.minHeight = std::max(info.minHeight, c.minHeight);
                info.maxWidth = std::min(info.maxWidth + c.maxWidth, LAYOUT_UNLIMITED);
                info.maxHeight = std::min(info.maxHeight, c.maxHeight);
                info.desiredWidth += c.desiredWidth;
                info.desiredHeight = std::max(info.desiredHeight, c.desiredHeight);
            }
        }
        const int mx = 2 * HorizontalMargin(entry);
        const int my = 2 * VerticalMargin(entry);
        // A negative margin does not count towards the minimum: -5 adds 10 to the desired size
        // alone, while 5 adds 10 to both.
        if (mx >= 0)
            info.minWidth += mx;
        if (my >= 0)
            info.minHeight += my;
        info.desiredWidth += std::abs(mx);
        info.desiredHeight += std::abs(my);
        return;
    }

    const LayoutEntry* group = GroupOf(entry);
    const bool vertical = group->GroupKind() == LAYOUT_ROWS;
    switch (entry.SizeKind()) {
    case LAYOUT_FIXED: {
        // 20 gives minimum, desired and maximum 20; -20 gives minimum 0 with desired and maximum
        // 20. The other axis stays unlimited.
        int n = entry.param;
        int m = n;
        if (n < 0) {
            n = -n;
            m = 0;
        }
        if (vertical) {
            info.desiredHeight = info.maxHeight = n;
            info.minHeight = m;
        } else {
            info.desiredWidth = info.maxWidth = n;
            info.minWidth = m;
        }
        break;
    }
    case LAYOUT_PERCENT: {
        // The share is of the group's whole rectangle, margins included, as it stands now, so the
        // group must be sized before its children. The 64-bit product avoids overflow, and the
        // division drops fractions: 33 percent of 250 is 82.
        const std::int64_t base = vertical ? group->rect.Height() : group->rect.Width();
        const auto v = static_cast<int>(static_cast<std::int64_t>(entry.param) * base / 100);
        if (vertical) {
            info.desiredWidth = group->rect.Width();
            info.desiredHeight = v;
        } else {
            info.desiredWidth = v;
            info.desiredHeight = group->rect.Height();
        }
        break;
    }
    case LAYOUT_FIT:
        if (entry.param != 0) {
            const auto param = static_cast<std::uint32_t>(entry.param);
            info.desiredWidth = static_cast<int>(param & 0xFFFF);
            info.desiredHeight = static_cast<int>(param >> 16);
        }
        break;
    default:
        break;
    }

    if (entry.id != 0 && window != nullptr) {
        if (const QWidget* child = GetDlgItem(*window, entry.id)) {
            // A control hidden in a visible window wishes for no space, but the clamp at the end
            // still grants its minimum: a fixed 20 keeps its place, a fixed -20 collapses.
            if (child->isHidden() && window->isVisible()) {
                info.desiredWidth = 0;
                info.desiredHeight = 0;
            } else {
                // The current size sent along is the group's, not the control's. Without an answer
                // the sizes found above stand.
                info.currentWidth = group->rect.Width();
                info.currentHeight = group->rect.Height();
                (void)SendSizeQuery(info, *window, entry.id);
            }
        }
    }

    // The minimum is applied last, so it wins when an answer has a minimum above its maximum.
    info.desiredWidth = std::max(info.minWidth, std::min(info.desiredWidth, info.maxWidth));
    info.desiredHeight = std::max(info.minHeight, std::min(info.desiredHeight, info.maxHeight));
}

bool CWinMgr::SendSizeQuery(LayoutSizeInfo& info, QWidget& window, int id)
{
    LayoutNotify notify;
    notify.id = id;
    notify.code = WINMGR_SIZE_QUERY;
    notify.sizeInfo = info;
    bool answered = SendWinMgr(window, id, notify);
    if (!answered) {
        QWidget* child = GetDlgItem(window, id);
        answered = child != nullptr && SendWinMgr(*child, id, notify);
    }
    if (answered)
        info = notify.sizeInfo;
    return answered;
}

// With no margins and 100 pixels for a fixed 30, a percent 50 and a rest entry, the minimums 30, 0
// and 0 leave 70; the percent entry grows to 50 and the rest entry takes the last 20.
void CWinMgr::LayoutGroup(LayoutEntry& group, QWidget* window)
{
    const LayoutRect& outer = group.rect;
    // Limiting each margin to half the size keeps the inner rectangle from turning inside out: a
    // margin of 5 in a width of 6 becomes 3.
    const int mx = std::min(std::abs(HorizontalMargin(group)), outer.Width() / 2);
    const int my = std::min(std::abs(VerticalMargin(group)), outer.Height() / 2);
    const LayoutRect inner{outer.left + mx, outer.top + my, outer.right - mx, outer.bottom - my};
    const bool vertical = group.GroupKind() == LAYOUT_ROWS;
    int remaining = Extent(inner, vertical);

    // Minimums come first, in table order; when space runs short, later children get less or
    // nothing.
    for (LayoutEntry* child = FirstChild(group); child != nullptr; child = child->next) {
        LayoutSizeInfo info;
        GetSizeInfo(info, *child, window);
        const int extent = std::max(0, std::min(vertical ? info.minHeight : info.minWidth, remaining));
        SetExtent(child->rect, vertical, extent);
        remaining -= extent;
    }
    // Rest entries wait until the others have grown, and the last of them takes what is left; an
    // earlier one stays at its minimum.
    LayoutEntry* lastRest = nullptr;
    for (LayoutEntry* child = FirstChild(group); child != nullptr; child = child->next) {
        if (child->SizeKind() == LAYOUT_REST)
            lastRest = child;
        else
            GrowEntry(*child, vertical, remaining, window);
    }
    if (lastRest != nullptr)
        GrowEntry(*lastRest, vertical, remaining, window);

    // Placement must come before the descent, because each child group lays its children out
    // inside its own rectangle.
    PositionChildren(group, inner, vertical);
    for (LayoutEntry* child = FirstChild(group); child != nullptr; child = child->next) {
        if (child->IsGroup())
            LayoutGroup(*child, window);
    }
}

void CWinMgr::GrowEntry(LayoutEntry& entry, bool vertical, int& remaining, QWidget* window)
{
    const int current = Extent(entry.rect, vertical);
    int want = 0;
    if (entry.SizeKind() == LAYOUT_REST) {
        want = current + remaining;
    } else {
        LayoutSizeInfo info;
        GetSizeInfo(info, entry, window);
        want = vertical ? info.desiredHeight : info.desiredWidth;
    }
    // Growth is not negative, so an entry keeps at least its first-pass extent; the inner max
    // keeps the clamp's bounds in order.
    const int extra = std::clamp(want - current, 0, std::max(remaining, 0));
    SetExtent(entry.rect, vertical, current + extra);
    remaining -= extra;
}

void CWinMgr::PositionChildren(LayoutEntry& group, const LayoutRect& inner, bool vertical)
{
    // Each child fills the inner rectangle across the axis and starts where the previous one ends:
    // extents 30 and 50 from 10 give 10 to 40 and 40 to 90.
    int position = vertical ? inner.top : inner.left;
    for (LayoutEntry* child = FirstChild(group); child != nullptr; child = child->next) {
        const int extent = Extent(child->rect, vertical);
        if (vertical)
            child->rect = {inner.left, position, inner.right, position + extent};
        else
            child->rect = {position, inner.top, position + extent, inner.bottom};
        position += extent;
    }
}

void CWinMgr::MoveChildWindows(QWidget& window)
{
    int count = 0;
    ForEachEntry(m_table, [&](const LayoutEntry& entry) { count += entry.id != 0 ? 1 : 0; });
    if (count == 0)
        return;
    // Every child is placed before any repaints, as one deferred batch would.
    window.setUpdatesEnabled(false);
    ForEachEntry(m_table, [&](const LayoutEntry& entry) {
        if (entry.id == 0) {
            window.update(entry.rect.ToQRect());
        } else if (QWidget* child = GetDlgItem(window, entry.id)) {
            child->setGeometry(entry.rect.ToQRect());
            child->update();
        }
    });
    window.setUpdatesEnabled(true);
}

void CWinMgr::InitRectsFromWindows(QWidget& window)
{
    ForEachEntry(m_table, [&](LayoutEntry& entry) {
        if (entry.id == 0)
            return;
        if (const QWidget* child = GetDlgItem(window, entry.id))
            entry.rect = LayoutRect::FromQRect(child->geometry());
    });
}

void CWinMgr::TakeFitSizesFromWindows(QWidget& window)
{
    InitRectsFromWindows(window);
    ForEachEntry(m_table, [](LayoutEntry& entry) {
        if (entry.SizeKind() == LAYOUT_FIT && !entry.IsGroup()) {
            // Packed as GetSizeInfo unpacks it, so 120 by 30 becomes 30 * 65536 + 120. The size
            // has to live in param because LayoutGroup overwrites the rectangles.
            const auto width = static_cast<std::uint32_t>(entry.rect.Width()) & 0xFFFF;
            const auto height = static_cast<std::uint32_t>(entry.rect.Height()) & 0xFFFF;
            entry.param = static_cast<std::int32_t>((height << 16) | width);
        }
    });
}

void CWinMgr::GetSizeLimits(QWidget& window, LayoutSizeInfo& limits)
{
    // Qt's size limits are of the client area, so no caption, menu or frame
    // is added to the table's minimum.
    if (m_table != nullptr)
        GetSizeInfo(limits, *m_table, &window);
}

void CWinMgr::OnGetMinMaxInfo(QWidget& window, MinMaxInfo& info)
{
    LayoutSizeInfo limits;
    GetSizeLimits(window, limits);
    info.minTrackSize = QSize(limits.minWidth, limits.minHeight);
    info.maxTrackSize = QSize(limits.maxWidth, limits.maxHeight);
}

LayoutEntry* CWinMgr::FindEntry(int id) const
{
    LayoutEntry* found = nullptr;
    ForEachEntry(m_table, [&](LayoutEntry& entry) {
        if (found == nullptr && entry.id == id)
            found = &entry;
    });
    return found;
}

// In columns, dx 10 moves a splitter at 100..104 to 110..114, with the neighbours' touching edges
// following; movement across the axis is dropped. The rectangles alone change here, so the windows
// follow at the next MoveChildWindows.
void CWinMgr::MoveSplitter(LayoutEntry& splitter, int dx, int dy, QWidget* window)
{
    LayoutEntry* previous = splitter.prev;
    LayoutEntry* next = splitter.next;
    if (previous == nullptr || next == nullptr)
        return;
    if (GroupOf(splitter)->GroupKind() == LAYOUT_ROWS) {
        previous->rect.bottom += dy;
        next->rect.top += dy;
        dx = 0;
    } else {
        previous->rect.right += dx;
        next->rect.left += dx;
        dy = 0;
    }
    splitter.rect.left += dx;
    splitter.rect.right += dx;
    splitter.rect.top += dy;
    splitter.rect.bottom += dy;
    if (previous->IsGroup())
        LayoutGroup(*previous, window);
    if (next->IsGroup())
        LayoutGroup(*next, window);
}
