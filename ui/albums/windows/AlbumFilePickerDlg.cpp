/*
 * Lets the member pick one file out of the own albums. Selecting an album in the tree fills the
 * caller's collection with the album's files, less those the media kind hides, and OK keeps the
 * GUID of the first selected file. The collection is only borrowed: it is emptied at the start, on
 * each change of album and on OK, and never deleted here. While it is emptied or filled the list
 * is detached from it.
 */
#include "ui/albums/windows/AlbumFilePickerDlg.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DbCall.h"
#include "database/files/LiveFileObject.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "imaging/windows/RenderBase.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/thumbnails/ThumbStyleTable.h"
#include "imaging/windows/ThumbStyles.h"
#include "ui/albums/OwnAlbum.h"
#include "ui/albums/PickerMediaKind.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/albums/windows/AlbumTreeCtrl.h"
#include "ui/controls/DialogTemplate.h"

#include <QMetaObject>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

constexpr const char* kAlbumPickerCullKey = "CAlbumFilePickerDlg";
// The groups are single bits that are joined into one value for the tree.
constexpr int kPublicGroup = 1;
constexpr int kPrivateGroup = 2;
constexpr int kOfflineGroup = 4;

int TemplateId()
{
    // The static initialiser runs once, so the template is registered with the first dialog and
    // not again. The constructor calls this for the base class's argument, which puts the
    // registration ahead of any use of the id.
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({CAlbumFilePickerDlg::kTemplateId, "Media Files", 458, 291,
                                {{IDC_STATIC, K::Static, "Select album:", 7, 7, 173, 9},
                                 {CAlbumFilePickerDlg::kTreeId, K::Custom, "", 7, 18, 173, 246},
                                 {IDC_STATIC, K::Static, "Select file:", 186, 7, 265, 8},
                                 {CAlbumFilePickerDlg::kListId, K::Custom, "", 186, 18, 265, 246},
                                 {IDOK, K::OwnerDrawButton, "&OK", 345, 270, 50, 14},
                                 {IDCANCEL, K::OwnerDrawButton, "&Cancel", 401, 270, 50, 14}}});
        return true;
    }();
    return registered ? CAlbumFilePickerDlg::kTemplateId : 0;
}

using FileObjects = std::vector<std::unique_ptr<CLiveContainerObject>>;

} // namespace

CAlbumFilePickerDlg::CAlbumFilePickerDlg(QWidget* parent, int mediaKind, int includeOffline, CBaseCollection* files,
                                         CLiveOption* settings)
    : CVadroDlg(TemplateId(), parent, IDS_SELECT_FILE_FROM_ALBUM, IDB_ALBUM_BANNER), m_includeOffline(includeOffline),
      m_mediaKind(mediaKind), m_files(files), m_settings(settings)
{
    OnCommandId(IDOK, [this] { OnOk(); });
    // The list is null until CreateDlgItem has made it, and the update may be asked for earlier.
    OnUpdateCommandId(IDOK, [this](CCmdUI& ui) { ui.Enable(m_list != nullptr && m_list->HasSelection()); });
    SetIdleUpdateUI(true);
}

CAlbumFilePickerDlg::~CAlbumFilePickerDlg()
{
    // The list is a child, destroyed after the renderer it would still ask.
    if (m_list) {
        m_list->DetachCollection();
        m_list->AttachRenderer(nullptr);
    }
}

QWidget* CAlbumFilePickerDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id == kTreeId)
        return m_tree = new CAlbumTreeCtrl(Theme());
    if (item.id == kListId)
        return m_list = new CThumbCtrl(0);
    return CVadroDlg::CreateDlgItem(item);
}

bool CAlbumFilePickerDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    if (m_files)
        ClearCollection(m_files, false);
    m_renderer = CreateThumbRenderer(Theme(), kThumbStyleMedium);
    m_renderer->SetGreyUnavailableMedia(false);
    (void)m_list->Init(kAlbumPickerCullKey, m_renderer.get(), GetImageDispatch(), nullptr, GetDBDispatch(),
                       dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache()));
    // Activation ends the dialog as OK does, once the click is handled.
    m_list->SetActivateCallback(
        [](int, void* dialog) {
            auto* const self = static_cast<CAlbumFilePickerDlg*>(dialog);
            // OnOk detaches the collection and ends the dialog, which must not happen while the
            // list is still inside its own callback. With the dialog as the context object, Qt
            // drops the queued call if the dialog is destroyed first.
            QMetaObject::invokeMethod(self, [self] { (void)self->OnCommand(IDOK); }, Qt::QueuedConnection);
        },
        this);
    m_list->SetCollectionNotifyCallback([](void* dialog) { static_cast<CAlbumFilePickerDlg*>(dialog)->SortList(); },
                                        this);
    // Connected before the tree is filled, so that a selection made by SelectAlbum below loads the
    // files just as a click does.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnAlbumSelected(); });
    // Public albums are always asked for. With offline but without private albums the value is 1 |
    // 4 = 5.
    int groups = kPublicGroup;
    if (m_includePrivate != 0)
        groups |= kPrivateGroup;
    if (m_includeOffline != 0)
        groups |= kOfflineGroup;
    (void)m_tree->ShowOwnAlbums(groups);
    // An album that is not in the tree leaves it without selection.
    if (!m_albumGuid.empty() && m_tree->SelectAlbum(m_albumGuid) == 0)
        m_albumGuid.clear();
    return true;
}

void CAlbumFilePickerDlg::SortList()
{
    // The sort order used when there are no settings.
    std::uint32_t sortBy = 1;
    if (m_settings)
        (void)m_settings->GetDWORD("SortBy", sortBy);
    SortThumbCtrl(static_cast<int>(sortBy), m_list);
}

void CAlbumFilePickerDlg::OnAlbumSelected()
{
    m_albumGuid = m_tree->GetSelectedAlbumGuid();
    // Detached before the collection is cleared, so the list does not hold on to objects that are
    // about to go. On the early returns below it stays detached.
    m_list->DetachCollection();
    if (!m_files)
        return;
    ClearCollection(m_files, false);
    const COwnAlbum album(m_albumGuid);
    // The record must carry the selected GUID itself; otherwise the list stays empty.
    if (!album.record() || album.record()->AlbumGUID.GetValue() != m_albumGuid)
        return;
    const std::string albumGuid = m_albumGuid;
    // An empty optional means that the call gave no result, while a failed fetch still returns the
    // objects gathered so far. In both cases the collection is attached below, empty if nothing
    // came.
    std::optional<FileObjects> listing = DB_Call([&albumGuid](CLiveDB& database) {
        FileObjects objects;
        CFetchFilesInAlbumCmd fetch(albumGuid, &objects, nullptr);
        (void)fetch.Execute(database); // an album that cannot be read shows as empty
        return objects;
    });
    if (listing) {
        for (std::unique_ptr<CLiveContainerObject>& object : *listing) {
            const auto* const file = dynamic_cast<CLiveFileObject*>(object.get());
            const CT_FileInfo* const record = file ? file->GetFileRecord() : nullptr;
            // Objects that are no files or have no record are left out, as are hidden kinds. Only
            // those kept are moved into the collection; the rest are freed together with the
            // listing.
            if (record && !IsHiddenByMediaKind(m_mediaKind, record->ContentTypeFlag.GetValue()))
                (void)AddLiveObject(*m_files, std::move(object));
        }
    }
    m_list->AttachCollection(m_files);
    // Sent after attaching, so that the list is already connected to the collection when it
    // reports itself loaded.
    m_files->NotifyLoaded();
}

void CAlbumFilePickerDlg::OnOk()
{
    m_fileGuid.clear();
    // Only the first selected item counts, even if the list holds more.
    const std::vector<int> selected = m_list->GetSelectedItems();
    CLiveObject* object = nullptr;
    if (!selected.empty() && m_files && m_files->GetObjectById(selected.front(), &object)) {
        CLiveObjectPtr<CLiveObject> held;
        held.Attach(object);
        const auto* const file = dynamic_cast<CLiveFileObject*>(object);
        if (const CT_FileInfo* const record = file ? file->GetFileRecord() : nullptr)
            m_fileGuid = record->FileGUID.GetValue();
    }
    m_list->DetachCollection();
    if (m_files)
        ClearCollection(m_files, false);
    // The dialog ends with IDOK even if no file record was found. The GUID is then empty, so a
    // caller has to check it as well as the result.
    done(IDOK);
}
