/*
 * Lets a folder be chosen in a tree and remembers it in the option store. OnInitDialog fills the
 * tree and selects the start folder or else the last one; after that, a change of the current row
 * goes through OnSelectionChanged, which keeps m_path and the New Folder button in step. OK stores
 * the path and closes, while a new folder is made by the replaceable prompt and then selected.
 */
#include "ui/controls/ShellBrowseDlg.h"

#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/FolderAddDlg.h"
#include "ui/controls/ShellTreeCtrl.h"

#include <QDir>
#include <QUuid>

namespace {

constexpr int kBrowseBanner = 16045;

int ShellBrowseTemplateId()
{
    // Registered once, at first use, before CVadroDlg gets the number.
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({CShellBrowseDlg::kTemplateId, "Disk Folder", 220, 200,
                                {{CShellBrowseDlg::kTreeId, K::Custom, "", 7, 7, 206, 160},
                                 {CShellBrowseDlg::kNewFolderId, K::OwnerDrawButton, "&New Folder...", 7, 177, 60, 16},
                                 {IDOK, K::OwnerDrawButton, "OK", 109, 177, 50, 16},
                                 {IDCANCEL, K::OwnerDrawButton, "Cancel", 163, 177, 50, 16}}});
        return true;
    }();
    return registered ? CShellBrowseDlg::kTemplateId : 0;
}

} // namespace

CShellBrowseDlg::CShellBrowseDlg(const QString& startFolder, QWidget* parent, CLiveOption* settings)
    : CVadroDlg(ShellBrowseTemplateId(), parent, IDS_CHOOSE_FOLDER, kBrowseBanner), m_settings(settings),
      m_path(startFolder),
      m_prompt([this](QWidget* owner, const QString& folder, QString& created) {
          CFolderAddDlg dialog(owner, m_settings);
          dialog.SetParentFolder(folder);
          if (dialog.exec() != IDOK)
              return false;
          created = dialog.GetCreatedPath();
          return true;
      })
{
    OnCommandId(kNewFolderId, [this] { OnNewFolder(); });
    OnCommandId(IDOK, [this] { OnOk(); });
}

CShellBrowseDlg::~CShellBrowseDlg() = default;

// Only the tree is made here; OnInitDialog uses m_tree without a test, so this must have run by
// then.
QWidget* CShellBrowseDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id != kTreeId)
        return CVadroDlg::CreateDlgItem(item);
    m_tree = new CShellTreeCtrl;
    return m_tree;
}

// Tries it out on disk rather than reading permissions; the random name keeps the probe clear of
// existing entries. True needs both the making and the removing to succeed.
bool CShellBrowseDlg::IsFolderWritable(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString probe = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::Id128));
    return QDir().mkdir(probe) && QDir().rmdir(probe);
}

QString CShellBrowseDlg::LastFolder() const
{
    std::string last;
    if (!m_settings || !m_settings->GetStdString(kLastFolderOption, last))
        return {};
    return QString::fromStdString(last);
}

bool CShellBrowseDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    HideDlgItem(kNewFolderId);
    // Connected before SelectPath below, so that choosing the start folder also sets the path and
    // the button.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnSelectionChanged(current); });
    (void)m_tree->FillFromDesktop();
    if (m_path.isEmpty())
        m_path = LastFolder();
    // A folder that is gone is not selected; the tree then shows the root.
    if (!m_path.isEmpty())
        (void)m_tree->SelectPath(m_path);
    return true;
}

void CShellBrowseDlg::OnSelectionChanged(QTreeWidgetItem* item)
{
    // No row means an empty path, which IsFolderWritable refuses, so the button is then disabled
    // where it is shown.
    m_path = item ? CShellTreeCtrl::ItemPath(item) : QString();
    if (!m_allowNewFolder) {
        HideDlgItem(kNewFolderId);
        return;
    }
    ShowDlgItem(kNewFolderId, true);
    EnableDlgItem(kNewFolderId, IsFolderWritable(m_path));
}

void CShellBrowseDlg::OnNewFolder()
{
    QString created;
    if (!IsFolderWritable(m_path) || !m_prompt || !m_prompt(this, m_path, created))
        return;
    // Stored at once, so the new folder is remembered even if this dialog is then cancelled. The
    // tree is refilled afterwards because rows already read are not read again.
    if (m_settings)
        m_settings->SetString(kLastFolderOption, created.toStdString(), false);
    (void)m_tree->FillFromDesktop();
    (void)m_tree->SelectPath(created);
}

void CShellBrowseDlg::OnOk()
{
    if (m_settings)
        m_settings->SetString(kLastFolderOption, m_path.toStdString(), false);
    done(IDOK);
}
