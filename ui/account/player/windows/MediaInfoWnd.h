#pragma once

#include "ui/account/player/ControlBarTexts.h"

#include <QWidget>

class UiTheme;

// The rounded strip of the control bar (child 59649) that shows the item's
// title over its time, current over total, in the theme's colours and font.
class CMediaInfoWnd : public QWidget {
public:
    CMediaInfoWnd(const UiTheme& theme, QWidget* parent);

    void SetInfoText(const QString& text);
    void SetTotalTime(int hours, int minutes, int seconds);
    void SetCurrentTime(int hours, int minutes, int seconds);
    const QString& Title() const { return m_title; }
    const control_bar_texts::Times& Times() const { return m_times; }
    // Two lines of text and the margins around them.
    int PreferredHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const UiTheme& m_theme;
    control_bar_texts::Times m_times;
    QString m_title;
};
