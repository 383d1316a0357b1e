#pragma once

#include "ui/controls/WinMgrClient.h"

#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <string>

class UiTheme;

// A painted header strip, 50 pixels high in a layout: a bold title, under it
// a link text that reports clicks, an optional icon at the left and a line at
// the bottom. What the link does is the owner's business.
class CHeaderInfoCtrl : public QWidget, public IWinMgrClient {
    Q_OBJECT

public:
    explicit CHeaderInfoCtrl(const UiTheme& theme, QWidget* parent = nullptr);

    void SetTitle(unsigned stringId);
    void SetTitle(const std::string& text);
    void SetLinkText(unsigned stringId);
    void SetLinkText(const std::string& text);
    void SetIcon(const QPixmap& icon);
    [[nodiscard]] const std::string& Title() const { return m_title; }
    [[nodiscard]] const std::string& LinkText() const { return m_linkText; }
    [[nodiscard]] const QPixmap& Icon() const { return m_icon; }
    // Where the link was last drawn, in screen coordinates.
    [[nodiscard]] QRect GetLinkRect() const;

    bool OnWinMgr(int id, LayoutNotify& notify) override;

signals:
    // "HeaderInfoCtrlLinkClicked": a press on the link text; the control id.
    void LinkClicked(int controlId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const UiTheme& m_theme;
    std::string m_title;
    std::string m_linkText;
    QPixmap m_icon;
    // Client coordinates of the last paint; nothing is clickable before it.
    QRect m_linkRect;
};
