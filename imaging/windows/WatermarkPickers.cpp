/*
 * Supplies the choosers for the watermark dialogs, with a plain Qt version for when no other is
 * current. GetWatermarkPickers looks for the current instance on each call, so one made current
 * later takes over from the next call. The plain file chooser checks that the picture decodes,
 * then turns its path into a database GUID.
 */
#include "imaging/windows/WatermarkPickers.h"

#include "core/runtime/CurrentInstance.h"
#include "database/files/FilePathFunctions.h"
#include "database/tables/ContentType.h"
#include "imaging/windows/WatermarkPreview.h"
#include "platform/image/Bitmap32.h"
#include "platform/AppFolders.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>

#include <filesystem>

namespace {

// Where the file chooser opens when no folder is given: the user's pictures,
// else the home folder.
QString StartFolder(const std::string& folder)
{
    if (!folder.empty())
        return QString::fromStdString(folder);
    // With an error code, is_directory reports a missing or unreadable folder as false instead of
    // throwing, and the home folder is used.
    std::error_code error;
    const std::filesystem::path pictures = platform::UserDirectory("PICTURES", "Pictures");
    return std::filesystem::is_directory(pictures, error) ? QString::fromStdString(pictures.string())
                                                          : QDir::homePath();
}

class PlainPickers : public IWatermarkPickers {
public:
    bool PickFile(QWidget* parent, const std::string& folder, std::string* fileGuid) override
    {
        const QString chosen = QFileDialog::getOpenFileName(parent, QString(), StartFolder(folder));
        if (chosen.isEmpty())
            return false;
        const std::string path = chosen.toStdString();
        // A file that is no picture is refused before the database hears of it.
        int typeCode = 0;
        Bitmap32 picture;
        if (!IsSupportedImageFile(path, typeCode) || !DecodePreviewPicture(path, picture)) {
            ShowPictureUnreadable(path, parent);
            return false;
        }
        std::string pathGuid;
        // A failed database lookup is reported like a cancelled choice: false.
        return DB_GetFileGuidForPathStd(path, pathGuid, *fileGuid);
    }
    bool PickAlbumFile(QWidget*, const std::string&, std::string*, std::string*) override { return false; }
    bool PickColor(QWidget* parent, std::uint32_t start, std::uint32_t* chosen) override
    {
        // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255. The result
        // is packed back in the same order.
        const QColor initial(static_cast<int>(start & 0xFF), static_cast<int>((start >> 8) & 0xFF),
                             static_cast<int>((start >> 16) & 0xFF));
        const QColor colour = QColorDialog::getColor(initial, parent);
        if (!colour.isValid())
            return false;
        *chosen = static_cast<std::uint32_t>(colour.red()) | (static_cast<std::uint32_t>(colour.green()) << 8)
                  | (static_cast<std::uint32_t>(colour.blue()) << 16);
        return true;
    }
};

} // namespace

IWatermarkPickers& GetWatermarkPickers()
{
    if (IWatermarkPickers* current = CurrentInstance<IWatermarkPickers>::Get())
        return *current;
    // Built on first need and kept until the program ends, so the returned reference stays valid
    // for callers.
    static PlainPickers plain;
    return plain;
}
