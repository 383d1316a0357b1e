#pragma once

#include <QWidget>

#include <string>

class CBaseCollection;

// The picture viewer of the main container pane. Until the viewer proper
// exists it is blank: it remembers the collection and item it was asked to
// show and draws only a message it was given. UI thread only.
class CImageViewer : public QWidget {
    Q_OBJECT

public:
    explicit CImageViewer(QWidget* parent = nullptr);

    // The collection and the id of the item to show.
    void SetCollection(CBaseCollection* collection, int itemId);
    // Cancels a pending fetch of the shown picture and clears the viewer.
    void Stop();
    void ShowMessage(const std::string& text);
    void ResetToolBar();
    // The viewer's key handling; true when it used the key.
    bool HandleKey(int virtualKey);
    void ToggleFullScreen();

    CBaseCollection* GetCollection() const { return m_collection; }
    int GetItemId() const { return m_itemId; }
    const std::string& GetMessage() const { return m_message; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CBaseCollection* m_collection = nullptr;
    int m_itemId = -1;
    std::string m_message;
};
