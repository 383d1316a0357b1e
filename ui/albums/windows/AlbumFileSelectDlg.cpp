/*
 * Lets the user fill an album from folders on disk: a folder picked in the tree is listed in the
 * upper list, and its files join the lower album list by button, menu or drag. Each list shows its
 * own collection, and the album collection is what OK turns into the resulting guids. ListFolder
 * and CloseDown detach a list before its collection is emptied or given up, and a list is attached
 * again once its new contents or renderer are ready. ChooseAlbumFiles is the way in: it runs the
 * dialog, then a verification pass, and replaces the caller's files after both succeed.
 */
#include "ui/albums/windows/AlbumFileSelectDlg.h"

#include "app/services/ItemViewerOpener.h"
#include "app/services/StringResource.h"
#include "app/services/VadroDragDropCollection.h"
#include "core/live/BaseCollection.h"
#include "core/live/FilePtrList.h"
#include "core/live/LiveObject.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/StringIds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/LiveFileObject.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/windows/RenderBase.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/thumbnails/ThumbStyleTable.h"
#include "imaging/windows/ThumbStyles.h"
#include "ui/albums/DriveKinds.h"
#include "ui/albums/FolderFiles.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/albums/windows/ChooseTypeDlg.h"
#include "ui/albums/windows/LocalCopyWork.h"
#include "ui/albums/windows/VerifyAlbumFilesWork.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/menus/MenuXP.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/GenericProgressDlg.h"
#include "ui/controls/MenuResource.h"
#include "ui/controls/ShellTreeCtrl.h"
#include "ui/controls/SizerBar.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>

#include <cstdint>

namespace {

constexpr const char* kFileSelectCullKey = "CAlbumFileSelectDlg";
constexpr int kSettingsMenu = 14025;
constexpr int kWindowIcon = 14078;
constexpr int kContextMenu = 14380;
// The context menu has its own item ids, so contextMenuEvent has to translate its choice; the
// settings menu uses ids that OnSettingsChoice compares directly.
constexpr int kMenuView = 10384;
constexpr int kMenuAddAll = 10387;
constexpr int kMenuAddSelected = 10385;
constexpr int kMenuRemoveAll = 10388;
constexpr int kMenuRemoveSelected = 10386;
constexpr int kFolderLabelId = 12099;
constexpr int kFilesLabelId = 12101;
constexpr int kAlbumLabelId = 12116;
constexpr int kUpperLineId = 12102;
constexpr int kLowerLineId = 12103;
constexpr int kAlbumRenderer = 4; // after the folder list's four

using D = CAlbumFileSelectDlg;

// Both templates hold the same controls; only their first size and one
// label differ, since the layout table places everything.
void RegisterTemplate(int id, int cx, int cy, const char* filesLabel)
{
    using K = DlgItemKind;
    // Both columns keep a margin of 7. For the large template, cx 538 gives right 531, so the
    // second column starts at 152 and is 531 - 140 - 12 = 379 wide.
    const int right = cx - 7;
    const int column = 140;
    // The rows hang on cy and its half. With cy 372 the folder list spans 34 to 170, its buttons
    // start at 172, the album list spans 202 to 328 and its buttons start at 330. An odd height
    // rounds down: 289 / 2 is 144.
    RegisterDialogTemplate(
        {id,
         "Media Files",
         cx,
         cy,
         {{kFolderLabelId, K::Static, "Select folder:", 7, 24, column, 8},
          {D::kTreeId, K::Custom, "", 7, 34, column, cy - 70},
          {kFilesLabelId, K::Static, filesLabel, column + 12, 24, right - column - 12, 8},
          {D::kFolderListId, K::Custom, "", column + 12, 34, right - column - 12, cy / 2 - 50},
          {D::kAddSelectedId, K::OwnerDrawButton, "&Add Selected", column + 12, cy / 2 - 14, 60, 14},
          {D::kAddAllId, K::OwnerDrawButton, "Add A&ll", column + 74, cy / 2 - 14, 50, 14},
          {D::kViewFolderId, K::OwnerDrawButton, "&View", right - 102, cy / 2 - 14, 50, 14},
          {D::kSettingsId, K::OwnerDrawButton, "&Settings...", right - 50, cy / 2 - 14, 50, 14},
          {kUpperLineId, K::Frame, "", column + 12, cy / 2 + 2, right - column - 12, 1},
          {kAlbumLabelId, K::Static, "Album files: (Drag files from the folder into the album)", column + 12,
           cy / 2 + 6, right - column - 12, 8},
          {D::kAlbumListId, K::Custom, "", column + 12, cy / 2 + 16, right - column - 12, cy / 2 - 60},
          {D::kRemoveSelectedId, K::OwnerDrawButton, "&Remove Selected", column + 12, cy - 42, 66, 14},
          {D::kRemoveAllId, K::OwnerDrawButton, "Remov&e All", column + 80, cy - 42, 56, 14},
          // The album list's activation: a command without a button to show.
          {D::kViewAlbumId, K::OwnerDrawButton, "&View", column + 138, cy - 42, 50, 14},
          {kLowerLineId, K::Frame, "", 7, cy - 24, cx - 14, 1},
          {IDOK, K::OwnerDrawButton, "OK", cx - 120, cy - 20, 50, 14},
          {IDCANCEL, K::OwnerDrawButton, "Cancel", cx - 64, cy - 20, 50, 14}}});
}

void RegisterMenus()
{
    RegisterMenuResource({kSettingsMenu,
                          {MenuPopup("Settings", {MenuItem("File &Name", D::kSortByName),
                                                  MenuItem("File &Date", D::kSortByDate),
                                                  MenuItem("File &Size", D::kSortBySize),
                                                  MenuItem("Media File Type", D::kSortByType), MenuSeparator(),
                                                  MenuItem("&Small", D::kSizeSmall),
                                                  MenuItem("&Medium", D::kSizeMedium),
                                                  MenuItem("&Large", D::kSizeLarge),
                                                  MenuItem("&Largest", D::kSizeLargest), MenuSeparator(),
                                                  MenuItem("Select Media Types...", D::kMediaTypes)})}});
    RegisterMenuResource({kContextMenu,
                          {MenuPopup("Files", {MenuItem("View", kMenuView), MenuItem("Add All", kMenuAddAll),
                                               MenuItem("Add Selected", kMenuAddSelected), MenuSeparator(),
                                               MenuItem("Remove All", kMenuRemoveAll),
                                               MenuItem("Remove Selected", kMenuRemoveSelected)})}});
}

int ChosenTemplate()
{
    // The static initialiser registers both templates and the menus once, on the first dialog. The
    // constructor calls this function for its base class argument, so registration is done before
    // the base receives the template id.
    static const bool registered = [] {
        RegisterTemplate(D::kLargeTemplateId, 538, 372, "Folder files: (Double-click file for larger preview)");
        RegisterTemplate(D::kSmallTemplateId, 455, 289, "Folder files: (Double-click files for larger preview)");
        RegisterMenus();
        return true;
    }();
    const QScreen* const screen = QGuiApplication::primaryScreen();
    // Without a screen, 1024 by 768 stands in, which leads to the large template. The available
    // area leaves out task bars, so a screen slightly taller than 600 can still get the small one.
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    return registered ? D::TemplateFor(area.width(), area.height()) : 0;
}

// The layout: banner space, then the tree beside the two lists with their
// buttons, then OK and Cancel at the bottom right.
std::vector<LayoutEntry> LayoutTable()
{
    // Spacers and end marks have no control to place and carry this id instead.
    constexpr int none = -1;
    // Groups nest by order alone: the seven opened here need their seven LAYOUT_END_GROUP entries,
    // and a lost one would move the controls after it into the wrong group. OnWinMgr answers size
    // queries for the tree, the album list, OK and Cancel. kViewAlbumId has no entry because its
    // button is hidden.
    return {
        {LAYOUT_ROWS | LAYOUT_REST, 0, LayoutMargins(0, 0)},
        {LAYOUT_FIXED, none, 32}, // the banner
        {LAYOUT_FIXED, none, 2},
        {LAYOUT_COLUMNS | LAYOUT_REST, 0, LayoutMargins(4, 4)},
        {LAYOUT_ROWS | LAYOUT_FIT, 0, LayoutMargins(4, 0)},
        {LAYOUT_FIXED, none, 2},
        {LAYOUT_FIXED, kFolderLabelId, 18},
        {LAYOUT_REST, D::kTreeId, 0},
        {LAYOUT_END_GROUP, none, 0},
        {LAYOUT_FIXED, D::kSplitterId, 2},
        {LAYOUT_ROWS | LAYOUT_REST, 0, LayoutMargins(4, 0)},
        {LAYOUT_FIXED, none, 2},
        {LAYOUT_FIXED, kFilesLabelId, 18},
        {LAYOUT_REST, D::kFolderListId, 0},
        {LAYOUT_COLUMNS | LAYOUT_FIT, 0, LayoutMargins(1, 1)},
        {LAYOUT_FIT, D::kAddSelectedId, 0},
        {LAYOUT_FIT, D::kAddAllId, 0},
        {LAYOUT_REST, none, 0},
        {LAYOUT_FIT, D::kViewFolderId, 0},
        {LAYOUT_FIT, D::kSettingsId, 0},
        {LAYOUT_END_GROUP, none, 0},
        {LAYOUT_FIXED, none, 4},
        {LAYOUT_FIXED, kUpperLineId, 2},
        {LAYOUT_FIXED, none, 4},
        {LAYOUT_FIXED, none, 2},
        {LAYOUT_FIXED, kAlbumLabelId, 18},
        {LAYOUT_FIT, D::kAlbumListId, 0},
        {LAYOUT_COLUMNS | LAYOUT_FIT, 0, LayoutMargins(1, 1)},
        {LAYOUT_FIT, D::kRemoveSelectedId, 0},
        {LAYOUT_FIT, D::kRemoveAllId, 0},
        {LAYOUT_END_GROUP, none, 0},
        {LAYOUT_END_GROUP, none, 0},
        {LAYOUT_END_GROUP, none, 0},
        {LAYOUT_FIXED, none, 4},
        {LAYOUT_FIXED, kLowerLineId, 2},
        {LAYOUT_FIXED, none, 4},
        {LAYOUT_COLUMNS | LAYOUT_FIT, 0, LayoutMargins(1, 1)},
        {LAYOUT_REST, none, 0},
        {LAYOUT_FIXED, IDOK, 100},
        {LAYOUT_FIXED, IDCANCEL, 100},
        {LAYOUT_FIXED, none, 3},
        {LAYOUT_END_GROUP, none, 0},
        {LAYOUT_FIXED, none, 3},
        {LAYOUT_END_GROUP, none, 0},
        {LAYOUT_END_TABLE, none, 0},
    };
}

} // namespace

// The table is built here so that it exists when the dialog's constructor passes table.data() to
// CSizeableVadroDlg; the dialog's own members would not be constructed yet at that point.
AlbumFileSelectLayout::AlbumFileSelectLayout() : table(LayoutTable()) {}

CAlbumFileSelectDlg::CAlbumFileSelectDlg(const std::vector<std::string>& albumFileGuids, QWidget* parent,
                                         CLiveOption& settings)
    : CSizeableVadroDlg(ChosenTemplate(), parent, IDS_CHOOSE_ALBUM_FILES, IDB_ALBUM_BANNER, table.data()),
      m_settings(settings), m_fileGuids(albumFileGuids),
      m_folderFiles(CSelfManagedCollection::Create(nullptr)), m_albumFiles(CSelfManagedCollection::Create(nullptr))
{
    (void)m_settings.GetStdString("LastAlbumBrowsedFolder", m_folder);
    // The handlers capture this and read the list pointers when a command runs, so they can be
    // registered here although the lists do not exist yet.
    OnCommandId(IDOK, [this] { OnOk(); });
    OnCommandId(kAddSelectedId, [this] { AddSelected(); });
    OnCommandId(kAddAllId, [this] { AddAll(); });
    OnCommandId(kRemoveSelectedId, [this] { RemoveSelected(); });
    OnCommandId(kRemoveAllId, [this] { RemoveAll(); });
    OnCommandId(kSettingsId, [this] { OnSettings(); });
    OnCommandId(kViewFolderId, [this] { ViewSelection(*m_folderFiles, *m_folderList); });
    OnCommandId(kViewAlbumId, [this] { ViewSelection(*m_albumFiles, *m_albumList); });
    // An update may be asked for before CreateDlgItem has made the lists, so a missing list counts
    // as having no selection and no items.
    const auto hasSelection = [](const CThumbCtrl* list) { return list != nullptr && list->HasSelection(); };
    const auto hasItems = [](const CThumbCtrl* list) { return list != nullptr && list->GetItemCount() > 0; };
    OnUpdateCommandId(kAddSelectedId, [this, hasSelection](CCmdUI& ui) { ui.Enable(hasSelection(m_folderList)); });
    OnUpdateCommandId(kViewFolderId, [this, hasSelection](CCmdUI& ui) { ui.Enable(hasSelection(m_folderList)); });
    OnUpdateCommandId(kAddAllId, [this, hasItems](CCmdUI& ui) { ui.Enable(hasItems(m_folderList)); });
    OnUpdateCommandId(kRemoveSelectedId, [this, hasSelection](CCmdUI& ui) { ui.Enable(hasSelection(m_albumList)); });
    OnUpdateCommandId(kRemoveAllId, [this, hasItems](CCmdUI& ui) { ui.Enable(hasItems(m_albumList)); });
    // Button states come from the update handlers above, so the methods that add, remove or list
    // files do not switch buttons themselves.
    SetIdleUpdateUI(true);
}

CAlbumFileSelectDlg::~CAlbumFileSelectDlg()
{
    // The lists must let go of their collections first, as they are children and outlive the
    // members of this class.
    CloseDown();
    // The lists are children, destroyed after the renderers they would still ask.
    for (CThumbCtrl* list : {m_folderList, m_albumList}) {
        if (list)
            list->AttachRenderer(nullptr);
    }
    if (CLiveImageCache* const cache = dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache()))
        cache->ReleaseImages();
    // Stores the folder listed last, whichever way the dialog ended. The settings object is held
    // by reference and so has to outlive the dialog.
    m_settings.SetString("LastAlbumBrowsedFolder", m_folder, false);
}

void CAlbumFileSelectDlg::SetDriveKinds(std::shared_ptr<const CDriveKinds> drives)
{
    // Optional: OnOk makes a default CDriveKinds when none was set before it runs.
    m_drives = std::move(drives);
}

bool CAlbumFileSelectDlg::IsSmallScreen(int workAreaWidth, int workAreaHeight)
{
    // One short side is enough: 1024 by 600 is small, 801 by 601 is not.
    return workAreaWidth <= 800 || workAreaHeight <= 600;
}

int CAlbumFileSelectDlg::TemplateFor(int workAreaWidth, int workAreaHeight)
{
    return IsSmallScreen(workAreaWidth, workAreaHeight) ? kSmallTemplateId : kLargeTemplateId;
}

std::uint32_t CAlbumFileSelectDlg::Setting(const char* name, std::uint32_t fallback) const
{
    // The call's result is ignored, so the fallback stands unless GetDWORD writes a value.
    std::uint32_t value = fallback;
    (void)m_settings.GetDWORD(name, value);
    return value;
}

QWidget* CAlbumFileSelectDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    // Makes the template's three custom controls and keeps a pointer to each. Until this has run
    // the pointers are null, which is why code that can run early or during teardown checks them.
    if (item.id == kTreeId)
        return m_tree = new CShellTreeCtrl;
    if (item.id == kFolderListId)
        return m_folderList = new CThumbCtrl(1);
    if (item.id == kAlbumListId)
        return m_albumList = new CThumbCtrl(1);
    return CSizeableVadroDlg::CreateDlgItem(item);
}

CRenderBase* CAlbumFileSelectDlg::FolderRenderer() const
{
    // Sizes count from 1 and renderers from 0, so size 4 uses index 3. A stored size outside 1 to
    // 4 falls back to medium instead of indexing past the folder list's renderers. The vector must
    // have been filled by OnInitDialog.
    const int size = m_thumbSize >= 1 && m_thumbSize <= 4 ? m_thumbSize : kThumbStyleMedium;
    return m_renderers[static_cast<std::size_t>(size - 1)].get();
}

bool CAlbumFileSelectDlg::OnInitDialog()
{
    m_thumbSize = static_cast<int>(Setting("ThumbStyleChooser", 2));
    // These three hold the kinds of the current listing; ChooseMediaTypes compares them with the
    // settings to see whether the folder must be listed again.
    m_doImage = Setting("DoScanImage", 1);
    m_doVideo = Setting("DoScanVideo", 1);
    m_doAudio = Setting("DoScanAudio", 1);
    // The splitter's window must exist before the first layout places it.
    m_splitter = new CSizerBar(this);
    (void)m_splitter->Create(this, &WinMgr(), kSplitterId, QRect());
    CSizeableVadroDlg::OnInitDialog();
    CMenuXP::SetXPStyle(*this, true);
    setWindowIcon(LoadIconSized(kWindowIcon, 32));

    // Folder list: small, medium, large, largest; then the album list's medium one.
    // Files chosen here show whole: a movie or a song whose picture is not
    // made yet is not dimmed.
    for (const int style : {1, 2, 3, 4, int{kThumbStyleMedium}}) {
        // The order of insertion is a contract: FolderRenderer takes size minus one, and the album
        // list takes index kAlbumRenderer, the fifth entry. Another style for the folder list
        // would have to move that constant too.
        m_renderers.push_back(CreateThumbRenderer(Theme(), style));
        m_renderers.back()->SetGreyUnavailableMedia(false);
    }
    // The cast gives null when the thumbnail cache is of another type, and both lists are then
    // initialised with a null cache.
    auto* const cache = dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache());
    (void)m_folderList->Init(kFileSelectCullKey, FolderRenderer(), GetImageDispatch(), m_folderFiles.get(), GetDBDispatch(),
                             cache);
    (void)m_albumList->Init(kFileSelectCullKey, m_renderers[kAlbumRenderer].get(), GetImageDispatch(), m_albumFiles.get(),
                            GetDBDispatch(), cache);
    // A double click or Enter in a list views that list's selection.
    m_folderList->SetActivateCallback(
        [](int, void* dialog) { (void)static_cast<CAlbumFileSelectDlg*>(dialog)->OnCommand(kViewFolderId); }, this);
    // The callback is a plain function without captures, so the dialog travels as the pointer
    // argument. Going through OnCommand keeps activation and the View commands on one path.
    m_albumList->SetActivateCallback(
        [](int, void* dialog) { (void)static_cast<CAlbumFileSelectDlg*>(dialog)->OnCommand(kViewAlbumId); }, this);
    HideDlgItem(kViewAlbumId);
    // One row of album files, as high as the layout makes the list.
    m_albumList->SetOneRow();
    m_folderList->SetEmptyText(StringFromResource(IDS_FOLDER_WITHOUT_MEDIA));
    m_albumList->SetEmptyText(StringFromResource(IDS_ALBUM_EMPTY));
    // Sorting hangs on this callback; ListFolder itself has no sort call.
    m_folderList->SetCollectionNotifyCallback(
        [](void* dialog) { static_cast<CAlbumFileSelectDlg*>(dialog)->SortFolderList(); }, this);
    // Drags start from the folder list's items.
    m_folderList->viewport()->installEventFilter(this);
    // Connected before the tree is filled and the stored folder selected, so that this first
    // selection already reaches OnFolderSelected and lists its files.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnFolderSelected(current); });
    (void)m_tree->FillFromDesktop();
    if (!m_folder.empty())
        (void)m_tree->SelectPath(QString::fromStdString(m_folder));
    // The dialog itself takes the drops, so the drag handlers have to work out whether the pointer
    // is over the album list.
    setAcceptDrops(true);

    // The guids given to the constructor become the starting contents of the album list.
    // m_fileGuids is not updated again until OnOk.
    AddFileObjectsByGuid(m_fileGuids, *m_albumFiles);
    // Laid out again now that the album list can say how high its row is:
    // the layouts of the set-up above ran before its renderer existed.
    LayOut();
    return true;
}

bool CAlbumFileSelectDlg::OnWinMgr(int id, LayoutNotify& notify)
{
    // Size queries are answered here and other notifications go to the base class. True means the
    // sizes were filled in; false leaves the query unanswered.
    if (notify.code != WINMGR_SIZE_QUERY)
        return CSizeableVadroDlg::OnWinMgr(id, notify);
    LayoutSizeInfo& info = notify.sizeInfo;
    if (id == IDOK || id == IDCANCEL) {
        // OK and Cancel keep their size.
        const QWidget* const button = GetDlgItem(*this, id);
        if (button == nullptr)
            return false;
        // Setting the maximum to the current size as well keeps the buttons from growing with the
        // dialog.
        info.desiredWidth = info.maxWidth = button->width();
        info.desiredHeight = info.maxHeight = button->height();
        return true;
    }
    // The size check covers layouts that run before the renderers exist: with fewer than five
    // entries the query stays unanswered. Afterwards, an item height of 100, a scroll bar of 16
    // and a frame of 1 give 100 + 16 + 2 + 1 = 119.
    if (id == kAlbumListId && m_renderers.size() > kAlbumRenderer) {
        // Always one row of album files, whole inside the list's frame.
        info.desiredHeight = m_renderers[kAlbumRenderer]->GetItemHeight() +
                             style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * m_albumList->frameWidth() + 1;
        return true;
    }
    // The width is capped at 300 so that extra room goes to the lists; the maximum height is left
    // as it came.
    if (id == kTreeId) {
        info.desiredWidth = 300;
        info.desiredHeight = 300;
        info.maxWidth = 300;
        return true;
    }
    return false;
}

void CAlbumFileSelectDlg::OnFolderSelected(QTreeWidgetItem* item)
{
    // Images are released on each selection change, even when no item is current or the folder
    // turns out to be the one already shown.
    if (CLiveImageCache* const cache = dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache()))
        cache->ReleaseImages();
    if (item == nullptr)
        return;
    const std::string path = CShellTreeCtrl::ItemPath(item).toStdString();
    if (path.empty())
        return;
    // m_treePath stays empty until a folder is really selected, whereas m_folder starts with the
    // stored path. ChooseMediaTypes relies on this to know whether there is a folder to list
    // again.
    m_treePath = path;
    // Paths compare exactly here: two names that differ in case are two folders.
    if (!m_firstFolder && path == m_folder)
        return;
    ListFolder(path);
}

// Shows a folder's files in a fixed order: detach the list, empty the collection, fill it, attach
// again, announce it as loaded. The list therefore never looks at a half-filled collection. The
// path must not be empty, since its last character is read; both callers check that.
void CAlbumFileSelectDlg::ListFolder(const std::string& path)
{
    // Before the first listing OnFolderSelected must not skip a path equal to m_folder, because
    // the stored folder has been read from the settings but not listed. From here on equal paths
    // mean the files are already shown.
    m_firstFolder = false;
    m_folder = path;
    m_folderList->DetachCollection();
    ClearCollection(m_folderFiles.get(), false);
    std::string folder = path;
    // The listing gets a trailing slash, so "/a" becomes "/a/" and "/" stays as it is. m_folder
    // keeps the path as given, so that it still compares equal to the tree's path.
    if (folder.back() != '/')
        folder += '/';
    // Fresh lists for each listing, made after the collection was emptied. As members they live on
    // after this call, until the next listing or CloseDown.
    m_disk = std::make_unique<CFilePtrList>();
    m_stored = std::make_unique<CFilePtrList>();
    // The wanted kinds are combined as flags. With all three switched off the value stays 0,
    // nothing is listed and the list is attached to an empty collection.
    int kinds = 0;
    if (m_doImage != 0)
        kinds |= kFolderPictures;
    if (m_doVideo != 0)
        kinds |= kFolderVideo;
    if (m_doAudio != 0)
        kinds |= kFolderAudio;
    // Override cursors stack, so an early return added before the restore below would leave the
    // wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A folder that cannot be listed shows what it could list, or nothing.
    if (kinds != 0)
        (void)ListFolderFiles(folder, kinds, FolderBrowser::AlbumFileSelect, *m_disk, *m_stored, *m_folderFiles);
    QApplication::restoreOverrideCursor();
    m_folderList->AttachCollection(m_folderFiles.get());
    m_folderFiles->NotifyLoaded();
}

void CAlbumFileSelectDlg::SortFolderList()
{
    // The order is read from the settings each time, so a choice just stored by OnSettingsChoice
    // takes effect without a copy to keep in step.
    SortThumbCtrl(static_cast<int>(Setting("SortByChooser", 1)), m_folderList);
}

void CAlbumFileSelectDlg::AddSelected()
{
    if (!m_folderList->HasSelection())
        return;
    // Notifications are off for the whole batch, so the album list hears of the change once rather
    // than per file. They must be switched on again before ShowLastAlbumFile scrolls to the new
    // item.
    m_albumFiles->SetNotify(false);
    // Set by a real insertion alone: of three selected files with two already in the album, one is
    // added and the list scrolls; if all three are there, it stays where it is.
    bool added = false;
    for (const int id : m_folderList->GetSelectedItems()) {
        CLiveObject* object = nullptr;
        // An id that no longer leads to an object is passed over and the rest of the selection
        // still goes in.
        if (!m_folderFiles->GetObjectById(id, &object))
            continue;
        CLiveObjectPtr<CLiveObject> held;
        held.Attach(object);
        // The album shares the folder's object: the same file, added once.
        if (!m_albumFiles->ContainsKey(object->GetKey().c_str()) && m_albumFiles->InsertObject(object) >= 0)
            added = true;
    }
    m_albumFiles->SetNotify(true);
    if (added)
        ShowLastAlbumFile();
}

void CAlbumFileSelectDlg::ShowLastAlbumFile()
{
    // Files join at the end of the album list, which may lie beyond its edge.
    std::vector<int> ids;
    m_albumFiles->GetIds(ids);
    if (!ids.empty())
        m_albumList->ShowById(ids.back());
}

void CAlbumFileSelectDlg::AddAll()
{
    // Works through the selection, so afterwards the whole folder list stays selected. Files
    // already in the album are passed over by AddSelected.
    m_folderList->SelectAll();
    AddSelected();
}

void CAlbumFileSelectDlg::RemoveSelected()
{
    if (!m_albumList->HasSelection())
        return;
    // The list knows its items by id while the collection removes by key, so each id is turned
    // into its guid first. OnOk reads the collection, so a file removed from the view alone would
    // still be in the result.
    for (const int id : m_albumList->GetSelectedItems()) {
        const std::string guid = FileGuidOf(*m_albumFiles, id);
        if (!guid.empty())
            (void)m_albumFiles->RemoveByKey(guid.c_str());
    }
    m_albumList->RemoveSelectedItems();
    m_albumList->RedrawAllItems();
}

void CAlbumFileSelectDlg::RemoveAll()
{
    // As with AddAll, selecting everything first lets one method do the removal.
    m_albumList->SelectAll();
    RemoveSelected();
}

void CAlbumFileSelectDlg::ViewSelection(CSelfManagedCollection& files, const CThumbCtrl& list)
{
    std::vector<std::string> guids;
    for (const int id : list.GetSelectedItems()) {
        std::string guid = FileGuidOf(files, id);
        if (!guid.empty())
            guids.push_back(std::move(guid));
    }
    // Without a registered viewer, or with no selected item that yields a guid, the command does
    // nothing.
    IItemViewerOpener* const viewer = CurrentInstance<IItemViewerOpener>::Get();
    if (!guids.empty() && viewer != nullptr)
        viewer->OpenItemViewerForList(this, guids);
}

void CAlbumFileSelectDlg::OnSettings()
{
    CContextMenu menu(this, kSettingsMenu, GetDlgItem(*this, kSettingsId), true);
    // Stored sizes and orders start at 1 and the arrays at 0, so a stored 3 checks the third
    // entry. A value out of range leaves that group without a check mark.
    const int sizes[] = {kSizeSmall, kSizeMedium, kSizeLarge, kSizeLargest};
    if (m_thumbSize >= 1 && m_thumbSize <= 4)
        menu.CheckItem(sizes[m_thumbSize - 1], true);
    const int orders[] = {kSortByName, kSortByDate, kSortBySize, kSortByType};
    const std::uint32_t sortBy = Setting("SortByChooser", 1);
    if (sortBy >= 1 && sortBy <= 4)
        menu.CheckItem(orders[sortBy - 1], true);
    OnSettingsChoice(menu.Track());
}

void CAlbumFileSelectDlg::OnSettingsChoice(int command)
{
    // The array order fixes the stored numbers: kSortBySize at index 2 is saved as 3. OnSettings
    // reads them back through arrays of the same order, so both must change together. A command
    // found in neither array nor equal to kMediaTypes has no effect.
    const int orders[] = {kSortByName, kSortByDate, kSortBySize, kSortByType};
    const int sizes[] = {kSizeSmall, kSizeMedium, kSizeLarge, kSizeLargest};
    for (int index = 0; index < 4; ++index) {
        if (command == orders[index]) {
            m_settings.SetDWORD("SortByChooser", static_cast<std::uint32_t>(index + 1), false);
            SortFolderList();
            return;
        }
        if (command == sizes[index]) {
            SetThumbSize(index + 1);
            return;
        }
    }
    if (command == kMediaTypes)
        ChooseMediaTypes();
}

void CAlbumFileSelectDlg::SetThumbSize(int size)
{
    m_thumbSize = size;
    m_settings.SetDWORD("ThumbStyleChooser", static_cast<std::uint32_t>(size), false);
    // Detaching drains the view's jobs of the old size before the items are made again.
    m_folderList->DetachCollection();
    // The renderer is exchanged while no collection is attached. The folder is not read again,
    // since m_folderFiles keeps its objects.
    m_folderList->AttachRenderer(FolderRenderer());
    m_folderList->AttachCollection(m_folderFiles.get());
}

void CAlbumFileSelectDlg::ChooseMediaTypes()
{
    CChooseTypeDlg types(nullptr, &m_settings);
    (void)RunModal(types);
    // The dialog's result is not used; what counts is what the settings hold afterwards.
    const std::uint32_t image = Setting("DoScanImage", 1);
    const std::uint32_t video = Setting("DoScanVideo", 1);
    const std::uint32_t audio = Setting("DoScanAudio", 1);
    // Switching off every kind brings a notice but is accepted, and the folder list then turns up
    // empty.
    if (image == 0 && video == 0 && audio == 0)
        (void)AskPrompt({IDS_NO_MEDIA_TYPES, {}, "WarnNoMediaTypes", PromptKind::Notice});
    // With the same kinds as before, the costly new listing is skipped.
    if (image == m_doImage && video == m_doVideo && audio == m_doAudio)
        return;
    m_doImage = image;
    m_doVideo = video;
    m_doAudio = audio;
    // The same folder again, with the new kinds.
    if (!m_treePath.empty())
        ListFolder(m_treePath);
}

std::unique_ptr<QMimeData> CAlbumFileSelectDlg::FolderSelectionData() const
{
    std::vector<std::string> guids;
    for (const int id : m_folderList->GetSelectedItems()) {
        std::string guid = FileGuidOf(*m_folderFiles, id);
        if (!guid.empty())
            guids.push_back(std::move(guid));
    }
    // Null tells DragOut that there is nothing to drag.
    if (guids.empty())
        return nullptr;
    auto mime = std::make_unique<QMimeData>();
    // The drag carries file paths, not guids, so it can be read by dropEvent as well as by other
    // programs that accept files. A guid without a known path yields an empty string.
    CacheDroppedFileNames(*mime, guids, [](const std::string& guid) {
        std::string path;
        return DB_GetFilenameFromGuid(guid, path) ? path : std::string();
    });
    return mime;
}

void CAlbumFileSelectDlg::DragOut()
{
    std::unique_ptr<QMimeData> mime = FolderSelectionData();
    if (!mime)
        return;
    // exec returns when the drag has ended. Its result is dropped, so even a move leaves the
    // folder list unchanged.
    QDrag drag(this);
    drag.setMimeData(mime.release()); // the drag owns it
    (void)drag.exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

bool CAlbumFileSelectDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (m_folderList != nullptr && watched == m_folderList->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The press is noted but not consumed, so it still reaches the base filter and the
            // list can handle its selection.
            m_dragStart = static_cast<QMouseEvent*>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseMove) {
            const auto* const move = static_cast<QMouseEvent*>(event);
            // A small movement during a click must not start a drag. With a drag distance of 10,
            // moving by 6 and 5 makes 11 and starts one, while 6 and 3 makes 9 and does not.
            if ((move->buttons() & Qt::LeftButton) != 0 &&
                (move->position().toPoint() - m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
                DragOut();
                // The move that started the drag is kept from the list, which would otherwise
                // handle it too.
                return true;
            }
        }
    }
    return CSizeableVadroDlg::eventFilter(watched, event);
}

bool CAlbumFileSelectDlg::OverAlbumList(const QPoint& point) const
{
    // The point is in dialog coordinates while geometry() is relative to the list's parent, so it
    // is mapped there before the test.
    return m_albumList != nullptr && m_albumList->geometry().contains(m_albumList->parentWidget()->mapFrom(this, point));
}

void CAlbumFileSelectDlg::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering answers nothing yet; moving over the album list answers copy.
    event->accept();
    // The enter event has to be accepted all the same, as Qt sends no move events to a widget that
    // refused it.
    event->setDropAction(Qt::IgnoreAction);
}

void CAlbumFileSelectDlg::dragMoveEvent(QDragMoveEvent* event)
{
    if (OverAlbumList(event->position().toPoint()) && event->mimeData()->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CAlbumFileSelectDlg::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    // Position and contents are checked again on the drop itself, since a drag that offers URLs
    // need not yield file names that can be read.
    if (!OverAlbumList(event->position().toPoint()) || !ReadDroppedFileNames(*event->mimeData(), paths) ||
        paths.empty()) {
        event->ignore();
        return;
    }
    std::vector<std::string> guids;
    for (const std::string& path : paths) {
        std::string pathGuid;
        std::string fileGuid;
        if (DB_GetFileGuidForPathStd(path, pathGuid, fileGuid))
            guids.push_back(fileGuid);
    }
    // Only files that have their FileInfo row join: a drop records no new file.
    m_albumFiles->SetNotify(false);
    const int added = AddFileObjectsByGuid(guids, *m_albumFiles);
    m_albumFiles->SetNotify(true);
    if (added > 0)
        ShowLastAlbumFile();
    // Copy is reported whatever the source proposed, so a source offering a move is not told that
    // its files were taken over.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CAlbumFileSelectDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // childAt gives the innermost widget, usually a list's viewport, so the lists are recognised
    // as its ancestors.
    QWidget* const over = childAt(event->pos());
    const bool overFolder = over != nullptr && m_folderList->isAncestorOf(over);
    const bool overAlbum = over != nullptr && m_albumList->isAncestorOf(over);
    CContextMenu menu(this, kContextMenu, event->globalPos());
    // Over a list, the other list's items are removed and the rest enabled to match its contents.
    // Elsewhere the menu keeps both sets, and Add and Remove act on their own lists.
    if (overFolder) {
        menu.RemoveItem(kMenuRemoveAll);
        menu.RemoveItem(kMenuRemoveSelected);
        menu.EnableItem(kMenuView, m_folderList->HasSelection());
        menu.EnableItem(kMenuAddSelected, m_folderList->HasSelection());
        menu.EnableItem(kMenuAddAll, m_folderList->GetItemCount() > 0);
    } else if (overAlbum) {
        menu.RemoveItem(kMenuAddAll);
        menu.RemoveItem(kMenuAddSelected);
        menu.EnableItem(kMenuView, m_albumList->HasSelection());
        menu.EnableItem(kMenuRemoveSelected, m_albumList->HasSelection());
        menu.EnableItem(kMenuRemoveAll, m_albumList->GetItemCount() > 0);
    }
    switch (menu.Track()) {
    case kMenuView:
        // The list under the menu; the folder list when it opened elsewhere.
        (void)OnCommand(overAlbum ? kViewAlbumId : kViewFolderId);
        break;
    case kMenuAddAll:
        AddAll();
        break;
    case kMenuAddSelected:
        AddSelected();
        break;
    case kMenuRemoveAll:
        RemoveAll();
        break;
    case kMenuRemoveSelected:
        RemoveSelected();
        break;
    default:
        break;
    }
}

void CAlbumFileSelectDlg::OnOk()
{
    // The result is taken from the collection, not from the view, so it also includes files that
    // were there from the start and never touched.
    m_albumFiles->GetKeyList(m_fileGuids);
    if (!m_drives)
        m_drives = std::make_shared<CDriveKinds>();
    // On false the dialog stays open. The guids are cleared so that a later Cancel leaves none
    // behind, while the album collection is untouched and the next OK builds the list again.
    if (!OfferLocalCopies(m_fileGuids, m_settings, *m_drives, this)) {
        m_fileGuids.clear();
        return;
    }
    CloseDown();
    done(IDOK);
}

void CAlbumFileSelectDlg::reject()
{
    // Cancelling needs the same teardown as OK, before the base class ends the dialog.
    CloseDown();
    CSizeableVadroDlg::reject();
}

// Runs from OnOk or reject and again from the destructor, so each step has to tolerate repetition.
// The folder collection is emptied, but the album list is merely detached from its files.
// m_fileGuids is left alone, because the caller reads it after the dialog has ended.
void CAlbumFileSelectDlg::CloseDown()
{
    if (m_folderList)
        m_folderList->DetachCollection();
    if (m_folderFiles)
        ClearCollection(m_folderFiles.get(), false);
    if (m_albumList)
        m_albumList->DetachCollection();
    m_disk.reset();
    m_stored.reset();
}

bool ChooseAlbumFiles(std::vector<std::string>& files, CLiveOption& settings, QWidget* parent)
{
    // Work goes on in a separate vector, so files stays unchanged if either dialog is cancelled.
    std::vector<std::string> chosen;
    {
        // The inner scope destroys the browser before the verification starts, so its images are
        // released and its folder is stored by then.
        CAlbumFileSelectDlg browser(files, parent, settings);
        if (RunModal(browser) != IDOK)
            return false;
        browser.GetFileGuids(chosen);
    }
    // An empty choice changes nothing.
    if (chosen.empty())
        return false;
    // The worker receives the address of chosen, which therefore has to outlive this dialog.
    CGenericProgressDlg check(VerifyAlbumFiles, &chosen, QString::fromStdString(StringFromResource(IDS_VERIFYING_FILES)),
                              IDB_ALBUM_BANNER, parent);
    if (RunModal(check) != IDOK)
        return false;
    files = std::move(chosen);
    return true;
}
