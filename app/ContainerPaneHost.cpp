/*
 * Answers those requests of the container pane that need no particular frame, passing them to the
 * live collections, the database and the album and editor code; the pure virtual ones are left to
 * a derived class. GetSelectedAlbumGuid builds on the derived class's GetSelectedAlbumRecord, and
 * CopySelectedFiles passes that guid on with the files. File properties look first at the record a
 * view already holds, and at the database only for files that are not read only.
 */
#include "app/ContainerPaneHost.h"

#include "app/LiveCollections.h"
#include "core/live/LiveCollectionManager.h"
#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/files/LiveFileObject.h"
#include "database/tables/Tables.h"
#include "imaging/windows/ModalRunner.h"
#include "netcore/NetworkApplication.h"
#include "ui/albums/windows/FilePropDlg.h"
#include "ui/account/options/ExternalEditors.h"
#include "ui/account/options/windows/EditorSetupPrompt.h"
#include "ui/albums/windows/FileTransferCommands.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/people/HistoryRecorder.h"

namespace {

// The record of a file as a view shows it: other members' files are known
// only so.
bool CopyShownFileRecord(const std::string& fileGuid, CT_FileInfo& into)
{
    const CLiveCollectionManager* const collections = CLiveCollectionManager::GetInstance();
    if (collections == nullptr)
        return false;
    std::vector<CLiveObject*> objects;
    collections->GetObjectsByKey(fileGuid.c_str(), objects);
    bool copied = false;
    // Every object returned is released here, so the loop runs to the end even after a copy has
    // succeeded. A false from CopyTo leaves the next object with the same key its turn.
    for (CLiveObject* object : objects) {
        const auto* const file = dynamic_cast<CLiveFileObject*>(object);
        const CT_FileInfo* const record = file != nullptr ? file->GetFileRecord() : nullptr;
        if (!copied && record != nullptr)
            copied = record->CopyTo(into);
        object->Release();
    }
    return copied;
}

} // namespace

CBaseCollection* IContainerPaneHost::GetLocalAlbumFileCollection() const
{
    return GetLiveCollection(LiveCollectionSlot::ThumbnailFiles);
}

std::string IContainerPaneHost::GetSelectedAlbumGuid() const
{
    const CT_AlbumInfo* const album = GetSelectedAlbumRecord();
    return album != nullptr ? album->AlbumGUID.GetValue() : std::string();
}

void IContainerPaneHost::AddAlbumViewHistory(const std::string& albumKey, const std::string& memberKey)
{
    RecordAlbumViewHistory(albumKey, memberKey);
}

void IContainerPaneHost::EditPicture(const std::string& path)
{
    CLiveOption* const settings = GetUserSettings();
    if (settings == nullptr)
        return;
    CEditorSetupPrompt prompt(nullptr);
    (void)EditWithDefaultEditor(*settings, prompt, path); // a program that does not start is not reported
}

void IContainerPaneHost::EditPictureWith(int firstCommand, int command, const std::string& path)
{
    (void)LaunchEditorByCommand(firstCommand, command, path); // as with the default editor, nothing is reported
}

std::vector<std::string> IContainerPaneHost::CopySelectedFiles(const std::vector<std::string>& files, bool toAlbum,
                                                                bool move)
{
    return CopyOrMoveFiles(files, toAlbum, move, GetSelectedAlbumGuid(), GetUserSettings(), nullptr);
}

int IContainerPaneHost::ShowFileProperties(const std::vector<std::string>& keys, bool readOnly)
{
    // keys.front() below is undefined on an empty list.
    if (keys.empty())
        return IDCANCEL;
    CT_FileInfo first;
    // The view's record is tried first. For a read-only file that no view holds, nothing more is
    // looked up and first keeps its default values.
    if (!CopyShownFileRecord(keys.front(), first) && !readOnly)
        (void)DB_GetFileInfo(keys.front(), &first); // an unknown file leaves the picture layout
    // The first file alone sets the content type: with three keys the second argument is true, yet
    // the flag is still that of keys[0].
    CFilePropDlg dialog(readOnly, keys.size() > 1, first.ContentTypeFlag.GetValue(), nullptr);
    dialog.SetFileList(keys);
    if (readOnly)
        dialog.SetFileInfoSource(&CopyShownFileRecord);
    // The views follow only a description that was written.
    return RunModal(dialog) == IDOK && dialog.IsModified() != 0 ? IDOK : IDCANCEL;
}
