#pragma once

#include "ui/controls/CtrlMsgInfo.h"

#include <QListWidget>

#include <memory>

class QPainter;

class CInPlaceButton;
class CInPlaceEdit;
class UiTheme;

// An editable list of texts: reordered by dragging or with Alt and the
// arrow keys, edited in place (double click or F2) with an optional "..."
// browse button, items deleted with Delete. An item whose text is emptied
// goes away when its edit ends.
class CListSelectBox : public QListWidget, public ICtrlMsgTarget {
public:
    // The edit style bit that asks for the browse button.
    static constexpr unsigned kBrowseButton = 0x4000;
    static constexpr int kEditId = 1;
    static constexpr int kButtonId = 2;

    explicit CListSelectBox(const UiTheme& theme, QWidget* parent = nullptr);
    ~CListSelectBox() override;

    void CreateEditors();
    void SetEditStyle(unsigned style);
    unsigned GetEditStyle() const { return m_editStyle; }
    // -1 edits the current item; an index past the end appends an empty one.
    void BeginEdit(int index);
    // Sets the edit's text while it shows (for browse operations).
    void SetEditText(const QString& text);
    void EndEdit(bool cancelled);
    int OnCtlMsg(const CtrlMsgInfo& info) override;

    void SetReorderAllowed(bool allowed);
    int GetEditedItem() const { return m_edited; }
    CInPlaceEdit* GetEdit() const { return m_edit.get(); }
    CInPlaceButton* GetButton() const { return m_button.get(); }
    // Moves the selected item one place; false at either end.
    [[nodiscard]] bool MoveSelected(int step);

    // Paints one item: selected on the active caption colour with a focus
    // frame, the text 8 pixels in.
    virtual void DrawItem(QPainter& painter, const QRect& rect, int index, bool selected) const;
    // An item's height: the font's text height and external leading.
    virtual int MeasureItem() const;

    virtual bool CanEditItem(int index);
    // True accepts the edited text.
    virtual bool OnEndEdit(int index, bool cancelled);
    // The browse operation of the "..." button.
    virtual void OnAddItem(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // No drag starts while an item is edited.
    void startDrag(Qt::DropActions actions) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Moves the insert marker to the top edge of that item (the bottom of
    // the last for the item count); -1 removes it. The marker inverts a
    // halftone pattern, so drawing it twice leaves the list as it was.
    virtual void DrawInsert(int position);

private:
    bool MayEdit(int index);
    // Where the marker for that position is drawn, empty for none.
    QRect InsertMarkerBounds(int position) const;

    unsigned m_editStyle = kBrowseButton;
    const UiTheme& m_theme;
    std::unique_ptr<CInPlaceEdit> m_edit;
    std::unique_ptr<CInPlaceButton> m_button;
    int m_current = -1;
    int m_edited = -1;
    bool m_editAllowed = true;
    bool m_reorderAllowed = true;
    int m_insertPosition = -1;
};
