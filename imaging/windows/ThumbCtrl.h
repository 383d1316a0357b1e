#pragma once

#include "core/live/LiveCollection.h"
#include "core/live/RefCounted.h"
#include "platform/MessageTarget.h"

#include <QListView>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class ArgList;
class CBaseCollection;
class CLiveEvent;
class CLiveImageCache;
class CRenderBase;
class Dispatcher;
class ImageDispatch;

// The thumbnail view of a live collection: a QListView wrapped into rows (static,
// one grid cell per item, the cell the renderer's item size) over a model of
// the collection's object ids. The collection's change event reaches the
// view as message 1026 through its message target; each event list is one
// model change. Items are painted by the renderer only (a delegate hands
// each visible item to DrawItem); items drawn without their thumbnail are
// asked for in one batch per paint (a queued call, message 1027) at the
// front of the lookup dispatcher, and repaint when their object changes.
// Clicks, menus, activation and keys go to the owner through callbacks.
// UI thread only.
class CThumbCtrl : public QListView {
    Q_OBJECT

public:
    static constexpr std::uint32_t kCollectionEventMessage = 1026; // WM_USER + 2

    using ItemCallback = void (*)(int itemData, void* user);
    using KeyCallback = void (*)(int zero, int virtualKey, int one, void* user);
    using NotifyCallback = void (*)(void* user);

    explicit CThumbCtrl(int multipleSelection, QWidget* parent = nullptr);
    ~CThumbCtrl() override;

    [[nodiscard]] bool Init(std::string cullKey, CRenderBase* renderer, ImageDispatch* images,
                            CBaseCollection* collection, Dispatcher* lookup, CLiveImageCache* cache);
    void SetImageCache(CLiveImageCache* cache);
    void SetEmptyText(std::string text);

    void SetClickCallback(ItemCallback callback, void* user);
    void SetItemMenuCallback(ItemCallback callback, void* user);
    void SetBackgroundMenuCallback(ItemCallback callback, void* user);
    void SetActivateCallback(ItemCallback callback, void* user);
    void SetKeyCallback(KeyCallback callback, void* user);
    void SetCollectionNotifyCallback(NotifyCallback callback, void* user);

    virtual void AttachRenderer(CRenderBase* renderer);
    void SetRenderer(CRenderBase* renderer);
    void SetRendererAndReload(CRenderBase* renderer);
    CRenderBase* GetRenderer() const { return m_renderer; }

    void AttachCollection(CBaseCollection* collection);
    // Waits until no queued lookup or decode still uses the collection's
    // objects: the database, the local image dispatcher (after dropping the
    // view's own decodes by its cull key), the database again.
    void DetachCollection();
    CBaseCollection* GetCollection() const { return m_collection; }
    void SortItems(CollectionSortCallback compare);
    // Items again from the collection; album covers are composed again.
    void ReloadItems();

    // Items run down, then across: a view one item high holds them in one
    // row that scrolls sideways.
    void SetOneRow();

    void SelectAll();
    void DeselectAll();
    void SelectById(int id);
    // Scrolls the item into view, or does so when its addition reaches the view.
    void ShowById(int id);
    bool IsSelected(int index) const;
    bool HasSelection() const;
    std::vector<int> GetSelectedItems() const;
    void RemoveSelectedItems();
    // The object id of the item, -1 when there is no such item.
    int GetItemParam(int index) const;
    int GetItemCount() const;
    void RedrawAllItems();
    void RedrawItem(int index);
    bool IsItemVisible(int index) const;

    // Draws one item through the renderer, lent this view for the call.
    virtual int DrawItem(bool selected, bool focused, int index, QPainter& dc, const QRect& bounds);
    virtual void OnCollectionEvent(const ArgList& args);

    // Called by the renderer when it queued an item of this view: one
    // queued call per paint asks for the batch.
    void NotifyRequestsWaiting();
    // The batch (message 1027): every queued item of this view whose key
    // was not asked for in this showing.
    void RequestThumbnails();
    const std::set<std::string>& GetRequestedKeys() const { return m_requestedKeys; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class IdModel;
    class Delegate;

    void ApplySpacing();
    void OnMessage(const platform::Message& message);
    int FindRow(int id) const;
    // The rows whose cells the viewport shows, as [first, end).
    std::pair<int, int> ShownRows() const;

    std::unique_ptr<IdModel> m_model;
    std::unique_ptr<Delegate> m_delegate;
    std::shared_ptr<platform::MessageTarget> m_target;
    CRenderBase* m_renderer = nullptr;
    ImageDispatch* m_images = nullptr;
    CBaseCollection* m_collection = nullptr;
    Dispatcher* m_lookup = nullptr;
    CLiveImageCache* m_cache = nullptr;
    int m_pendingSelection = 0;
    int m_pendingShow = 0;
    std::string m_emptyText;
    int m_multipleSelection;
    ItemCallback m_click = nullptr;
    void* m_clickUser = nullptr;
    ItemCallback m_itemMenu = nullptr;
    void* m_itemMenuUser = nullptr;
    ItemCallback m_backgroundMenu = nullptr;
    void* m_backgroundMenuUser = nullptr;
    ItemCallback m_activate = nullptr;
    void* m_activateUser = nullptr;
    KeyCallback m_key = nullptr;
    void* m_keyUser = nullptr;
    NotifyCallback m_loaded = nullptr;
    void* m_loadedUser = nullptr;
    RefPtr<CLiveEvent> m_event;
    std::uint32_t m_cookie = 0;
    std::set<std::string> m_requestedKeys;
    // Ids removed before their addition reached the view.
    std::unordered_set<int> m_removedUnseen;
    std::string m_cullKey;
    bool m_requestsPosted = false;
    // Set while a paint whose region is not one rectangle draws its items.
    bool m_clipItems = false;
};
