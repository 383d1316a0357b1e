#pragma once

#include "app/services/windows/PPToolTip.h"
#include "core/text/GuidKeyLess.h"
#include "imaging/windows/ThumbCtrl.h"

#include <map>
#include <memory>
#include <string>

class CVadroDragDropCollection;
class IThumbViewerHost;

// The main thumbnail list: the thumbnail view with an HTML tip over every
// item, a message drawn in the empty list that any part of the program sets
// per collection (SetCollectionMessage), the selection count in the main
// frame's status bar and dragging the selected files out. The main container
// pane creates it, installs its callbacks and switches its collections.
// UI thread only.
class CThumbViewer : public CThumbCtrl {
    Q_OBJECT

public:
    // The host stays for the view's life.
    explicit CThumbViewer(IThumbViewerHost& host, QWidget* parent = nullptr);
    ~CThumbViewer() override;

    // The tip and the subscription to the collection messages; false when the
    // view has no parent to live in.
    [[nodiscard]] bool Create(QWidget* parent, int controlId);

    // The album the list shows: false without a collection or without the
    // local album's file collection. For that collection the album selected
    // in the album pane, else the collection's key.
    [[nodiscard]] bool GetCurrentAlbumGuid(std::string& albumGuid) const;
    // The selection count into the status bar and, with a collection, its
    // message blanked (files) or "This album is empty.".
    void UpdateSelectionStatus();
    // The message shown for the collection's empty list; empty when none.
    std::string GetCollectionMessage(const std::string& collectionKey) const;
    // What a drag of the selection carries; no keys when nothing is dragged.
    CVadroDragDropCollection BuildDragCollection() const;
    // The tip text of the item under the point (client coordinates of the
    // list's viewport); empty for none.
    std::string ToolTipTextAt(const QPoint& point) const;
    // The display notification of the tip, the cursor at `cursor` in the
    // viewport: while the main frame is in front the tip moves 5 pixels up
    // and left and its text becomes the item's; otherwise nothing changes.
    void OnToolTipDisplay(QPoint& position, std::string& html, const QPoint& cursor) const;

    void OnCollectionEvent(const ArgList& args) override;


protected:
    void paintEvent(QPaintEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void OnMessage(const platform::Message& message);

    IThumbViewerHost& m_host;
    CPPToolTip m_toolTip;
    std::map<std::string, std::string, GuidKeyLess> m_collectionMessages;
    std::shared_ptr<platform::MessageTarget> m_window;
    // The message last handed to the list's empty-text drawing.
    std::string m_shownMessage;
    // A press on an item, from where a move far enough starts a drag.
    QPoint m_pressPosition;
    bool m_pressOnItem = false;
};
