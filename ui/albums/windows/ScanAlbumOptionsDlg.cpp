/*
 * Lets the member choose a folder to scan and the access of the albums made from it, and stores
 * those choices as settings. OnInitDialog loads the saved values into the controls, and SetAccess
 * keeps the radio buttons, the contacts button and the two summary lines in step with m_access.
 * OnStart checks the folder again, writes the settings, asks about copying where the drive calls
 * for it, and only then accepts. The contact selection and the copy answer are not written to the
 * settings; the caller reads them from the dialog object.
 */
#include "ui/albums/windows/ScanAlbumOptionsDlg.h"

#include "core/settings/LiveOption.h"
#include "core/settings/Prompt.h"
#include "core/text/StringIds.h"
#include "imaging/windows/ModalRunner.h"
#include "ui/albums/AlbumFileTransfer.h"
#include "ui/albums/ScanAlbumBuilder.h"
#include "ui/albums/windows/AlbumAccessDlg.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/albums/windows/ScanAlbumExtOptionsDlg.h"
#include "ui/controls/BitmapStatic.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/ShellBrowseDlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <cstdint>
#include <utility>

namespace {

// The result is dereferenced unchecked, as in CheckBox below, so both need the controls already
// made and of the expected Qt class.
QLineEdit& FolderEdit(const QWidget& dialog)
{
    return *qobject_cast<QLineEdit*>(GetDlgItem(dialog, IDC_SCAN_FOLDER_EDIT));
}

QCheckBox& CheckBox(const QWidget& dialog, int id)
{
    return *qobject_cast<QCheckBox*>(GetDlgItem(dialog, id));
}

} // namespace

CScanAlbumOptionsDlg::CScanAlbumOptionsDlg(QWidget* parent, const std::string& initialFolder, CLiveOption& settings)
    : CVadroDlg(AlbumTemplate(IDD_SCAN_OPTIONS), parent, IDS_SCAN_OPTIONS_BANNER, IDB_ALBUM_BANNER),
      m_initialFolder(initialFolder), m_settings(settings)
{
    OnCommandId(IDC_VISIBLE_OFFLINE, [this] { SetAccess(Access::Offline); });
    OnCommandId(IDC_VISIBLE_PUBLIC, [this] { SetAccess(Access::Public); });
    OnCommandId(IDC_VISIBLE_PRIVATE, [this] { SetAccess(Access::Private); });
    OnCommandId(IDC_SELECT_CONTACTS, [this] { OnSelectContactsAndGroups(); });
    OnCommandId(IDC_SCAN_BROWSE, [this] { OnBrowse(); });
    OnCommandId(IDC_SCAN_OPTIONS, [this] {
        // The nested dialog stores its choices itself on its own OK, so they hold even if this
        // dialog is then cancelled.
        CScanAlbumExtOptionsDlg options(nullptr, m_settings);
        (void)RunModal(options);
    });
    OnCommandId(IDOK, [this] { OnStart(); });
    // Followed while the dialog runs: the folder may appear or go meanwhile.
    OnUpdateCommandId(IDOK, [this](CCmdUI& ui) { ui.Enable(NamesAFolder()); });
    OnUpdateCommandId(IDC_SELECT_CONTACTS, [this](CCmdUI& ui) { ui.Enable(m_access == Access::Private); });
}

CScanAlbumOptionsDlg::~CScanAlbumOptionsDlg() = default;

// Reads the edit box on each call and keeps no copy, so the dialog object must still exist when
// the caller asks for the folder after OK.
std::string CScanAlbumOptionsDlg::Folder() const
{
    return FolderEdit(*this).text().toStdString();
}

// The path of a plain file fails just as a missing path does. The disk is asked on each call, so
// the same text can give a different answer later.
bool CScanAlbumOptionsDlg::NamesAFolder() const
{
    const QString text = FolderEdit(*this).text();
    return !text.isEmpty() && QFileInfo(text).isDir();
}

QWidget* CScanAlbumOptionsDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    // Items known by id must return before the Custom test below, which turns whatever Custom item
    // reaches it into a group frame.
    if (item.id == IDC_VISIBLE_OFFLINE || item.id == IDC_VISIBLE_PUBLIC || item.id == IDC_VISIBLE_PRIVATE)
        return new QRadioButton(QString::fromStdString(item.text));
    if (QWidget* const picture = CreateAlbumPicture(item.id))
        return picture;
    if (item.kind == DlgItemKind::Custom)
        return MakeGroupFrame(QString::fromStdString(item.text));
    return CVadroDlg::CreateDlgItem(item);
}

bool CScanAlbumOptionsDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    // Sub-folders are included unless the settings call puts another value here.
    std::uint32_t subFolders = 1;
    (void)m_settings.GetDWORD("AlbumScanSubDirs", subFolders);
    std::string folder;
    (void)m_settings.GetStdString("LastAlbumScanFolder", folder);
    if (!m_initialFolder.empty())
        folder = m_initialFolder;
    const ScanAlbumBuilder::Settings saved = ScanAlbumBuilder::Settings::Read(m_settings);
    // Offline wins over private: with both flags saved the access is Offline, with only the
    // private one it is Private, and with neither it is Public.
    m_access = saved.offline ? Access::Offline : saved.isPrivate ? Access::Private : Access::Public;
    SizeAlbumPictures(*this);
    // The rating picture follows the adult box: the adult mark while it is
    // checked, the general one otherwise.
    QCheckBox& adult = CheckBox(*this, IDC_ALBUM_ADULT);
    connect(&adult, &QCheckBox::toggled, this, [this](bool checked) {
        static_cast<CBitmapStatic*>(GetDlgItem(*this, IDC_ALBUM_RATING))->SetState(checked ? 0 : 1);
    });
    adult.setChecked(saved.adult);
    // setChecked emits toggled only when the state changes. If the box starts unchecked and the
    // saved value is false, the handler above never runs, so the picture is set here as well.
    static_cast<CBitmapStatic*>(GetDlgItem(*this, IDC_ALBUM_RATING))->SetState(saved.adult ? 0 : 1);
    CheckBox(*this, IDC_SCAN_SUBFOLDERS).setChecked(subFolders != 0);

    QLineEdit& edit = FolderEdit(*this);
    // Only an existing folder can be scanned.
    connect(&edit, &QLineEdit::textChanged, this, [this] { EnableDlgItem(IDOK, NamesAFolder()); });
    edit.setText(QString::fromStdString(folder));
    // textChanged is likewise silent when the text stays the same, as with an empty folder in an
    // empty box, so the button's first state is set directly.
    EnableDlgItem(IDOK, NamesAFolder());
    SetAccess(m_access);
    SetIdleUpdateUI(true);
    return true;
}

// The one place that changes the access once the dialog is up, so that the controls depending on
// it cannot drift from m_access. OnInitDialog calls it with the current value just to bring the
// controls into line.
void CScanAlbumOptionsDlg::SetAccess(Access access)
{
    m_access = access;
    const std::pair<int, Access> radios[] = {
        {IDC_VISIBLE_OFFLINE, Access::Offline}, {IDC_VISIBLE_PUBLIC, Access::Public}, {IDC_VISIBLE_PRIVATE, Access::Private}};
    for (const auto& [id, value] : radios)
        qobject_cast<QRadioButton*>(GetDlgItem(*this, id))->setChecked(value == access);
    EnableDlgItem(IDC_SELECT_CONTACTS, access == Access::Private);
    UpdateSummaries();
}

void CScanAlbumOptionsDlg::UpdateSummaries()
{
    const CPrivateAccessSelection none;
    // Under Offline or Public the lines describe an empty selection, but m_selection itself is
    // kept: going back to Private shows the earlier contacts and groups again.
    const CPrivateAccessSelection& shown = m_access == Access::Private ? m_selection : none;
    qobject_cast<QLabel*>(GetDlgItem(*this, IDC_CONTACTS_SUMMARY))
        ->setText(QString::fromStdString(AccessSummaryLine(shown, false)));
    qobject_cast<QLabel*>(GetDlgItem(*this, IDC_GROUPS_SUMMARY))
        ->setText(QString::fromStdString(AccessSummaryLine(shown, true)));
}

void CScanAlbumOptionsDlg::OnBrowse()
{
    CShellBrowseDlg browse(FolderEdit(*this).text(), this, &m_settings);
    // Setting the text fires the textChanged handler from OnInitDialog, which updates the OK
    // button for the new folder.
    if (RunModal(browse) == IDOK && !browse.GetPath().isEmpty())
        FolderEdit(*this).setText(browse.GetPath());
}

void CScanAlbumOptionsDlg::OnSelectContactsAndGroups()
{
    // The access dialog fills a separate result, so leaving it without OK keeps the previous
    // selection.
    CPrivateAccessSelection result;
    CAlbumAccessDlg dialog(this, std::string(), m_selection, result);
    if (RunModal(dialog) != IDOK)
        return;
    m_selection = std::move(result);
    UpdateSummaries();
}

void CScanAlbumOptionsDlg::OnStart()
{
    if (!NamesAFolder())
        return; // gone since the button was last updated
    const std::string folder = Folder();
    if (!folder.empty())
        m_settings.SetString("LastAlbumScanFolder", folder, false);
    m_settings.SetDWORD("AlbumScanSubDirs", CheckBox(*this, IDC_SCAN_SUBFOLDERS).isChecked() ? 1 : 0, false);
    m_settings.SetDWORD("AlbumScanPrivate", m_access == Access::Private ? 1 : 0, false);
    m_settings.SetDWORD("AlbumScanOffline", m_access == Access::Offline ? 1 : 0, false);
    m_settings.SetDWORD("AlbumScanAdult", CheckBox(*this, IDC_ALBUM_ADULT).isChecked() ? 1 : 0, false);
    // Stays false for a folder on any other drive, where no question is asked.
    m_copyFirst = false;
    // The folder may have been typed as a relative path; it is made absolute so that the drive can
    // be judged from it.
    if (m_drives.IsOnRemovableDrive(QDir(QString::fromStdString(folder)).absolutePath().toStdString())) {
        const int answer = AskImageCopy(m_settings);
        // Any answer but Yes or No keeps the dialog open. The settings above are already written
        // by then, and the next start writes them again.
        if (answer != kPromptYes && answer != kPromptNo)
            return; // the member goes on choosing
        m_copyFirst = answer == kPromptYes;
    }
    accept();
}
