#include "imaging/windows/WatermarkPickers.h"

#include "core/runtime/CurrentInstance.h"
#include "database/tables/ContentType.h"
#include "database/files/FilePathFunctions.h"

#include <QColorDialog>
#include <QFileDialog>

namespace {

class PlainPickers : public IWatermarkPickers {
public:
    bool PickFile(QWidget* parent, const std::string& folder, std::string* fileGuid) override
    {
        const QString path = QFileDialog::getOpenFileName(parent, QString(), QString::fromStdString(folder));
        int typeCode = 0;
        std::string pathGuid;
        return !path.isEmpty() && IsSupportedImageFile(path.toStdString(), typeCode)
               && DB_GetFileGuidForPathStd(path.toStdString(), pathGuid, *fileGuid);
    }
    bool PickAlbumFile(QWidget*, const std::string&, std::string*, std::string*) override { return false; }
    bool PickColor(QWidget* parent, std::uint32_t start, std::uint32_t* chosen) override
    {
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
    static PlainPickers plain;
    return plain;
}
