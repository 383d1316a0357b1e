/*
 * Takes selected files from the choice of a target to the finished copy or move. CopyOrMoveFiles
 * hands them to ToAlbum or ToFolder; both open a chooser on the target remembered in the settings
 * and transfer nothing unless it ends with OK. Only a move to a folder gives files back, because
 * deleting their sources is left to the caller, while a move between albums is carried out here.
 */
#include "ui/albums/windows/FileTransferCommands.h"

#include "core/settings/LiveOption.h"
#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/GuidKeyLess.h"
#include "core/text/StringIds.h"
#include "database/albums/AlbumManager.h"
#include "database/media/MediaTranscodeMgr.h"
#include "imaging/windows/ModalRunner.h"
#include "ui/albums/AlbumFileTransfer.h"
#include "ui/albums/windows/SelectAlbumDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/ShellBrowseDlg.h"
#include "ui/controls/WaitCursor.h"

namespace {

std::string Option(CLiveOption* settings, const char* name)
{
    std::string value;
    if (settings != nullptr)
        (void)settings->GetStdString(name, value);
    return value;
}

void ToAlbum(const std::vector<std::string>& files, bool move, const std::string& shownAlbumGuid,
             CLiveOption* settings, QWidget* parent)
{
    CSelectAlbumDlg chooser(parent, true);
    chooser.ShowNewButton(true);
    chooser.SetSelectedAlbumGuid(Option(settings, "LastSelectedAlbumTargetGuid"));
    const int answer = RunModal(chooser);
    // Two answers are read from the chooser: chosen directs the transfer, picked only updates the
    // remembered option.
    const std::string chosen = chooser.GetSelectedAlbumGuid();
    // The album picked is remembered also when the member cancels.
    if (const std::string& picked = chooser.GetPickedAlbumGuid(); !picked.empty() && settings != nullptr)
        settings->SetString("LastSelectedAlbumTargetGuid", picked, false);
    // The album already shown is refused as a target for copies as well as for moves.
    if (answer != IDOK || chosen.empty() || SameGuidKey(chosen, shownAlbumGuid))
        return;
    const CWaitCursor wait;
    if (move)
        (void)MoveFilesToAlbum(files, chosen, shownAlbumGuid);
    else
        (void)CopyFilesToAlbumAndUpdate(files, chosen);
}

std::vector<std::string> ToFolder(const std::vector<std::string>& files, bool move, CLiveOption* settings,
                                  QWidget* parent)
{
    CShellBrowseDlg chooser(QString::fromStdString(Option(settings, "LastShellCopyFolder")), parent, settings);
    chooser.SetAllowNewFolder(true);
    if (RunModal(chooser) != IDOK || chooser.GetPathStd().empty())
        return {};
    const std::string folder = chooser.GetPathStd();
    // Stored before any copying, so the folder is remembered even if the copy is stopped or fails.
    if (settings != nullptr)
        settings->SetString("LastShellCopyFolder", folder, false);
    // The question is asked under the normal cursor, the copies made under
    // the wait cursor.
    const int overwrite = CheckFolderOverwrite(files, folder);
    // Declared outside the block because the result is needed after it; the block's end removes
    // the wait cursor before the notice below can open.
    FolderCopyResult result;
    {
        const CWaitCursor wait;
        result = CopyFilesToFolder(files, folder, overwrite);
    }
    if (result.ownFolder > 0)
        (void)AskPrompt(Prompt{IDS_MOVE_INTO_OWN_FOLDER, {}, {}, PromptKind::Notice});
    if (!move)
        CAlbumManager::NotifyContactsIfOnline();
    (void)MediaTranscodeMgr::GetInstance()->StartTranscoding(0);
    // A cancelled move answers with nothing, even for files already copied, so their sources stay.
    // If 3 of 5 files were copied before the cancel, the caller gets an empty list, not those 3.
    return move && !result.cancelled ? std::move(result.copied) : std::vector<std::string>();
}

} // namespace

std::vector<std::string> CopyOrMoveFiles(const std::vector<std::string>& files, bool toAlbum, bool move,
                                         const std::string& shownAlbumGuid, CLiveOption* settings,
                                         QWidget* parent)
{
    if (files.empty())
        return {};
    if (!toAlbum)
        return ToFolder(files, move, settings, parent);
    ToAlbum(files, move, shownAlbumGuid, settings, parent);
    return {};
}
