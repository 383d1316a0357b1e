/*
 * Lets the member pick media files from a folder tree and hands back their FileGUIDs. A tree
 * selection runs OnFolderSelected, which lists the folder into m_collection; the thumbnail list
 * shows that collection, and its notification callback calls SortList. OnOk turns the selected ids
 * into GUIDs, may offer local copies, and closes. The list is given raw pointers to the collection
 * and the renderer, so it must be detached from each before that one is emptied or destroyed.
 */
#include "ui/albums/windows/FilePickerDlg.h"

#include "core/live/BaseCollection.h"
#include "core/live/FilePtrList.h"
#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/files/LiveFileObject.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "imaging/windows/RenderBase.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/thumbnails/ThumbStyleTable.h"
#include "imaging/windows/ThumbStyles.h"
#include "ui/albums/DriveKinds.h"
#include "ui/albums/FolderFiles.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/albums/windows/LocalCopyWork.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/ShellTreeCtrl.h"

#include <QApplication>
#include <QMetaObject>

#include <cstdint>

namespace {

constexpr const char* kFilePickerCullKey = "CFilePickerDlg";

// The static's initialiser registers the template on the first call only. The constructor calls
// this while building its base class, so the template exists before CVadroDlg is handed its id.
int FilePickerTemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({CFilePickerDlg::kTemplateId, "Media Files", 458, 291,
                                {{IDC_STATIC, K::Static, "Select folder:", 7, 7, 165, 8},
                                 {CFilePickerDlg::kTreeId, K::Custom, "", 7, 18, 173, 246},
                                 {IDC_STATIC, K::Static, "Select file:", 186, 7, 265, 8},
                                 {CFilePickerDlg::kListId, K::Custom, "", 186, 18, 265, 246},
                                 {CFilePickerDlg::kNewId, K::OwnerDrawButton, "&New...", 7, 270, 50, 14},
                                 {IDOK, K::OwnerDrawButton, "&OK", 345, 270, 50, 14},
                                 {IDCANCEL, K::OwnerDrawButton, "&Cancel", 401, 270, 50, 14}}});
        return true;
    }();
    return registered ? CFilePickerDlg::kTemplateId : 0;
}

} // namespace

CFilePickerDlg::CFilePickerDlg(int mediaKindBits, bool multiple, int copyCheck, QWidget* parent,
                               CLiveOption* settings)
    : CVadroDlg(FilePickerTemplateId(), parent, multiple ? IDS_SELECT_FILES : IDS_SELECT_FILE, IDB_ALBUM_BANNER),
      m_kinds(mediaKindBits), m_multiple(multiple), m_copyCheck(copyCheck), m_settings(settings),
      m_collection(CSelfManagedCollection::Create(nullptr))
{
    OnCommandId(IDOK, [this] { OnOk(); });
    // The null test covers an update that comes before CreateDlgItem has made the list.
    OnUpdateCommandId(IDOK, [this](CCmdUI& ui) { ui.Enable(m_list != nullptr && m_list->HasSelection()); });
    SetIdleUpdateUI(true);
}

CFilePickerDlg::~CFilePickerDlg()
{
    // OnOk or reject may have run this already; here it covers a dialog destroyed without either.
    CloseDown();
    // The list is a child, destroyed after the renderer it would still ask.
    if (m_list)
        m_list->AttachRenderer(nullptr);
}

void CFilePickerDlg::SetDriveKinds(std::shared_ptr<const CDriveKinds> drives)
{
    m_drives = std::move(drives);
}

QWidget* CFilePickerDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id == kTreeId)
        return m_tree = new CShellTreeCtrl;
    if (item.id == kListId)
        return m_list = new CThumbCtrl(m_multiple ? 1 : 0);
    return CVadroDlg::CreateDlgItem(item);
}

bool CFilePickerDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    HideDlgItem(kNewId); // nothing makes folders here
    m_renderer = CreateThumbRenderer(Theme(), kThumbStyleMedium);
    (void)m_list->Init(kFilePickerCullKey, m_renderer.get(), GetImageDispatch(), m_collection.get(), GetDBDispatch(),
                       dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache()));
    // Activation ends the dialog as OK does, once the click is handled.
    m_list->SetActivateCallback(
        [](int, void* dialog) {
            // The dialog is also the context object, so Qt drops the queued call if the dialog is
            // destroyed first.
            QMetaObject::invokeMethod(static_cast<CFilePickerDlg*>(dialog),
                                      [d = static_cast<CFilePickerDlg*>(dialog)] { (void)d->OnCommand(IDOK); },
                                      Qt::QueuedConnection);
        },
        this);
    m_list->SetCollectionNotifyCallback([](void* dialog) { static_cast<CFilePickerDlg*>(dialog)->SortList(); }, this);
    // Connected before SelectPath below, so that selecting the initial folder reaches
    // OnFolderSelected and gets it listed.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnFolderSelected(current); });
    (void)m_tree->FillFromDesktop();
    if (!m_folder.empty())
        (void)m_tree->SelectPath(QString::fromStdString(m_folder));
    return true;
}

void CFilePickerDlg::SortList()
{
    // 1 is the order used when there is no option store.
    std::uint32_t sortBy = 1;
    if (m_settings)
        (void)m_settings->GetDWORD("SortBy", sortBy);
    SortThumbCtrl(static_cast<int>(sortBy), m_list);
}

void CFilePickerDlg::OnFolderSelected(QTreeWidgetItem* item)
{
    if (!item)
        return;
    std::string path = CShellTreeCtrl::ItemPath(item).toStdString();
    if (path.empty())
        return;
    // Paths compare exactly here: two names that differ in case are two folders.
    if (!m_firstFolder && path == m_folder)
        return;
    // m_folder can hold the initial folder before anything has been listed, so the flag lets the
    // first selection through even when the paths are equal. With "/a" preset, selecting "/a"
    // lists it; reporting "/a" again returns above.
    m_firstFolder = false;
    m_folder = path;
    // The list lets go of the collection before it is emptied and refilled, and gets it back only
    // once the listing is complete.
    m_list->DetachCollection();
    ClearCollection(m_collection.get(), false);
    // Only the local path gets the slash, for the listing call; m_folder keeps the tree's form,
    // which the comparison above needs. "/a" becomes "/a/", while "/" stays as it is.
    if (path.back() != '/')
        path += '/';
    m_disk = std::make_unique<CFilePtrList>();
    m_stored = std::make_unique<CFilePtrList>();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A folder that cannot be listed shows what it could list, or nothing.
    (void)ListFolderFiles(path, m_kinds, FolderBrowser::DiskFilePicker, *m_disk, *m_stored, *m_collection);
    QApplication::restoreOverrideCursor();
    m_list->AttachCollection(m_collection.get());
    m_collection->NotifyLoaded();
}

void CFilePickerDlg::OnOk()
{
    // OK can be pressed again after a cancelled copy has left the dialog open, so earlier picks
    // must go first.
    m_result.clear();
    for (const int id : m_list->GetSelectedItems()) {
        CLiveObject* object = nullptr;
        if (!m_collection->GetObjectById(id, &object))
            continue;
        CLiveObjectPtr<CLiveObject> held;
        held.Attach(object);
        const auto* const file = dynamic_cast<CLiveFileObject*>(object);
        // A selected object that is no file, or a file without a record, is left out, so the
        // result can be shorter than the selection or even empty.
        if (const CT_FileInfo* const record = file ? file->GetFileRecord() : nullptr)
            m_result.push_back(record->FileGUID.GetValue());
        if (!m_multiple)
            break;
    }
    if (m_copyCheck != 0 && m_settings) {
        // SetDriveKinds may have supplied the drives already; the default is made only when the
        // check really needs it.
        if (!m_drives)
            m_drives = std::make_shared<CDriveKinds>();
        // Copied files get new GUIDs in m_result itself. On false the dialog stays open with its
        // collection still loaded, so the member can choose again.
        if (!OfferLocalCopies(m_result, *m_settings, *m_drives, this))
            return;
    }
    // Only now, since the ids above are looked up through the collection that this empties.
    CloseDown();
    done(IDOK);
}

// Qt sends Escape and the window's close button through reject, so overriding it covers those ways
// out as well as Cancel.
void CFilePickerDlg::reject()
{
    CloseDown();
    CVadroDlg::reject();
}

// OnOk, reject and the destructor all come here, so it has to bear being run twice: the second
// time the file lists are already null. The list is detached before the collection is cleared, as
// in OnFolderSelected.
void CFilePickerDlg::CloseDown()
{
    if (m_list)
        m_list->DetachCollection();
    if (m_collection)
        ClearCollection(m_collection.get(), false);
    m_disk.reset();
    m_stored.reset();
}
