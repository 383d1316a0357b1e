/*
 * Shows a tree of placements as a strip of tabs above one row of icons. The children of the
 * "activities" placement become the tabs, and the list holds the child placements and packages of
 * whatever placement is on top of m_stack. A tab click or a double click on a placement changes
 * the stack, then clears and refills the list. Package changes arrive as a message, reload the
 * tabs and add what is new. Since the pane places the items itself, it arranges them after a fill
 * and on every resize.
 */
#include "app/services/windows/ActivityPane.h"

#include "core/live/ArgList.h"
#include "core/live/LiveEvent.h"
#include "platform/qt/QtMessageTarget.h"

#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/BitmapTabCtrl.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MaskedPixmap.h"
#include "ui/controls/RoundedShadow.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"

#include <QBitmap>
#include <QIcon>
#include <QListWidget>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// Marks an item's data as a placement; packages store their id as it is. Placement 5 becomes
// 0x80000005, which is negative as a 32-bit integer, so the sign alone tells the two apart. Ids of
// both kinds must therefore leave the top bit free.
constexpr std::uint32_t kPlacementBit = 0x80000000u;
// WM_USER + 10: the package collection changed.
constexpr std::uint32_t kPackagesChangedMessage = 1034;
constexpr int kDataRole = Qt::UserRole;
// The least room between two labels wider than the default spacing.
constexpr int kLabelGap = 12;

// Compared as QString, so letters beyond ASCII also match without regard to case.
bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// An icon of the program's art, its magenta key colour see-through.
QIcon ArtIcon(int id)
{
    return QIcon(LoadMaskedPixmap(QStringLiteral(":/icons/%1.png").arg(id)));
}

// The list places its items where the pane puts them.
class ActivityList : public QListWidget {
public:
    using QListWidget::QListWidget;
    using QListWidget::setPositionForIndex;
};

// A large bitmap's black is see-through on the list.
QPixmap WidePicture(QPixmap picture)
{
    picture.setMask(picture.createMaskFromColor(Qt::black, Qt::MaskInColor));
    return picture;
}

} // namespace

CActivityPane::CActivityPane(const UiTheme& theme, IActivitySource& source, QWidget* parent)
    : QWidget(parent),
      m_theme(theme),
      m_source(source),
      m_tabs(std::make_unique<CBitmapTabCtrl>(theme, this)),
      m_list(std::make_unique<ActivityList>(this)),
      m_collapse(std::make_unique<CVadroButton>(theme, 1, this))
{
    m_placementImage.addPixmap(LoadMaskedPixmap(QStringLiteral(":/icons/14185.png")));
    m_placementImage.addPixmap(LoadMaskedPixmap(QStringLiteral(":/icons/14186.png")));
    SetDlgCtrlID(*m_tabs, kTabsId);
    SetDlgCtrlID(*m_list, kListId);
    SetDlgCtrlID(*m_collapse, kCollapseId);
    m_tabs->SetBackgroundColor(theme.GetColor(42));
    // One row of icons with their labels, one selected at most, no rubber band.
    m_list->setViewMode(QListView::IconMode);
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(false);
    // Free, so that the pane places the items; nothing is dragged.
    m_list->setMovement(QListView::Free);
    m_list->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setIconSize(kSmallImage);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_collapse->SetIcon(ArtIcon(14088));
    connect(m_list.get(), &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { OnItemActivated(item, false); });
    connect(m_list.get(), &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OnItemActivated(item, true); });
    connect(m_tabs.get(), &CBitmapTabCtrl::TabClicked, this,
            [this](int, std::uint32_t value) { OnTabClicked(value); });
    connect(m_collapse.get(), &QAbstractButton::clicked, this, [this] { SetCollapsed(!m_collapsed); });

    // The first tab's placement becomes the bottom of the stack. Without a root or tabs the stack
    // stays empty and Populate does nothing; OnPackagesChanged looks for the root again later.
    if (FindActivitiesRoot()) {
        if (const std::optional<int> first = LoadTabs())
            m_stack.push_back(*first);
        Populate(true);
    }
    SubscribeChanges();
}

CActivityPane::~CActivityPane()
{
    // Ended here, or the event would keep a subscription for a pane that is gone.
    if (m_changes)
        (void)m_changes->Unsubscribe(m_changesCookie);
}

void CActivityPane::SubscribeChanges()
{
    m_changes = m_source.GetChangeEvent();
    if (!m_changes)
        return;
    // The message is only a signal: the values wait in the event under the cookie and are popped
    // here, one set for each message. The cookie is read when a message arrives, so the target can
    // be made before the subscription has returned it.
    m_window = std::make_shared<platform::QtMessageTarget>(this, [this](const platform::Message& message) {
        if (message.id != kPackagesChangedMessage || !m_changes)
            return;
        ArgList* const args = m_changes->PopArgs(m_changesCookie);
        if (args == nullptr)
            return;
        std::vector<int> values;
        values.reserve(args->size());
        for (std::size_t i = 0; i < args->size(); ++i)
            values.push_back(args->Get<int>(i));
        // Released before the handler runs, which works on the copy and needs nothing more from
        // the event.
        args->Release();
        OnPackagesChanged(values);
    });
    m_changesCookie = m_changes->SubscribeWindow(m_window, kPackagesChangedMessage);
}

void CActivityPane::SetCollapsed(bool collapsed)
{
    // OnTabClicked asks for the open state on every click; this keeps an open pane from being laid
    // out again and from announcing a height that has not changed.
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    m_collapse->SetIcon(ArtIcon(collapsed ? 14090 : 14088));
    m_list->setVisible(!collapsed);
    if (parentWidget())
        (void)RefreshLayout(*parentWidget());
    emit DesiredHeightChanged();
}

std::optional<QBrush> CActivityPane::OnCtlColorButton(QWidget& button)
{
    if (dynamic_cast<CVadroButton*>(&button) == nullptr)
        return std::nullopt;
    return m_theme.GetBrush(5);
}

// The first tab with a matching label wins. A name that no tab has leaves the selection as it is.
void CActivityPane::SelectTabByName(const std::string& name)
{
    const std::vector<BitmapTabItem>& tabs = m_tabs->GetTabs();
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (SameIgnoringCase(tabs[i].label.toStdString(), name)) {
            m_tabs->SelectTab(static_cast<int>(i));
            return;
        }
    }
}

// Searches only the direct children of placement -1, the top of the tree. m_activitiesId changes
// only when the search succeeds.
bool CActivityPane::FindActivitiesRoot()
{
    const std::optional<ActivityPlacement> root = m_source.GetPlacement(-1);
    if (!root)
        return false;
    for (const int child : root->children) {
        const std::optional<ActivityPlacement> node = m_source.GetPlacement(child);
        if (node && SameIgnoringCase(node->name, "activities")) {
            m_activitiesId = node->id;
            return true;
        }
    }
    return false;
}

// Rebuilds the strip from nothing and returns the placement of the first tab in sorted order, or
// nothing when there are no tabs. m_stack is left alone, so the list can go on showing its
// placement while the tabs are renewed.
std::optional<int> CActivityPane::LoadTabs()
{
    std::vector<ActivityPlacement> children;
    if (const std::optional<ActivityPlacement> activities = m_source.GetPlacement(m_activitiesId)) {
        for (const int child : activities->children) {
            if (std::optional<ActivityPlacement> node = m_source.GetPlacement(child))
                children.push_back(std::move(*node));
        }
    }
    // Order values compare as unsigned numbers.
    std::stable_sort(children.begin(), children.end(), [](const ActivityPlacement& a, const ActivityPlacement& b) {
        // A negative order therefore sorts last: -1 compares as 4294967295. The stable sort leaves
        // children of equal order in the source's sequence.
        return static_cast<std::uint32_t>(a.order) < static_cast<std::uint32_t>(b.order);
    });
    // Painting is held back so the strip does not flash empty between removing and adding.
    m_tabs->setUpdatesEnabled(false);
    m_tabs->RemoveAllTabs();
    for (const ActivityPlacement& child : children)
        m_tabs->AddTab(QString::fromStdString(child.name), static_cast<std::uint32_t>(child.id));
    m_tabs->setUpdatesEnabled(true);
    m_tabs->update();
    if (children.empty())
        return std::nullopt;
    return children.front().id;
}

bool CActivityPane::HasItem(std::int32_t itemData) const
{
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->data(kDataRole).toInt() == itemData)
            return true;
    }
    return false;
}

// A full fill adds everything without looking for duplicates, so it expects an empty list.
// Otherwise only items not yet shown are added. Nothing is removed in either case.
void CActivityPane::Populate(bool full)
{
    if (m_stack.empty())
        return;
    const std::optional<ActivityPlacement> node = m_source.GetPlacement(m_stack.back());
    if (!node)
        return;
    for (const int child : node->children) {
        const auto itemData = static_cast<std::int32_t>(static_cast<std::uint32_t>(child) | kPlacementBit);
        if (!full && HasItem(itemData))
            continue;
        const std::optional<ActivityPlacement> placement = m_source.GetPlacement(child);
        auto* item = new QListWidgetItem(m_placementImage,
                                         QString::fromStdString(placement ? placement->name : std::string()));
        item->setData(kDataRole, itemData);
        m_list->addItem(item); // the list owns its items
    }
    for (const int id : node->packages) {
        if (!full && HasItem(id))
            continue;
        const std::optional<ActivityPackage> package = m_source.GetPackage(id);
        if (!package)
            continue;
        // A package without an icon shows the placement image and the list
        // goes on: one broken package must not hide the ones after it.
        QIcon image = m_placementImage;
        if (!package->icon.isNull()) {
            // The icon size is one setting for the whole list, so the last package added with an
            // icon decides it for the other items as well.
            UseWideImages(package->wide);
            image = QIcon(package->wide ? WidePicture(package->icon) : package->icon);
        }
        // Before the first package of a greater display order; placement
        // items are passed over, so packages keep their order among themselves.
        int position = m_list->count();
        for (int i = 0; i < m_list->count(); ++i) {
            const int other = m_list->item(i)->data(kDataRole).toInt();
            if (other < 0)
                continue;
            const std::optional<ActivityPackage> otherPackage = m_source.GetPackage(other);
            // With orders 10, 20 and 20 shown, a new 15 goes to position 1, before the first 20. A
            // new 20 finds nothing greater and goes to the end, so equal orders stay in order of
            // arrival.
            if (otherPackage && otherPackage->displayOrder > package->displayOrder) {
                position = i;
                break;
            }
        }
        auto* item = new QListWidgetItem(image, QString::fromStdString(package->friendlyName));
        item->setData(kDataRole, id);
        m_list->insertItem(position, item);
    }
    ArrangeItems();
}

void CActivityPane::UseWideImages(bool wide)
{
    m_list->setIconSize(wide ? kWideImage : kSmallImage);
}

void CActivityPane::ArrangeItems()
{
    const int n = m_list->count();
    if (n == 0)
        return;
    // Comes first because the item widths read below are those of Qt's own layout.
    m_list->doItemsLayout();
    // Holds because the constructor makes the list as an ActivityList, which opens up a method
    // that QListView keeps protected.
    auto& list = static_cast<ActivityList&>(*m_list);
    // Item positions count from the start of the contents, not from the visible corner, so the
    // scroll offset is added to each.
    const QPoint origin(m_list->horizontalScrollBar()->value(), m_list->verticalScrollBar()->value());
    const int width = m_list->contentsRect().width();
    // Each item stands 6 pixels below the list's top: a lone item keeps its
    // place on every new size instead of moving further down each time.
    if (n == 1) {
        const int itemWidth = m_list->visualRect(m_list->model()->index(0, 0)).width();
        // A lone item wider than the list stays where Qt's layout put it.
        if (width - itemWidth > 0)
            list.setPositionForIndex(origin + QPoint((width - itemWidth) / 2, 6), m_list->model()->index(0, 0));
        return;
    }
    // Several items stand at the default spacing, whatever pictures they show,
    // unless a label is wider: the labels stay on one line, so then every item
    // gets the widest one's room and stands in the middle of it.
    int widest = 0;
    for (int i = 0; i < n; ++i)
        widest = std::max(widest, m_list->visualRect(m_list->model()->index(i, 0)).width());
    // Take three items, the widest 100, in a list 400 wide, with the default spacing below 112.
    // Then s is 112 and the row starts at (400 - 336) / 2 = 32. An item 60 wide is inset by 26 and
    // stands at 58 when first, at 170 when second. A row wider than the list starts at a negative
    // position and runs over both ends equally.
    const int s = std::max(kDefaultSpacing, widest + kLabelGap);
    for (int i = 0; i < n; ++i) {
        const QModelIndex index = m_list->model()->index(i, 0);
        const int inset = s == kDefaultSpacing ? s / 4 : (s - m_list->visualRect(index).width()) / 2;
        list.setPositionForIndex(origin + QPoint((width - n * s) / 2 + inset + i * s, 6), index);
    }
}

void CActivityPane::ClearList()
{
    m_list->clear();
}

void CActivityPane::OnItemActivated(QListWidgetItem* item, bool doubleClick)
{
    if (item == nullptr)
        return;
    const int itemData = item->data(kDataRole).toInt();
    // A package runs on a click and on a double click alike, under the same action name. It is
    // looked up first, so one that has gone since the list was filled is not run.
    if (itemData >= 0) {
        if (m_source.GetPackage(itemData))
            m_source.RunAction(itemData, "DoubleClick");
        return;
    }
    if (!doubleClick)
        return;
    // Undoes the marking done in Populate: 0x80000005 gives 5 again. The data was read before
    // ClearList, which deletes the item.
    m_stack.push_back(static_cast<int>(static_cast<std::uint32_t>(itemData) - kPlacementBit));
    ClearList();
    Populate(true);
}

void CActivityPane::OnTabClicked(std::uint32_t placementId)
{
    // Opens a collapsed pane, since the list being filled would otherwise stay hidden.
    SetCollapsed(false);
    // The bottom entry stays and the clicked placement goes on top of it, so the stack is two deep
    // after a click, or one if it was empty. Populate looks only at the top.
    while (m_stack.size() > 1)
        m_stack.pop_back();
    m_stack.push_back(static_cast<int>(placementId));
    ClearList();
    Populate(true);
}

// The values are 10, a count, then that many placement ids. {10, 2, 7, 9} refreshes the list when
// placement 7 or 9 is on top of the stack; the tabs are reloaded whichever placements are named.
void CActivityPane::OnPackagesChanged(const std::vector<int>& args)
{
    if (args.empty() || args[0] != 10)
        return;
    if (m_stack.empty() && !FindActivitiesRoot())
        return;
    (void)LoadTabs();
    if (m_stack.empty() || args.size() < 2)
        return;
    // The count is not relied on: a negative one becomes 0, and one larger than the values that
    // follow stops at their end, so {10, 5, 7} looks at 7 alone.
    const auto count = static_cast<std::size_t>(std::max(0, args[1]));
    const auto last = args.begin() + static_cast<std::ptrdiff_t>(std::min(args.size(), 2 + count));
    // Not a full fill, because the list was not cleared and its items would appear twice.
    if (std::find(args.begin() + 2, last, m_stack.back()) != last)
        Populate(false);
}

void CActivityPane::LayoutChildren()
{
    // Rows with margins 12 and 4: the tab strip at its own height, the list
    // takes the rest above a 6-pixel gap.
    const int left = 12;
    const int top = 4;
    const int innerWidth = std::max(0, width() - 2 * left);
    const int tabsHeight = m_tabs->GetTabSize().height();
    m_tabs->setGeometry(left, top, innerWidth, tabsHeight);
    // With a height of 100 and tabs 20 high the list gets 100 - 8 - 20 - 6 = 66. A pane too low
    // for that gives 0 instead of a negative height.
    m_list->setGeometry(left, top + tabsHeight, innerWidth, std::max(0, height() - 2 * top - tabsHeight - 6));
    const QSize button = m_collapse->GetIdealSize();
    m_collapse->setGeometry(left + innerWidth - button.width(), top, button.width(), button.height());
    // The button lies over the right end of the tab strip and would be hidden behind it otherwise.
    m_collapse->raise();
}

void CActivityPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Must come before ArrangeItems, which centres the items in the list width set here.
    LayoutChildren();
    ArrangeItems();
}

// The tab strip and the list on a rounded panel with its shadow; the list
// sunk into it on the left and raised on the bottom and right.
void CActivityPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    // While collapsed the list counts as an empty rectangle. The union is then the tab strip
    // alone, so the panel shrinks to it, and the edge lines further down are left out.
    const QRect list = m_list->isVisible() ? m_list->geometry() : QRect();
    const QRect panel = m_tabs->geometry().united(list);
    painter.setPen(m_theme.GetPen(7));
    (void)DrawRoundedShadow(painter, panel.adjusted(-6, -4, 6, 6), 5, m_theme.GetColor(61), m_theme.GetColor(62), 2,
                            m_theme.GetColor(6), m_theme.GetColor(6), false);
    if (list.isEmpty())
        return;
    const QRect edge = list.adjusted(-1, -1, 1, 1);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawLine(edge.topLeft(), edge.bottomLeft());
    painter.setPen(palette().color(QPalette::Midlight));
    painter.drawLine(edge.bottomLeft() + QPoint(1, 0), edge.bottomRight());
    painter.drawLine(edge.bottomRight(), edge.topRight());
}
