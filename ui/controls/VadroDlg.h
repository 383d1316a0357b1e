#pragma once

#include "ui/controls/CmdUI.h"
#include "ui/controls/CtlColor.h"

#include <QDialog>

#include <functional>
#include <map>

class CDialogBanner;
class UiTheme;
class QMenu;
struct DialogTemplate;
struct DlgItemTemplate;

// The base of the program's dialogs: built from a dialog template, painted in
// the theme's dialog colour with statics in its text colour and skinned
// buttons on it, with an optional banner strip across the top. Commands of
// its buttons and menus go to the handlers registered by id.
class CVadroDlg : public QDialog, public ICommandTarget, public ICtlColorOwner {
public:
    CVadroDlg(int templateId, QWidget* parent);
    CVadroDlg(int templateId, QWidget* parent, const QString& bannerText, int bannerBitmapId);
    // The banner text from the string table; the bitmap is set (or cleared by 0) always.
    CVadroDlg(int templateId, QWidget* parent, unsigned bannerTextId, int bannerBitmapId);
    ~CVadroDlg() override;

    // Makes the template's controls and runs OnInitDialog, once; the first
    // show does it when nobody did before.
    void InitDialog();
    bool IsInitialized() const { return m_initialized; }

    void SetBannerText(const QString& text);
    const QString& GetBannerText() const;
    // The banner window, or null when the dialog has none.
    CDialogBanner* GetBanner() const;
    void SetIdleUpdateUI(bool on);

    void EnableDlgItem(int id, bool enable);
    void DisableDlgItem(int id) { EnableDlgItem(id, false); }
    void ShowDlgItem(int id, bool show);
    void HideDlgItem(int id) { ShowDlgItem(id, false); }
    // In client coordinates; empty for an unknown item.
    QRect GetDlgItemRect(int id) const;
    void MoveDlgItem(int id, const QRect& rect);
    void OffsetDlgItem(int id, int dx, int dy);
    // Sizes the item to the word-wrapped text and grows the dialog by the
    // growth (dx, dy, never negative); nothing for an unknown item.
    void FitDlgItemText(const QString& text, int id, int& dx, int& dy);

    // Handlers by command id.
    void OnCommandId(int id, std::function<void()> handler);
    void OnUpdateCommandId(int id, std::function<void(CCmdUI&)> handler);
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& cmdUI) override;
    bool HasCommandHandler(int id) const override;
    // Offers every button with an id to its update handler; a push button
    // that has neither an update nor a command handler is disabled when asked.
    void UpdateDialogControls(bool disableIfNoHandler);
    // Offers each item of a menu about to open to the update handlers.
    void OnInitMenuPopup(QMenu& popup);

    std::optional<QBrush> OnCtlColorButton(QWidget& button) override;

    // What the dialog and the controls it makes paint with.
    const UiTheme& Theme() const { return m_theme; }

protected:
    // Grows the dialog and adds the banner when there is a banner text.
    virtual bool OnInitDialog();
    // The control for a template item; derived dialogs choose other classes.
    virtual QWidget* CreateDlgItem(const DlgItemTemplate& item);
    // A group box in the dialog's colours.
    QWidget* MakeGroupFrame(const QString& caption = QString()) const;

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateItems();
    void ApplyStaticColours(QWidget& control) const;

    const UiTheme& m_theme;
    const DialogTemplate* m_template;
    CDialogBanner* m_banner;  // a child; shown only when created at initialisation
    bool m_bannerCreated = false;
    bool m_initialized = false;
    bool m_idleUpdate = false;
    QMetaObject::Connection m_idleConnection;
    std::map<int, std::function<void()>> m_commands;
    std::map<int, std::function<void(CCmdUI&)>> m_updates;
};
