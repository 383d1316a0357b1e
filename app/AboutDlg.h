#pragma once

#include <QDialog>

#include <functional>

class CStaticLink;
class QLabel;
class UiTheme;

// The About box: the version text, a link to the acknowledgements (shown
// by the given handler instead of opening a URL), a link to the product's
// web site, the trademark line naming the product and its maker as the
// running program's version information gives them, and OK.
class CAboutDlg : public QDialog {
public:
    CAboutDlg(const UiTheme& theme, const QString& version, std::function<void()> showAcknowledgements,
              QWidget* parent = nullptr);

    QLabel* VersionText() const { return m_version; }
    CStaticLink* AcknowledgementsLink() const { return m_acknowledgements; }
    CStaticLink* WebSiteLink() const { return m_webSite; }
    QLabel* TrademarkText() const { return m_trademark; }

private:
    QLabel* m_version = nullptr;
    CStaticLink* m_acknowledgements = nullptr;
    CStaticLink* m_webSite = nullptr;
    QLabel* m_trademark = nullptr;
    std::function<void()> m_showAcknowledgements;
};
