#include "imaging/LivePicDecoder.h"

#include "core/files/PathHelpers.h"
#include "database/tables/ContentType.h"
#include "imaging/PluginPictureDecoder.h"
#include "platform/image/ImageFilters.h"
#include "platform/image/PictureBudget.h"

#include <climits>
#include <memory>

namespace {

int Bound(int side)
{
    return side > 0 ? side : INT_MAX;
}

// A file a media plug-in lists by its extension (music, a movie): no
// picture of the image layer, and possibly far larger than any picture.
bool IsMediaPluginFile(const std::string& path)
{
    std::string name;
    if (!GetFileExtension(path, name))
        return false;
    const std::string extension = "." + name;
    return !IsBuiltInImageExtension(extension) && IsComPluginExtension(extension);
}

} // namespace

CLivePicDecoder::CLivePicDecoder(int maxWidth, int maxHeight, std::uint64_t maxPixels)
    : m_maxWidth(Bound(maxWidth)), m_maxHeight(Bound(maxHeight)), m_maxPixels(maxPixels)
{
}

int CLivePicDecoder::ChooseScaleDenominator(int width, int height, int maxWidth, int maxHeight)
{
    for (const int denominator : {8, 4, 2}) {
        if (width / denominator > Bound(maxWidth) && height / denominator > Bound(maxHeight))
            return denominator;
    }
    return 1;
}

bool CLivePicDecoder::OpenFile(const std::string& path)
{
    Close();
    m_budget.emplace(PictureBudget::ForFile(path));
    const platform::DecodeBudget::Scope scope(*m_budget);
    if (IsMediaPluginFile(path))
        return OpenWithPlugin(path);
    if (!m_source.ReadFile(path))
        return false;
    if (!ReadHeader())
        return OpenWithPlugin(path);
    // Camera RAW files are TIFF inside, with sensor data the image layer
    // cannot turn into pixels: a native plug-in that claims their extension
    // reads them, and the image layer keeps them when it cannot. The plug-in
    // reads the file itself, so the bytes read here for the header go: a
    // camera's file is a hundred megabytes, held beside the picture.
    IPluginPictureDecoder* const plugins = GetPluginPictureDecoder();
    if (m_info.type == ImageType::Tiff && plugins && plugins->NativePluginClaims(path) && OpenWithPlugin(path))
        m_source.UseMemory({});
    return true;
}

bool CLivePicDecoder::OpenWithPlugin(const std::string& path)
{
    IPluginPictureDecoder* const plugins = GetPluginPictureDecoder();
    int width = 0;
    int height = 0;
    std::size_t ignored = 0;
    if (!plugins || !plugins->ReadSize(path, width, height) || !Bitmap32::ByteSize(width, height, ignored, m_maxPixels))
        return false;
    m_info.width = m_width = width;
    m_info.height = m_height = height;
    m_path = path;
    m_plugin = true;
    return true;
}

bool CLivePicDecoder::OpenMemory(std::span<const std::uint8_t> bytes)
{
    Close();
    m_budget.emplace(PictureBudget::ForData(bytes));
    const platform::DecodeBudget::Scope scope(*m_budget);
    m_source.UseMemory(bytes);
    return ReadHeader();
}

bool CLivePicDecoder::ReadHeader()
{
    std::size_t ignored = 0;
    if (!ReadImageInfo(m_source.Bytes(), m_info) || !Bitmap32::ByteSize(m_info.width, m_info.height, ignored, m_maxPixels)) {
        Close();
        return false;
    }
    m_scale = IsJpeg() ? ChooseScaleDenominator(m_info.width, m_info.height, m_maxWidth, m_maxHeight) : 1;
    // The library rounds a reduced side up.
    m_width = (m_info.width + m_scale - 1) / m_scale;
    m_height = (m_info.height + m_scale - 1) / m_scale;
    return true;
}

bool CLivePicDecoder::GetImage(Bitmap32& bitmap)
{
    bitmap.Clear();
    if (m_width <= 0 || !m_budget)
        return false;
    const platform::DecodeBudget::Scope scope(*m_budget);
    Bitmap32 decoded;
    if (m_plugin) {
        IPluginPictureDecoder* const plugins = GetPluginPictureDecoder();
        std::size_t ignored = 0;
        if (!plugins || !plugins->Decode(m_path, m_maxWidth == INT_MAX ? -1 : m_maxWidth,
                                                 m_maxHeight == INT_MAX ? -1 : m_maxHeight, decoded)
            || !Bitmap32::ByteSize(decoded.Width(), decoded.Height(), ignored, m_maxPixels))
            return false;
    } else {
        // The decode brings the picture within the box itself, so that only
        // the fitted picture leaves a decode worker.
        const std::unique_ptr<ImageDecoder> decoder = MakeImageDecoder(m_info.type);
        ImageInfo info;
        const DecodeLimits limits{m_maxPixels, m_scale, m_maxWidth == INT_MAX ? 0 : m_maxWidth,
                                  m_maxHeight == INT_MAX ? 0 : m_maxHeight};
        if (!decoder || !decoder->Decode(m_source.Bytes(), limits, decoded, info, m_source.File()))
            return false;
    }
    if (!FitWithinBox(decoded, m_maxWidth, m_maxHeight))
        return false;
    bitmap = std::move(decoded);
    return true;
}

void CLivePicDecoder::Close()
{
    m_source.UseMemory({});
    m_path.clear();
    m_plugin = false;
    m_info = ImageInfo{};
    m_scale = 1;
    m_width = 0;
    m_height = 0;
}
