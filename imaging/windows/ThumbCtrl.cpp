#include "imaging/windows/ThumbCtrl.h"

#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveEvent.h"
#include "imaging/ImageDispatch.h"
#include "imaging/thumbnails/ThumbLookupBatch.h"
#include "imaging/windows/RenderBase.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/controls/KeptGrooveStyle.h"
#include "ui/controls/VirtualKeys.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <unordered_map>

// The collection's object ids in display order, and nothing else.
class CThumbCtrl::IdModel : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(ids.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::UserRole || !index.isValid() || index.row() >= rowCount({}))
            return {};
        return ids[static_cast<std::size_t>(index.row())];
    }

    void Append(const std::vector<int>& added)
    {
        if (added.empty())
            return;
        if (ids.empty()) {
            // The first fill is a reset: the icon view then lays every item
            // out once instead of taking them in one by one.
            Reset(added);
            return;
        }
        const int first = static_cast<int>(ids.size());
        beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
        ids.insert(ids.end(), added.begin(), added.end());
        for (std::size_t i = 0; i < added.size(); ++i)
            m_rows[added[i]] = first + static_cast<int>(i);
        endInsertRows();
    }
    // Removes the rows (ascending, each once) in one change when they are
    // one run or few, else in one reset.
    void RemoveRows(const std::vector<int>& rows)
    {
        if (rows.empty())
            return;
        const bool oneRun = rows.back() - rows.front() + 1 == static_cast<int>(rows.size());
        if (!oneRun && rows.size() > 1) {
            std::vector<int> kept;
            kept.reserve(ids.size() - rows.size());
            std::size_t next = 0;
            for (int row = 0; row < static_cast<int>(ids.size()); ++row) {
                if (next < rows.size() && rows[next] == row)
                    ++next;
                else
                    kept.push_back(ids[static_cast<std::size_t>(row)]);
            }
            Reset(std::move(kept));
            return;
        }
        beginRemoveRows({}, rows.front(), rows.back());
        ids.erase(ids.begin() + rows.front(), ids.begin() + rows.back() + 1);
        m_rows.clear();
        endRemoveRows();
    }
    void Reset(std::vector<int> newIds)
    {
        beginResetModel();
        ids = std::move(newIds);
        // Indexed here, where every item is laid out anew anyway, rather
        // than in the first paint that asks for a row.
        Reindex();
        endResetModel();
    }
    // The row of an id, -1 when it has none; the index is rebuilt once
    // after a removal.
    int RowOf(int id)
    {
        if (m_rows.size() != ids.size())
            Reindex();
        const auto found = m_rows.find(id);
        return found == m_rows.end() ? -1 : found->second;
    }

    std::vector<int> ids;

private:
    void Reindex()
    {
        m_rows.clear();
        m_rows.reserve(ids.size());
        for (std::size_t row = 0; row < ids.size(); ++row)
            m_rows[ids[row]] = static_cast<int>(row);
    }

    std::unordered_map<int, int> m_rows;
};

// Hands each item the view paints to the view's DrawItem, in the grid cell.
class CThumbCtrl::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(CThumbCtrl* view) : m_view(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        if (!m_view->m_clipItems) {
            (void)m_view->DrawItem(selected, selected, index.row(), *painter, option.rect);
            return;
        }
        painter->save();
        painter->setClipRect(option.rect);
        (void)m_view->DrawItem(selected, selected, index.row(), *painter, option.rect);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return m_view->gridSize(); }

private:
    CThumbCtrl* m_view;
};

CThumbCtrl::CThumbCtrl(int multipleSelection, QWidget* parent)
    : QListView(parent), m_model(std::make_unique<IdModel>()), m_delegate(std::make_unique<Delegate>(this)),
      m_multipleSelection(multipleSelection)
{
    // List mode wrapped into rows on the grid places items as the icon mode
    // does, but lays them out by their flow positions alone: the icon mode
    // lays every item out one by one into a tree of rectangles, which for a
    // large album holds up the first paint after the items came in.
    setViewMode(QListView::ListMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSpacing(0);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(multipleSelection ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    setItemDelegate(m_delegate.get());
    setModel(m_model.get());
    // Every scroll step repaints the bar. The style is the view's child,
    // gone after the bars.
    auto* const barStyle = new CKeptGrooveStyle;
    barStyle->setParent(this);
    verticalScrollBar()->setStyle(barStyle);
    m_target = std::make_shared<platform::QtMessageTarget>(this, [this](const platform::Message& message) {
        OnMessage(message);
    });
}

CThumbCtrl::~CThumbCtrl()
{
    DetachCollection();
    if (m_renderer)
        m_renderer->ClearRequests(this);
    // The model and the delegate are members, gone before the view's base.
    setModel(nullptr);
    setItemDelegate(nullptr);
}

bool CThumbCtrl::Init(std::string cullKey, CRenderBase* renderer, ImageDispatch* images,
                      CBaseCollection* collection, Dispatcher* lookup, CLiveImageCache* cache)
{
    m_cullKey = std::move(cullKey);
    m_images = images;
    m_cache = cache;
    AttachRenderer(renderer);
    AttachCollection(collection);
    m_lookup = lookup;
    SetImageCache(cache);
    ApplySpacing();
    return true;
}

void CThumbCtrl::SetImageCache(CLiveImageCache* cache)
{
    m_cache = cache;
    if (m_renderer)
        m_renderer->SetImageCache(cache);
}

void CThumbCtrl::SetEmptyText(std::string text)
{
    m_emptyText = std::move(text);
    viewport()->update();
}

void CThumbCtrl::SetClickCallback(ItemCallback callback, void* user)
{
    m_click = callback;
    m_clickUser = user;
}

void CThumbCtrl::SetItemMenuCallback(ItemCallback callback, void* user)
{
    m_itemMenu = callback;
    m_itemMenuUser = user;
}

void CThumbCtrl::SetBackgroundMenuCallback(ItemCallback callback, void* user)
{
    m_backgroundMenu = callback;
    m_backgroundMenuUser = user;
}

void CThumbCtrl::SetActivateCallback(ItemCallback callback, void* user)
{
    m_activate = callback;
    m_activateUser = user;
}

void CThumbCtrl::SetKeyCallback(KeyCallback callback, void* user)
{
    m_key = callback;
    m_keyUser = user;
}

void CThumbCtrl::SetCollectionNotifyCallback(NotifyCallback callback, void* user)
{
    m_loaded = callback;
    m_loadedUser = user;
}

void CThumbCtrl::AttachRenderer(CRenderBase* renderer)
{
    if (m_renderer && m_renderer != renderer)
        m_renderer->ClearRequests(this);
    m_renderer = renderer;
    if (m_renderer) {
        m_renderer->SetImageCache(m_cache);
        m_renderer->SetCollection(m_collection);
    }
}

void CThumbCtrl::SetRenderer(CRenderBase* renderer)
{
    setUpdatesEnabled(false);
    m_model->Reset({});
    AttachRenderer(renderer);
    ApplySpacing();
    setUpdatesEnabled(true);
    viewport()->update();
}

void CThumbCtrl::SetRendererAndReload(CRenderBase* renderer)
{
    SetRenderer(renderer);
    ReloadItems();
}

void CThumbCtrl::ApplySpacing()
{
    if (!m_renderer)
        return;
    // The list styles size their rows by the window: lend it while asking.
    CThumbCtrl* const lent = m_renderer->GetWindow();
    m_renderer->SetControl(this);
    int width = 0;
    int height = 0;
    m_renderer->GetItemSize(width, height);
    m_renderer->SetControl(lent);
    const QSize grid(std::max(width, 1), std::max(height, 1));
    if (gridSize() != grid)
        setGridSize(grid);
}

void CThumbCtrl::AttachCollection(CBaseCollection* collection)
{
    if (m_collection)
        DetachCollection();
    if (!collection)
        return;
    if (m_renderer)
        m_renderer->SetCollection(collection);
    collection->SetNotify(true);
    CLiveEvent* event = nullptr;
    if (collection->GetEvent(&event)) {
        m_event = RefPtr<CLiveEvent>::Adopt(event);
        m_cookie = m_event->SubscribeWindow(m_target, kCollectionEventMessage);
    }
    m_collection = collection;
    m_pendingSelection = 0;
    m_pendingShow = 0;
    m_removedUnseen.clear();
    m_model->Reset({});
    collection->SendContentsTo(m_cookie);
    m_requestedKeys.clear();
}

void CThumbCtrl::DetachCollection()
{
    if (m_collection) {
        if (m_renderer)
            m_renderer->ClearRequests(this);
        // Lookups and decodes that end later tell the collection only while
        // it is registered, and hold nothing of the view: the view drops its
        // queued decodes and waits for neither dispatcher.
        if (!m_cullKey.empty())
            CancelImageJobs(m_cullKey);
        m_collection->SetNotify(false);
        if (m_event) {
            m_event->Unsubscribe(m_cookie);
            m_event = nullptr;
        }
        m_cookie = 0;
        m_collection = nullptr;
        if (m_renderer)
            m_renderer->SetCollection(nullptr);
        m_model->Reset({});
    }
    m_requestedKeys.clear();
}

void CThumbCtrl::OnMessage(const platform::Message& message)
{
    if (message.id != kCollectionEventMessage || !m_event || message.lParam != m_cookie)
        return;
    if (ArgList* const args = m_event->PopArgs(m_cookie)) {
        OnCollectionEvent(*args);
        args->Release();
    }
}

void CThumbCtrl::OnCollectionEvent(const ArgList& args)
{
    if (args.empty() || !m_collection)
        return;
    const std::uintptr_t code = args[0];
    if (code <= 2 && args.size() < 2)
        return;
    const std::size_t count = code <= 2 ? std::min<std::size_t>(args[1], args.size() - 2) : 0;
    switch (code) {
    case 0: {
        // Only ids the collection still holds become items. The lists come
        // in the order they were fired and ids are never given again, so an
        // id the collection let go of is one whose removal came first.
        std::vector<int> added;
        added.reserve(count);
        int selectRow = -1;
        int showRow = -1;
        for (std::size_t i = 0; i < count; ++i) {
            const int id = static_cast<int>(args[2 + i]);
            // A reload may have taken in an id whose addition was on its way.
            if (m_removedUnseen.erase(id) != 0 || FindRow(id) >= 0)
                continue;
            if (id == m_pendingSelection)
                selectRow = m_model->rowCount({}) + static_cast<int>(added.size());
            if (id == m_pendingShow)
                showRow = m_model->rowCount({}) + static_cast<int>(added.size());
            added.push_back(id);
        }
        m_model->Append(added); // one model change for the whole list
        if (selectRow >= 0) {
            DeselectAll();
            const QModelIndex index = m_model->index(selectRow);
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            m_pendingSelection = 0;
        }
        if (showRow >= 0) {
            scrollTo(m_model->index(showRow));
            m_pendingShow = 0;
        }
        viewport()->update();
        break;
    }
    case 1: {
        std::vector<int> rows;
        for (std::size_t i = 0; i < count; ++i) {
            const int id = static_cast<int>(args[2 + i]);
            const int row = FindRow(id);
            if (row >= 0)
                rows.push_back(row);
            else
                m_removedUnseen.insert(id); // its addition is still on its way
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        m_model->RemoveRows(rows);
        viewport()->update();
        break;
    }
    case 2: {
        // A list of many changed pictures holds mostly items scrolled away:
        // only the shown ones are painted again, each item's place asked
        // for once.
        const auto [first, end] = ShownRows();
        for (std::size_t i = 0; i < count; ++i) {
            const int id = static_cast<int>(args[2 + i]);
            CLiveObject* object = nullptr;
            if (!m_collection->GetObjectById(id, &object))
                continue;
            m_requestedKeys.erase(object->GetKey().text);
            object->Release();
            const int row = FindRow(id);
            if (row >= first && row < end)
                RedrawItem(row);
        }
        break;
    }
    case 3:
        if (m_loaded)
            m_loaded(m_loadedUser);
        break;
    default:
        break;
    }
}

void CThumbCtrl::ReloadItems()
{
    std::vector<int> ids;
    if (m_collection)
        m_collection->GetIds(ids);
    m_model->Reset(std::move(ids));
    if (m_renderer) {
        m_renderer->SetCollection(m_collection);
        m_renderer->ForgetCovers();
    }
    m_requestedKeys.clear();
}

void CThumbCtrl::SortItems(CollectionSortCallback compare)
{
    if (!m_collection)
        return;
    setUpdatesEnabled(false);
    m_model->Reset({});
    m_collection->SetSortCallback(compare, 0);
    m_collection->Resort();
    ReloadItems();
    setUpdatesEnabled(true);
    viewport()->update();
}

int CThumbCtrl::FindRow(int id) const
{
    return m_model->RowOf(id);
}

void CThumbCtrl::SetOneRow()
{
    setFlow(QListView::TopToBottom);
    // The row's height is the item's: nothing to scroll down to.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CThumbCtrl::SelectAll()
{
    QListView::selectAll();
}

void CThumbCtrl::DeselectAll()
{
    clearSelection();
}

void CThumbCtrl::SelectById(int id)
{
    const int row = FindRow(id);
    if (row < 0) {
        m_pendingSelection = id;
        return;
    }
    DeselectAll();
    selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
}

void CThumbCtrl::ShowById(int id)
{
    const int row = FindRow(id);
    m_pendingShow = row < 0 ? id : 0;
    if (row >= 0)
        scrollTo(m_model->index(row));
}

bool CThumbCtrl::IsSelected(int index) const
{
    return selectionModel()->isSelected(m_model->index(index));
}

bool CThumbCtrl::HasSelection() const
{
    return selectionModel()->hasSelection();
}

std::vector<int> CThumbCtrl::GetSelectedItems() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::vector<int> ids;
    for (int row : rows)
        ids.push_back(m_model->ids[static_cast<std::size_t>(row)]);
    return ids;
}

void CThumbCtrl::RemoveSelectedItems()
{
    int highest = -1;
    for (int row = m_model->rowCount({}) - 1; row >= 0; --row) {
        if (!IsSelected(row))
            continue;
        highest = std::max(highest, row);
        m_model->RemoveRows({row});
    }
    const int count = m_model->rowCount({});
    if (highest < 0 || count == 0)
        return;
    const int row = std::min(highest, count - 1);
    selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
}

int CThumbCtrl::GetItemParam(int index) const
{
    if (index < 0 || index >= m_model->rowCount({}))
        return -1;
    return m_model->ids[static_cast<std::size_t>(index)];
}

int CThumbCtrl::GetItemCount() const
{
    return m_model->rowCount({});
}

void CThumbCtrl::RedrawAllItems()
{
    viewport()->update();
}

void CThumbCtrl::RedrawItem(int index)
{
    if (index < 0 || index >= GetItemCount())
        return;
    viewport()->update(visualRect(m_model->index(index)));
}

std::pair<int, int> CThumbCtrl::ShownRows() const
{
    // Rows run down the view in display order: a binary search on their
    // cells finds the first one reaching into the viewport and the first
    // one below it. A view of one row counts every item as shown.
    const int height = viewport()->height();
    const auto firstWhere = [this](int from, const auto& reached) {
        int low = from;
        int high = GetItemCount();
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (reached(visualRect(m_model->index(middle))))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    };
    const int first = firstWhere(0, [](const QRect& cell) { return cell.bottom() >= 0; });
    const int end = firstWhere(first, [height](const QRect& cell) { return cell.top() >= height; });
    return {first, end};
}

bool CThumbCtrl::IsItemVisible(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return false;
    return visualRect(m_model->index(index)).intersects(viewport()->rect());
}

int CThumbCtrl::DrawItem(bool selected, bool focused, int index, QPainter& dc, const QRect& bounds)
{
    if (!m_renderer)
        return 0;
    return m_renderer->DrawItem(selected, focused, index, this, dc, bounds);
}

void CThumbCtrl::NotifyRequestsWaiting()
{
    if (m_requestsPosted)
        return;
    m_requestsPosted = true;
    QMetaObject::invokeMethod(this, &CThumbCtrl::RequestThumbnails, Qt::QueuedConnection);
}

void CThumbCtrl::RequestThumbnails()
{
    m_requestsPosted = false;
    if (!m_renderer)
        return;
    std::vector<ThumbRequest> requests = m_renderer->TakeRequests(this);
    if (requests.empty() || !m_collection)
        return;
    const ThumbLookupTargets targets{m_cullKey, m_collection, m_lookup, m_cache, m_images};
    (void)RunThumbLookupBatch(std::move(requests), m_requestedKeys, targets);
}

void CThumbCtrl::paintEvent(QPaintEvent* event)
{
    if (GetItemCount() > 0 || m_emptyText.empty()) {
        // Through a clip of several rectangles (a scroll's strip and items
        // repainted as their pictures came) the raster engine draws a row at
        // a time and hands every draw of 96 rows or more to its thread pool,
        // this thread waiting for it; clipped to the one item, where the
        // region is one rectangle, a picture is a plain copy.
        m_clipItems = event->region().rectCount() > 1;
        QListView::paintEvent(event);
        m_clipItems = false;
        return;
    }
    QPainter dc(viewport());
    dc.fillRect(viewport()->rect(), viewport()->palette().base());
    const QFontMetrics metrics(font());
    const QString text = metrics.elidedText(QString::fromStdString(m_emptyText), Qt::ElideRight, viewport()->width());
    dc.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
}

void CThumbCtrl::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    ApplySpacing();
}

void CThumbCtrl::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    QListView::mousePressEvent(event);
    if (event->button() != Qt::RightButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        if (m_itemMenu)
            m_itemMenu(GetItemParam(index.row()), m_itemMenuUser);
    } else if (m_backgroundMenu) {
        m_backgroundMenu(-1, m_backgroundMenuUser);
    }
}

void CThumbCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_click)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        m_click(GetItemParam(index.row()), m_clickUser);
}

void CThumbCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (m_activate && index.isValid())
        m_activate(GetItemParam(index.row()), m_activateUser);
}

void CThumbCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const std::vector<int> selected = GetSelectedItems();
        if (!selected.empty() && m_activate) {
            m_activate(selected.front(), m_activateUser);
            event->accept();
            return;
        }
    }
    if (m_key)
        m_key(0, VirtualKeyOf(event->key()), 1, m_keyUser);
    QListView::keyPressEvent(event);
}
