#include "ui/account/windows/AccountMgmtDlg.h"

#include "core/settings/LiveOption.h"
#include "core/text/TitleStringIds.h"
#include "ui/account/LocalAccounts.h"
#include "ui/controls/ResourceText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

CAccountMgmtDlg::CAccountMgmtDlg(std::string rootKey, CLiveOption& globalSettings, QWidget* parent)
    : QDialog(parent), m_rootKey(std::move(rootKey)), m_global(globalSettings)
{
    setWindowTitle(LoadResourceText(IDS_ACCOUNTS_BANNER));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("The following Project Tulk usernames are available on this computer."), this));
    m_list = new QListWidget(this);
    m_list->setSortingEnabled(true);
    layout->addWidget(m_list);
    m_always = new QCheckBox(QStringLiteral("&Always sign in with the selected account"), this);
    layout->addWidget(m_always);
    auto* link = new QLabel(QStringLiteral("<a href=\"new\">Create a new account or sign in with a different account</a>"), this);
    connect(link, &QLabel::linkActivated, this, [this] { done(kNewAccount); });
    layout->addWidget(link);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Start Project Tulk"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAccountMgmtDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    Fill();
}

void CAccountMgmtDlg::Fill()
{
    CLiveOptionFilter letEverythingThrough;
    for (const std::string& guid : ListLocalAccounts(m_rootKey)) {
        CLiveOption store;
        if (!store.Open(m_rootKey + "\\" + guid, &letEverythingThrough))
            continue;
        store.Register("Username", "Profile", CLiveOption::OPTION_STRING, 0);
        store.Register("ScreenName", "Profile", CLiveOption::OPTION_STRING, 0);
        std::string user;
        std::string screen;
        if (!store.GetString("Username", user) || !store.GetString("ScreenName", screen))
            continue; // not offered, still an account
        auto* item = new QListWidgetItem(QString::fromStdString(user + " (" + screen + ")"));
        item->setData(Qt::UserRole, QString::fromStdString(guid));
        m_list->addItem(item);
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

bool CAccountMgmtDlg::GetSelectedGuid(std::string& guid) const
{
    guid = m_selected;
    return !guid.empty();
}

void CAccountMgmtDlg::accept()
{
    const QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    m_selected = item->data(Qt::UserRole).toString().toStdString();
    m_global.SetString("DefaultUser", m_always->isChecked() ? m_selected : std::string(), false);
    QDialog::accept();
}
