/*
 * Gets a picture to try a watermark on and remembers where it came from. ChoosePreviewPicture
 * takes the settings from the album host, asks the current pickers for a file GUID, resolves that
 * to a path and decodes it. Cancelling or failing at one of these steps ends the call with false.
 */
#include "imaging/windows/WatermarkPreview.h"

#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/files/PathHelpers.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "database/files/LocalPathFrontEnd.h"
#include "imaging/LivePicDecoder.h"
#include "imaging/thumbnails/SizePresets.h"
#include "imaging/watermarks/WatermarkAlbumHost.h"
#include "imaging/windows/WatermarkPickers.h"
#include "ui/controls/MessageDlg.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char* kAlbumOption = "WatermarkPreviewAlbumGUID";
constexpr const char* kFileOption = "WatermarkPreviewFile";

// Registers the option as an empty string on first use, so a first read gives an empty value.
std::string ReadOption(CLiveOption& options, const char* name)
{
    if (!options.IsRegistered(name))
        options.RegisterString(name, "Application", "", true);
    std::string value;
    (void)options.GetStdString(name, value);
    return value;
}

} // namespace

bool ChoosePreviewPicture(QWidget* parent, Bitmap32& picture)
{
    IWatermarkAlbumHost* host = CurrentInstance<IWatermarkAlbumHost>::Get();
    if (host == nullptr)
        return false;
    CLiveOption& options = host->Options();
    IWatermarkPickers& pickers = GetWatermarkPickers();
    std::string fileGuid;
    if (host->HasSharedAlbumWithFiles()) {
        std::string album;
        if (!pickers.PickAlbumFile(parent, ReadOption(options, kAlbumOption), &album, &fileGuid))
            return false;
        // The album is remembered as soon as it is picked, even if the file then fails to decode.
        options.SetString(kAlbumOption, album, true);
    } else {
        std::string folder;
        (void)GetParentFolder(ReadOption(options, kFileOption), folder);
        if (!pickers.PickFile(parent, folder, &fileGuid))
            return false;
    }
    std::string path;
    if (!DB_GetFilenameFromGuid(fileGuid, path))
        return false;
    if (!DecodePreviewPicture(path, picture)) {
        ShowPictureUnreadable(path, parent);
        return false;
    }
    (void)ReadOption(options, kFileOption);
    // Stored only after a successful decode, so an unreadable file never replaces the remembered
    // one. The read before it makes sure the option is registered, as the album branch has not
    // touched it.
    options.SetString(kFileOption, path, true);
    return true;
}

bool DecodePreviewPicture(const std::string& path, Bitmap32& picture)
{
    // Preset 0, in landscape form.
    int width = 0;
    int height = 0;
    GetSizeForPreset(0, width, height);
    // The larger side is passed as the width whichever way round the preset is given: 480 by 640
    // becomes 640 by 480.
    CLivePicDecoder decoder(std::max(width, height), std::min(width, height));
    return decoder.OpenFile(path) && decoder.GetImage(picture);
}

void ShowPictureUnreadable(const std::string& path, QWidget* parent)
{
    std::string text;
    if (LoadFormatString(text, IDS_PICTURE_UNREADABLE, path.c_str()))
        (void)ShowMessageDlgText(text, IDB_MESSAGE_BANNER, parent);
}
