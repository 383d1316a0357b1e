/*
 * Parses an EXIF block with libexif and answers two date tags from it as text. Load has to come
 * first; until it has stored parsed data, the getters give empty strings.
 */
#include "platform/image/ExifReader.h"

#include <libexif/exif-data.h>

struct ExifReader::Data {
    ExifData* exif = nullptr;
    ~Data()
    {
        if (exif)
            exif_data_unref(exif);
    }
};

namespace {

std::string TagText(ExifData* exif, ExifTag tag)
{
    if (!exif)
        return {};
    ExifEntry* const entry = exif_content_get_entry(exif->ifd[EXIF_IFD_EXIF], tag);
    if (!entry)
        return {};
    char text[256] = {};
    exif_entry_get_value(entry, text, sizeof text);
    return text;
}

} // namespace

ExifReader::ExifReader() : m_data(std::make_unique<Data>())
{
}

ExifReader::~ExifReader() = default;

bool ExifReader::Load(std::span<const std::uint8_t> block)
{
    // Replaced before the checks, so that after a refused block no tag of the previous one can be
    // read.
    m_data = std::make_unique<Data>();
    if (block.empty() || block.size() > 0xFFFF)
        return false;
    m_data->exif = exif_data_new_from_data(block.data(), static_cast<unsigned int>(block.size()));
    // libexif can return an object even for data it makes nothing of, so at least one entry must
    // have been found.
    return m_data->exif != nullptr && m_data->exif->ifd[EXIF_IFD_0]->count + m_data->exif->ifd[EXIF_IFD_EXIF]->count > 0;
}

std::string ExifReader::DateTimeDigitized() const
{
    return TagText(m_data->exif, EXIF_TAG_DATE_TIME_DIGITIZED);
}

std::string ExifReader::DateTimeOriginal() const
{
    return TagText(m_data->exif, EXIF_TAG_DATE_TIME_ORIGINAL);
}
