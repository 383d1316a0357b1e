/*
 * Puts modal pickers behind the watermark dialogs' questions: a disk picker or an album picker is
 * built on the stack, run, and read out after OK, while the colour question passes straight to the
 * wrapped pickers. A cancelled pick returns false before it writes to the caller's strings.
 */
#include "ui/albums/windows/AlbumFilePickers.h"

#include "imaging/windows/ModalRunner.h"
#include "netcore/shared/NetworkApplication.h"
#include "ui/albums/FolderFiles.h"
#include "ui/albums/windows/AlbumFilePickerDlg.h"
#include "ui/albums/windows/FilePickerDlg.h"
#include "ui/controls/DialogTemplate.h"

#include <vector>

CAlbumFilePickers::CAlbumFilePickers(CBaseCollection* pickerFiles, IWatermarkPickers& colours)
    : m_pickerFiles(pickerFiles), m_colours(colours)
{
}

bool CAlbumFilePickers::PickFile(QWidget* parent, const std::string& folder, std::string* fileGuid)
{
    CFilePickerDlg dialog(kFolderPictures, false, 0, parent, GetUserSettings());
    dialog.SetInitialFolder(folder);
    if (RunModal(dialog) != IDOK)
        return false;
    std::vector<std::string> files;
    dialog.GetSelectedFiles(files);
    // With no file or several files selected the answer is false and fileGuid stays as it was.
    if (files.size() != 1)
        return false;
    *fileGuid = files.front();
    return true;
}

bool CAlbumFilePickers::PickAlbumFile(QWidget* parent, const std::string& albumGuid, std::string* chosenAlbum,
                                      std::string* fileGuid)
{
    CAlbumFilePickerDlg dialog(parent, kFolderPictures, 1, m_pickerFiles, GetUserSettings());
    dialog.SetShowPrivateAlbums(1);
    dialog.SetAlbumGuid(albumGuid);
    if (RunModal(dialog) != IDOK)
        return false;
    *chosenAlbum = dialog.GetAlbumGuid();
    *fileGuid = dialog.GetFileGuid();
    // OK without a selected file also counts as no pick, though both outputs have been written by
    // then.
    return !fileGuid->empty();
}

bool CAlbumFilePickers::PickColor(QWidget* parent, std::uint32_t start, std::uint32_t* chosen)
{
    return m_colours.PickColor(parent, start, chosen);
}
