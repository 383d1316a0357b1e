#pragma once

#include <QHeaderView>
#include <QPixmap>

#include <vector>

class UiTheme;

class QAbstractItemModel;
class QTreeView;

// A list's header in the theme's colours with an up or down arrow at the
// right of the sorted column. The owner keeps the sort state of each column
// here: -1 or 0 or 3 no arrow, 1 up, 2 down.
class CSortHeaderCtrl : public QHeaderView {
public:
    explicit CSortHeaderCtrl(const UiTheme& theme);

    // Becomes the list's header; every column reads -1.
    void Attach(QTreeView& list);
    // A header of its own over the model's columns, for a control that
    // places it itself; every column reads -1.
    void Attach(QAbstractItemModel& model);
    int GetSortImage(int column) const;
    // Resizes the states to the columns first (new ones 0); a column out of
    // range changes nothing else.
    void SetSortImage(int column, int state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintSection(QPainter& painter, int column) const;

    const UiTheme& m_theme;
    QPixmap m_arrows;
    std::vector<int> m_states;
};
