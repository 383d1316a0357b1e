#include "filters/spindle/Mp3SourceFilter.h"

#include "filters/spindle/Id3PictureTag.h"
#include "filters/spindle/Mp3FrameStream.h"
#include "platform/com/WideText.h"
#include "platform/dshow/FilterFactory.h"

#include <id3/readers.h>
#include <id3/tag.h>

#include <algorithm>
#include <cstring>

namespace spindle {

using namespace platform;

namespace {

// The picture data of the first attached picture whose format (a three-letter
// image format in ID3v2.2 tags, a MIME type from ID3v2.3 on) and data are
// both there; empty when there is none. id3lib reads only the picture frame
// that Id3PictureTag took out of the file's tag with bounded reads.
std::vector<BYTE> ReadFirstPicture(const FileReader& file)
{
    const std::vector<std::uint8_t> plain = Id3PictureTag(Mp3SourceFilter::kMaxPictureFrame).Extract(file);
    if (plain.empty())
        return {};
    ID3_MemoryReader reader(reinterpret_cast<const char*>(plain.data()), plain.size());
    ID3_Tag tag;
    tag.Link(reader, ID3TT_ID3V2);
    const ID3_Frame* frame = tag.Find(ID3FID_PICTURE);
    if (!frame)
        return {};
    const auto filled = [&](ID3_FieldID id) {
        const ID3_Field* field = frame->GetField(id);
        return field && field->Size() > 0;
    };
    if (!filled(ID3FN_IMAGEFORMAT) && !filled(ID3FN_MIMETYPE))
        return {};
    const ID3_Field* data = frame->GetField(ID3FN_DATA);
    if (!data || data->Size() == 0 || data->Size() > Mp3SourceFilter::kMaxPicture || !data->GetRawBinary())
        return {};
    return std::vector<BYTE>(data->GetRawBinary(), data->GetRawBinary() + data->Size());
}

} // namespace

Mp3SourceFilter::Mp3SourceFilter() : CSource(CLSID_Mp3SourceFilter)
{
    AddPin(std::make_unique<Mp3FrameStream>(this));
}

Mp3SourceFilter::~Mp3SourceFilter()
{
    // The pin's thread reads the file: it goes first.
    m_pins.clear();
}

HRESULT Mp3SourceFilter::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IFileSourceFilter)
        return GetInterface(static_cast<IFileSourceFilter*>(this), object);
    if (iid == IID_IEmbeddedPicture)
        return GetInterface(static_cast<IEmbeddedPicture*>(this), object);
    return CSource::NonDelegatingQueryInterface(iid, object);
}

HRESULT Mp3SourceFilter::Load(LPCOLESTR file, const AM_MEDIA_TYPE*)
{
    if (!file)
        return E_POINTER;
    std::string path;
    if (!Utf16ToUtf8(file, path))
        return E_INVALIDARG;
    const std::lock_guard guard(m_indexLock);
    if (m_file.IsOpen() || !m_path.empty())
        return E_UNEXPECTED; // one file per filter
    switch (m_file.Open(path)) {
    case FileReader::Result::NotFound:
        return HRESULT_FILE_NOT_FOUND;
    case FileReader::Result::Empty:
        return E_HANDLE;
    case FileReader::Result::Ok:
        break;
    }
    m_path = path;
    return S_OK;
}

HRESULT Mp3SourceFilter::GetCurFile(LPOLESTR*, AM_MEDIA_TYPE*)
{
    return E_NOTIMPL;
}

bool Mp3SourceFilter::EnsureIndex()
{
    const std::lock_guard guard(m_indexLock);
    if (!m_indexed && !m_indexFailed && m_file.IsOpen()) {
        const Mp3FrameIndex::ReadBytes read = [this](std::uint64_t offset, std::uint8_t* out, std::size_t count) {
            return m_file.ReadAt(offset, out, count);
        };
        m_indexed = m_index.Build(read, m_file.Size());
        m_indexFailed = !m_indexed;
    }
    return m_indexed;
}

HRESULT Mp3SourceFilter::GetPictureSize(LONG* size)
{
    if (!size)
        return E_POINTER;
    bool loaded = false;
    {
        const std::lock_guard guard(m_indexLock);
        loaded = m_file.IsOpen();
    }
    // The file stays open from the load to the filter's end.
    std::vector<BYTE> picture = loaded ? ReadFirstPicture(m_file) : std::vector<BYTE>{};
    const std::lock_guard guard(m_pictureLock);
    m_picture = std::move(picture);
    m_pictureKnown = !m_picture.empty();
    if (!m_pictureKnown)
        return VFW_E_NOT_FOUND;
    *size = static_cast<LONG>(m_picture.size());
    return S_OK;
}

HRESULT Mp3SourceFilter::GetPicture(BYTE* buffer)
{
    if (!buffer)
        return E_POINTER;
    const std::lock_guard guard(m_pictureLock);
    // The caller sized its buffer by GetPictureSize's answer: copy exactly that.
    if (!m_pictureKnown)
        return VFW_E_NOT_FOUND;
    std::memcpy(buffer, m_picture.data(), m_picture.size());
    return S_OK;
}

HRESULT CreateMp3SourceFilter(IBaseFilter** filter)
{
    return MakeFilter<Mp3SourceFilter>(filter);
}

} // namespace spindle
