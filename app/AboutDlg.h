#pragma once

#include "ui/controls/VadroDlg.h"

#include <functional>

class CStaticLink;
class QLabel;

// The About box: the version text, a link to the acknowledgements (shown
// by the given handler instead of opening a URL), a link to the product's
// web site, the trademark line naming the product and its maker as the
// running program's version information gives them, and OK, under the
// dialogs' banner.
class CAboutDlg : public CVadroDlg {
public:
    CAboutDlg(const QString& version, std::function<void()> showAcknowledgements, QWidget* parent = nullptr);

    // Null until the dialog is initialised (its first show).
    QLabel* VersionText() const { return m_version; }
    CStaticLink* AcknowledgementsLink() const { return m_acknowledgements; }
    CStaticLink* WebSiteLink() const { return m_webSite; }
    QLabel* TrademarkText() const { return m_trademark; }

    static constexpr int kTemplateId = 5148;
    static constexpr int kVersionId = 2110;
    static constexpr int kAcknowledgementsId = 4047;
    static constexpr int kWebSiteId = 4050;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    QString m_versionText;
    QLabel* m_version = nullptr;
    CStaticLink* m_acknowledgements = nullptr;
    CStaticLink* m_webSite = nullptr;
    QLabel* m_trademark = nullptr;
    std::function<void()> m_showAcknowledgements;
};
