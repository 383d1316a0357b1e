/*
 * Picks the wording and the settings key for each delete question and leaves the asking to AskYes.
 */
#include "ui/albums/AlbumConfirmations.h"

#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/StringIds.h"
#include "database/albums/AlbumTree.h"

bool ConfirmAlbumDelete(const CT_AlbumInfo* album)
{
    if (!album)
        return false;
    // The tree wording warns that sub-albums go too, so the child test must run before anything is
    // deleted.
    const unsigned text = DB_HasChildAlbums(album) != 0 ? IDS_DELETE_ALBUM_TREE_CONFIRM : IDS_DELETE_ALBUM_CONFIRM;
    return AskYes({text, {}, "AlbumDeleteConfirm", PromptKind::Question});
}

bool ConfirmFileDelete(bool several)
{
    return AskYes({several ? IDS_DELETE_FILES_CONFIRM : IDS_DELETE_FILE_CONFIRM, {}, "FileDeleteConfirm",
                   PromptKind::Question});
}
