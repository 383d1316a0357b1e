/*
 * Edits an album's values and files in a dialog that works on an edit session. OnInitDialog loads
 * the session and puts its values into the controls; SaveValues carries the texts and boxes back,
 * while visibility and access selection go into the session as soon as they are chosen. OK saves
 * the controls and commits the session, and the dialog is accepted only when the commit succeeds.
 * The file list exists only if the template has an item for it, and shows a collection that the
 * session refills. The parent or edited album has to be set before OnInitDialog, which already
 * asks the session for the title and the parent.
 */
#include "ui/albums/windows/AddEditAlbumDlg.h"

#include "app/services/ItemViewerOpener.h"
#include "app/services/StringResource.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/text/StringIds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/windows/ThumbRenderers.h"
#include "netcore/shared/NetworkApplication.h"
#include "ui/albums/FolderFiles.h"
#include "ui/albums/windows/AlbumFileSelectDlg.h"
#include "ui/albums/windows/AlbumAccessDlg.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/controls/BitmapStatic.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/WrapCheckBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <string>
#include <vector>

namespace {

// QLineEdit counts characters, not the bytes of the UTF-8 text the session gets: 40 letters "ä"
// fit into the name and become 80 bytes.
constexpr int kNameLimit = 40;
constexpr int kDescriptionLimit = 60;
// The key under which the list's thumbnail jobs are queued and dropped.
constexpr const char* kAddEditCullKey = "CAddEditAlbumDlg";

} // namespace

// The settings are the caller's if given, else the user's, else the dialog's own. The order of the
// members in the class matters: m_ownSettings and m_settings come before m_session, which is built
// on the reference chosen here.
CAddEditAlbumDlg::CAddEditAlbumDlg(bool showFiles, QWidget* parent, CLiveOption* settings)
    : CVadroDlg(AlbumTemplate(showFiles ? IDD_ALBUM_EDIT_FILES : IDD_ALBUM_EDIT), parent, IDS_ADD_NEW_ALBUM_BANNER,
                IDB_ALBUM_BANNER),
      m_settings(settings != nullptr ? *settings : GetUserSettings() != nullptr ? *GetUserSettings() : m_ownSettings),
      m_showFiles(showFiles), m_session(m_settings),
      m_files(CSelfManagedCollection::Create()), m_renderer(std::make_unique<CThumbRenderSmall>(Theme()))
{
    OnCommandId(IDC_VISIBLE_OFFLINE, [this] { OnVisibility(AlbumVisibility::Offline); });
    OnCommandId(IDC_VISIBLE_PUBLIC, [this] { OnVisibility(AlbumVisibility::Public); });
    OnCommandId(IDC_VISIBLE_PRIVATE, [this] { OnVisibility(AlbumVisibility::Private); });
    OnCommandId(IDC_SELECT_CONTACTS, [this] { OnSelectContactsAndGroups(); });
    // The box is saved at once because SaveValues also switches the rating picture.
    OnCommandId(IDC_ALBUM_ADULT, [this] { SaveValues(); });
    OnCommandId(IDOK, [this] { OnOk(); });
    OnCommandId(IDC_CHOOSE_FILES, [this] { OnChooseFiles(); });
}

CAddEditAlbumDlg::~CAddEditAlbumDlg()
{
    // The list is a child, destroyed after the collection and the renderer
    // it would still ask.
    DetachFileList();
    // Closing detaches only the collection; the renderer stays attached until here, and the list
    // must forget it before m_renderer is destroyed.
    if (m_fileList)
        m_fileList->AttachRenderer(nullptr);
}

void CAddEditAlbumDlg::done(int result)
{
    DetachFileList();
    CVadroDlg::done(result);
}

void CAddEditAlbumDlg::DetachFileList()
{
    if (m_fileList)
        m_fileList->DetachCollection();
}

// Ids are matched before the kind, so an item with a control of its own never ends up as the group
// frame that the remaining Custom items get.
QWidget* CAddEditAlbumDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id == IDC_VISIBLE_OFFLINE || item.id == IDC_VISIBLE_PUBLIC || item.id == IDC_VISIBLE_PRIVATE)
        return new QRadioButton(QString::fromStdString(item.text));
    // The pointer is kept as the sign that there is a files section. It stays null with a template
    // that lacks this item, so its users test it first.
    if (item.id == IDC_ALBUM_FILES)
        return m_fileList = new CThumbCtrl(1);
    if (QWidget* const picture = CreateAlbumPicture(item.id))
        return picture;
    // The long text goes on over a second line.
    if (item.id == IDC_ALLOW_DOWNLOADS)
        return new CWrapCheckBox(QString::fromStdString(item.text));
    if (item.kind == DlgItemKind::Custom)
        return MakeGroupFrame(QString::fromStdString(item.text));
    return CVadroDlg::CreateDlgItem(item);
}

bool CAddEditAlbumDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    SetBannerText(QString::fromStdString(StringFromResource(m_session.TitleId())));
    qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_ALBUM_NAME))->setMaxLength(kNameLimit);
    qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_ALBUM_DESCRIPTION))->setMaxLength(kDescriptionLimit);
    SizeAlbumPictures(*this);
    // The values must be loaded before ShowValues copies them into the controls.
    m_session.Load();
    const bool sub = m_session.HasParent();
    for (const int id : {IDC_PARENT_LABEL, IDC_PARENT_PATH, IDC_PARENT_NOTE})
        ShowDlgItem(id, sub);
    if (sub) {
        // A sub-album is of its top-level album's kind and rating.
        for (const int id : {IDC_VISIBLE_OFFLINE, IDC_VISIBLE_PUBLIC, IDC_VISIBLE_PRIVATE, IDC_CONTACTS_PICTURE,
                             IDC_CONTACTS_SUMMARY, IDC_GROUPS_SUMMARY, IDC_ALBUM_ADULT, IDC_ALBUM_RATING,
                             IDC_SELECT_CONTACTS})
            DisableDlgItem(id);
        qobject_cast<QLabel*>(GetDlgItem(*this, IDC_PARENT_PATH))
            ->setText(QString::fromStdString(m_session.ParentPath()));
    }
    ShowValues();
    if (m_fileList) {
        m_fileList->SetEmptyText(StringFromResource(IDS_ALBUM_EMPTY));
        (void)m_fileList->Init(kAddEditCullKey, m_renderer.get(), GetImageDispatch(), nullptr, GetDBDispatch(),
                               dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache()));
        // The callback captures nothing and gets the dialog back through the untyped pointer. The
        // cast is right only because the pointer passed along is a CAddEditAlbumDlg.
        m_fileList->SetActivateCallback(
            [](int id, void* dialog) { static_cast<CAddEditAlbumDlg*>(dialog)->ViewFile(id); }, this);
    }
    // This comes after Init, so the list has its renderer before the collection is attached for
    // the first time.
    RefreshFiles();
    auto* name = qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_ALBUM_NAME));
    name->selectAll();
    name->setFocus();
    return true;
}

void CAddEditAlbumDlg::ShowValues()
{
    const AlbumEditValues& values = m_session.Values();
    qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_ALBUM_NAME))->setText(QString::fromStdString(values.name));
    qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_ALBUM_DESCRIPTION))
        ->setText(QString::fromStdString(values.description));
    qobject_cast<QCheckBox*>(GetDlgItem(*this, IDC_ALBUM_ADULT))->setChecked(values.adult);
    qobject_cast<QCheckBox*>(GetDlgItem(*this, IDC_ALLOW_DOWNLOADS))->setChecked(values.allowDownloads);
    UpdateSharing();
}

// Visibility is not read here, since OnVisibility has already stored it. The other values reach
// the session only through this method, so it has to run before anything that takes them from
// there, such as a commit.
void CAddEditAlbumDlg::SaveValues()
{
    AlbumEditValues& values = m_session.Values();
    values.name = qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_ALBUM_NAME))->text().toStdString();
    values.description = qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_ALBUM_DESCRIPTION))->text().toStdString();
    values.adult = qobject_cast<QCheckBox*>(GetDlgItem(*this, IDC_ALBUM_ADULT))->isChecked();
    values.allowDownloads = qobject_cast<QCheckBox*>(GetDlgItem(*this, IDC_ALLOW_DOWNLOADS))->isChecked();
    ShowRating();
}

void CAddEditAlbumDlg::UpdateSharing()
{
    // The radio buttons are set from the session both after loading and after a click, so buttons,
    // access button and summaries follow one value. With Private stored, only the third comparison
    // is true.
    const AlbumVisibility visibility = m_session.Values().visibility;
    const std::pair<int, AlbumVisibility> radios[] = {{IDC_VISIBLE_OFFLINE, AlbumVisibility::Offline},
                                                      {IDC_VISIBLE_PUBLIC, AlbumVisibility::Public},
                                                      {IDC_VISIBLE_PRIVATE, AlbumVisibility::Private}};
    for (const auto& [id, value] : radios)
        qobject_cast<QRadioButton*>(GetDlgItem(*this, id))->setChecked(value == visibility);
    // For a sub-album the button was disabled in OnInitDialog. Without this test a private
    // sub-album would get it enabled again.
    if (!m_session.HasParent())
        EnableDlgItem(IDC_SELECT_CONTACTS, visibility == AlbumVisibility::Private);
    qobject_cast<QLabel*>(GetDlgItem(*this, IDC_CONTACTS_SUMMARY))
        ->setText(QString::fromStdString(m_session.ContactsSummary()));
    qobject_cast<QLabel*>(GetDlgItem(*this, IDC_GROUPS_SUMMARY))
        ->setText(QString::fromStdString(m_session.GroupsSummary()));
    ShowRating();
}

void CAddEditAlbumDlg::ShowRating()
{
    // The adult picture while the album is adult, the general one otherwise.
    static_cast<CBitmapStatic*>(GetDlgItem(*this, IDC_ALBUM_RATING))->SetState(m_session.Values().adult ? 0 : 1);
}

void CAddEditAlbumDlg::RefreshFiles()
{
    if (m_fileList == nullptr)
        return;
    // The list's queued thumbnail jobs go before the objects they are for.
    DetachFileList();
    (void)m_session.RefreshFileThumbnails(*m_files);
    // The list gets the collection back only after the refill. The result of the refresh is not
    // looked at, so the list shows whatever the collection then holds.
    m_fileList->AttachCollection(m_files.get());
}

void CAddEditAlbumDlg::ViewFile(int id)
{
    const std::string fileGuid = FileGuidOf(*m_files, id);
    IItemViewerOpener* const viewer = CurrentInstance<IItemViewerOpener>::Get();
    // Without a GUID for the item, or without a viewer made current, the double click does
    // nothing.
    if (!fileGuid.empty() && viewer != nullptr)
        viewer->OpenItemViewer(this, fileGuid);
}

void CAddEditAlbumDlg::OnChooseFiles()
{
    // The sharing chosen so far is the next album's default, also when this
    // dialog is cancelled afterwards.
    SaveValues();
    m_session.SaveDefaults();
    // The picker works on a copy, so leaving it without a choice keeps the session's files and the
    // list as they were.
    std::vector<std::string> files = m_session.Files();
    if (!ChooseAlbumFiles(files, m_settings, this))
        return;
    m_session.SetFiles(files);
    RefreshFiles();
}

void CAddEditAlbumDlg::OnVisibility(AlbumVisibility visibility)
{
    // Stored first, because UpdateSharing takes everything it shows from the session.
    m_session.Values().visibility = visibility;
    UpdateSharing();
}

void CAddEditAlbumDlg::OnSelectContactsAndGroups()
{
    // The access dialog reads the session's selection by reference while it is open, so it writes
    // to a separate object. That object replaces the selection only after OK; a cancel leaves the
    // session untouched.
    CPrivateAccessSelection result;
    // The name comes from the edit field, as the session may still hold an older one until
    // SaveValues runs.
    const std::string name = qobject_cast<QLineEdit*>(GetDlgItem(*this, IDC_ALBUM_NAME))->text().toStdString();
    CAlbumAccessDlg dialog(this, name, m_session.Selection(), result);
    if (RunModal(dialog) != IDOK)
        return;
    m_session.ReplaceSelection(result);
    UpdateSharing();
}

void CAddEditAlbumDlg::OnOk()
{
    // Commit sees only the session, so text still in the controls must be saved first. If it
    // fails, the dialog stays open with everything entered and OK can be pressed again.
    SaveValues();
    if (m_session.Commit())
        accept();
}
