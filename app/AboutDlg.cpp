/*
 * Builds the About box from a dialog template that is registered on first use. CreateDlgItem makes
 * the two links itself, leaves the other controls to the base class and keeps pointers to those it
 * fills; OnInitDialog then sets the version text, which needs its label to exist by that time.
 */
#include "app/AboutDlg.h"

#include "core/text/StartupStringIds.h"
#include "core/text/StringTable.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/StaticLink.h"
#include "ui/controls/VersionInfoReader.h"

#include <QCoreApplication>
#include <QLabel>

#include <utility>

namespace {

// The trademark line's own id: the dialog finds its static by it.
constexpr int kTrademarkId = 2111;

QString Text(unsigned id)
{
    // An id without a string gives an empty text, not an error.
    return QString::fromStdString(LoadStringResource(id).value_or(std::string()));
}

// "<product> is a trademark of <company>." from the running program's
// version information.
QString TrademarkLine()
{
    CVersionInfoReader version;
    // Both names are needed for the sentence, so a failed read or one empty name gives the fixed
    // line instead.
    if (!version.Read(QCoreApplication::applicationFilePath().toStdString()) || version.GetProductName().empty() ||
        version.GetCompanyName().empty())
        return QStringLiteral("Project Tulk is a trademark of its makers.");
    return QStringLiteral("%1 is a trademark of %2.")
        .arg(QString::fromStdString(version.GetProductName()), QString::fromStdString(version.GetCompanyName()));
}

int TemplateId()
{
    // The static's initialiser runs once, so the template is registered on the first call and
    // later dialogs reuse it.
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({CAboutDlg::kTemplateId, "Project Tulk", 220, 104,
                                {{CAboutDlg::kVersionId, K::Static, "", 7, 7, 206, 10},
                                 {IDC_STATIC, K::Frame, "", 7, 21, 206, 1},
                                 {CAboutDlg::kAcknowledgementsId, K::Custom, "", 7, 28, 206, 10},
                                 {CAboutDlg::kWebSiteId, K::Custom, "", 7, 41, 206, 10},
                                 {kTrademarkId, K::Static, "", 7, 56, 206, 18},
                                 {IDC_STATIC, K::Frame, "", 7, 78, 206, 1},
                                 {IDOK, K::OwnerDrawButton, "OK", 163, 83, 50, 16}}});
        return true;
    }();
    return registered ? CAboutDlg::kTemplateId : 0;
}

} // namespace

// The base class is constructed before any member, so the template has to be registered while its
// arguments are evaluated; passing kTemplateId directly would skip that.
CAboutDlg::CAboutDlg(const QString& version, std::function<void()> showAcknowledgements, QWidget* parent)
    : CVadroDlg(TemplateId(), parent, IDS_ABOUT_BANNER, IDB_MESSAGE_BANNER),
      m_versionText(version),
      m_showAcknowledgements(std::move(showAcknowledgements))
{
}

QWidget* CAboutDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    switch (item.id) {
    case kAcknowledgementsId:
        m_acknowledgements = new CStaticLink(Theme());
        m_acknowledgements->setText(QStringLiteral("Copyrights and acknowledgements"));
        // The handler reads m_showAcknowledgements at the click, and an empty function makes the
        // click do nothing.
        m_acknowledgements->SetClickHandler(
            [this](CStaticLink&, void*) {
                if (m_showAcknowledgements)
                    m_showAcknowledgements();
            },
            nullptr);
        return m_acknowledgements;
    case kWebSiteId:
        m_webSite = new CStaticLink(Theme());
        m_webSite->setText(Text(IDS_PRODUCT_WEB_SITE));
        // One string is both the caption and the target, so it must be a usable address.
        m_webSite->SetUrl(Text(IDS_PRODUCT_WEB_SITE));
        return m_webSite;
    default: break;
    }
    // The labels below are used right after the cast, which relies on the base class making a
    // QLabel for a Static item.
    QWidget* control = CVadroDlg::CreateDlgItem(item);
    if (item.id == kVersionId) {
        m_version = qobject_cast<QLabel*>(control);
        m_version->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    } else if (item.id == kTrademarkId) {
        m_trademark = qobject_cast<QLabel*>(control);
        m_trademark->setText(TrademarkLine());
    }
    return control;
}

bool CAboutDlg::OnInitDialog()
{
    // The base step comes first, because m_version is null until the controls have been created.
    CVadroDlg::OnInitDialog();
    m_version->setText(m_versionText);
    return true;
}
