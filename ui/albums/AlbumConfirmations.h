#pragma once

class CT_AlbumInfo;

// The questions before an album or files are deleted; each answers true only
// for Yes, or at once when the member asked not to be asked again
// ("AlbumDeleteConfirm", "FileDeleteConfirm").
bool ConfirmAlbumDelete(const CT_AlbumInfo* album);
bool ConfirmFileDelete(bool several);
