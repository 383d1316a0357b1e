#include "app/AboutDlg.h"

#include "core/text/StartupStringIds.h"
#include "core/text/StringTable.h"
#include "ui/controls/StaticLink.h"
#include "ui/controls/VersionInfoReader.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace {

QString Text(unsigned id)
{
    return QString::fromStdString(LoadStringResource(id).value_or(std::string()));
}

// "<product> is a trademark of <company>." from the running program's
// version information.
QString TrademarkLine()
{
    CVersionInfoReader version;
    if (!version.Read(QCoreApplication::applicationFilePath().toStdString()) || version.GetProductName().empty() ||
        version.GetCompanyName().empty())
        return QStringLiteral("Project Tulk is a trademark of its makers.");
    return QStringLiteral("%1 is a trademark of %2.")
        .arg(QString::fromStdString(version.GetProductName()), QString::fromStdString(version.GetCompanyName()));
}

QFrame* Separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

} // namespace

CAboutDlg::CAboutDlg(const UiTheme& theme, const QString& version, std::function<void()> showAcknowledgements,
                     QWidget* parent)
    : QDialog(parent), m_showAcknowledgements(std::move(showAcknowledgements))
{
    setWindowTitle(QStringLiteral("Project Tulk"));
    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(Text(IDS_ABOUT_BANNER), this);
    QFont bold = banner->font();
    bold.setBold(true);
    banner->setFont(bold);
    layout->addWidget(banner);
    layout->addWidget(Separator(this));
    m_version = new QLabel(version, this);
    m_version->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_version);
    m_acknowledgements = new CStaticLink(theme, this);
    m_acknowledgements->setText(QStringLiteral("Copyrights and acknowledgements"));
    m_acknowledgements->SetClickHandler(
        [this](CStaticLink&, void*) {
            if (m_showAcknowledgements)
                m_showAcknowledgements();
        },
        nullptr);
    layout->addWidget(m_acknowledgements);
    m_webSite = new CStaticLink(theme, this);
    m_webSite->setText(Text(IDS_PRODUCT_WEB_SITE));
    m_webSite->SetUrl(Text(IDS_PRODUCT_WEB_SITE));
    layout->addWidget(m_webSite);
    m_trademark = new QLabel(TrademarkLine(), this);
    layout->addWidget(m_trademark);
    layout->addWidget(Separator(this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
