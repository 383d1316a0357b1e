/*
 * Implements the plug-in object that recognises audio and video files, reports their metadata and
 * paints a picture for them. TransformFile goes through CanTransformFile, which may choose a size,
 * to RenderPicture, which gives a cover, a stock picture, one frame or a sheet of frames. File
 * facts come by two routes: InstanceFacts probes once and keeps the result in the object, while
 * ChooseImageSize probes anew on each call. ClassifyStreams then decides between sound and video.
 * SetAppCallback must come before calls that need a data bag or set an image size.
 */
#include "plugins/tessera/TesseraImpl.h"

#include "media/graphs/MediaExtensionLists.h"
#include "media/plugins/RgbaDestination.h"
#include "platform/com/WideText.h"
#include "platform/dshow/MediaFilterInterfaces.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/SystemClasses.h"
#include "plugins/tessera/FillFilter.h"
#include "plugins/tessera/PasteFilter.h"
#include "plugins/tessera/PropertiesDialog.h"
#include "plugins/tessera/SheetGrid.h"
#include "plugins/tessera/TesseraModule.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

using namespace platform;

namespace tessera {

namespace {

constexpr std::uint32_t kSheetBackground = 0xFF000000; // opaque black
constexpr std::uint32_t kTileBackground = 0xFF808080;  // opaque mid-grey

// Null and text that can't be converted both give an empty string, so callers need no error path:
// an empty path simply has no extension.
std::string Narrow(LPCWSTR text)
{
    std::string narrow;
    if (text && !Utf16ToUtf8(text, narrow))
        narrow.clear();
    return narrow;
}

std::u16string Wide(std::string_view text)
{
    std::u16string wide;
    // As in Narrow, text that can't be converted becomes empty instead of partly converted.
    if (!Utf8ToUtf16(text, wide))
        wide.clear();
    return wide;
}

// Changes only a to z, whatever the locale, so the bytes of other UTF-8 characters stay intact.
std::string AsciiUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The text after the last dot of the path's last component; empty when there
// is no dot or nothing after it.
std::string_view ExtensionOf(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.b/clip" has no extension, while
    // "/a.b/clip.mp4" gives "mp4".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

bool Listed(const std::vector<std::string>& list, std::string_view extension)
{
    // Keeps a file without an extension from matching an empty entry in a list.
    if (extension.empty())
        return false;
    const std::string wanted = AsciiUpper(std::string(extension));
    for (const std::string& entry : list)
        if (AsciiUpper(entry) == wanted)
            return true;
    return false;
}

MediaExtensionLists& Lists()
{
    return GetMediaExtensionLists();
}

// The caller owns the new string and frees it with SysFreeString.
HRESULT Text(const char16_t* text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocString(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Doesn't test `out`; each caller has already refused a null one.
HRESULT Answer(bool yes, VARIANT_BOOL* out)
{
    *out = yes ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// A target's description: destinations and file sources carry one.
HRESULT DescriptionOf(IUnknown* target, ComPtr<IDataBag>& description)
{
    if (!target)
        return E_POINTER;
    HRESULT hr;
    ComPtr<IRgbaDestination> destination;
    ComPtr<IFileSource> source;
    // A destination is tried first, so a target that offers both interfaces is described as a
    // destination.
    if (SUCCEEDED(target->QueryInterface(IID_IRgbaDestination, destination.OutVoid())))
        hr = destination->GetDescription(description.Out());
    else if (SUCCEEDED(target->QueryInterface(IID_IFileSource, source.OutVoid())))
        hr = source->GetDescription(description.Out());
    else
        return E_NOINTERFACE;
    if (FAILED(hr))
        return hr;
    // A success without a bag is turned into an error, so callers can use `description` without
    // testing it.
    return description ? S_OK : E_POINTER;
}

HRESULT GetDescriptionType(IUnknown* target, std::u16string& type)
{
    ComPtr<IDataBag> description;
    HRESULT hr = DescriptionOf(target, description);
    if (FAILED(hr))
        return hr;
    BSTR text = nullptr;
    hr = description->GetType(&text);
    if (FAILED(hr))
        return hr;
    // A BSTR carries its own length, so embedded nulls survive; a null one counts as an empty
    // type.
    type = text ? std::u16string(text, SysStringLen(text)) : std::u16string();
    SysFreeString(text);
    return S_OK;
}

HRESULT SetDescriptionType(IUnknown* target, LPCWSTR type)
{
    ComPtr<IDataBag> description;
    const HRESULT hr = DescriptionOf(target, description);
    return FAILED(hr) ? hr : description->SetType(type);
}

HRESULT IsDescriptionType(IUnknown* target, std::u16string_view type, bool& yes)
{
    yes = false;
    std::u16string actual;
    const HRESULT hr = GetDescriptionType(target, actual);
    if (FAILED(hr))
        return hr;
    // The match is exact, upper and lower case included.
    yes = actual == type;
    return S_OK;
}

HRESULT GetImageSize(IUnknown* target, std::int32_t* width, std::int32_t* height, std::int32_t* bpp)
{
    if (!target)
        return E_POINTER;
    ComPtr<IRgbaDestination> destination;
    // Reading a size takes a real destination. SetImageSize below works through the description
    // instead, so it also accepts a file source.
    const HRESULT hr = target->QueryInterface(IID_IRgbaDestination, destination.OutVoid());
    return FAILED(hr) ? hr : GetRgbaImageSize(destination.Get(), width, height, bpp);
}

HRESULT SetImageSize(IAppCallback* callback, IUnknown* target, std::int32_t width, std::int32_t height,
                     std::int32_t bpp)
{
    if (!callback)
        return E_POINTER;
    ComPtr<IDataBag> description;
    const HRESULT hr = DescriptionOf(target, description);
    return FAILED(hr) ? hr : SetRgbaImageSize(callback, description.Get(), width, height, bpp);
}

// A packed DIB (header, then 24- or 32-bit rows, bottom-up unless the height
// is negative) as a 32-bit picture; false for anything else or a short block.
bool PictureFromDib(const BYTE* block, std::size_t length, Bitmap32& picture)
{
    BITMAPINFOHEADER header{};
    if (length < sizeof header)
        return false;
    // Copied out because the block need not be aligned for the header.
    std::memcpy(&header, block, sizeof header);
    // A larger header is accepted and skipped by its own biSize. The lowest LONG is refused as a
    // height because its absolute value doesn't fit the type.
    if (header.biSize < sizeof header || header.biSize > length || header.biCompression != BI_RGB
        || (header.biBitCount != 24 && header.biBitCount != 32) || header.biWidth <= 0 || header.biHeight == 0
        || header.biHeight == std::numeric_limits<LONG>::min())
        return false;
    const int width = header.biWidth;
    const int height = std::abs(header.biHeight);
    const std::size_t bytesPerPixel = header.biBitCount / 8u;
    // DIB rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, so the
    // stride is 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * bytesPerPixel + 3) & ~std::size_t{3};
    // Dividing the available bytes avoids a product of stride and height that could overflow, and
    // the picture is created only once the block is known to be long enough.
    if ((length - header.biSize) / stride < static_cast<std::size_t>(height) || !picture.Create(width, height))
        return false;
    const BYTE* bits = block + header.biSize;
    for (int y = 0; y < height; ++y) {
        // A positive height means the last row is stored first: with 3 rows, output row 0 reads
        // source row 2.
        const int sourceRow = header.biHeight > 0 ? height - 1 - y : y;
        const BYTE* in = bits + stride * static_cast<std::size_t>(sourceRow);
        std::uint8_t* out = picture.Row(y);
        for (int x = 0; x < width; ++x, in += bytesPerPixel, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            // The fourth byte of a 32-bit source is ignored, so the result is always opaque.
            out[3] = 255;
        }
    }
    return true;
}

// An empty source gives an empty copy, which TransformFile later reports as E_POINTER.
Bitmap32 Copy(const Bitmap32& picture)
{
    Bitmap32 copy;
    if (!picture.IsEmpty())
        (void)copy.CreateFromBuffer(picture.Bits().data(), picture.Bits().size(), picture.Width(), picture.Height(),
                                    picture.Stride());
    return copy;
}

} // namespace

TesseraImpl::TesseraImpl()
{
    // Paired with the destructor: while an object lives, DllCanUnloadNow doesn't answer that the
    // module may go.
    LockModule();
}

TesseraImpl::~TesseraImpl()
{
    // The callback is released while the module is still locked. The unlock stays last, because
    // the module may be unloaded once its count is zero.
    m_callback.Reset();
    UnlockModule();
}

HRESULT TesseraImpl::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // COM identity needs the same pointer for each IUnknown query, and this class has several
    // interface bases, so the IPlugin one always serves.
    if (iid == IID_IUnknown || iid == IID_IPlugin)
        *object = static_cast<IPlugin*>(this);
    else if (iid == IID_IPluginInfo)
        *object = static_cast<IPluginInfo*>(this);
    else if (iid == IID_IPluginConfig)
        *object = static_cast<IPluginConfig*>(this);
    else if (iid == IID_IMediaInfo)
        *object = static_cast<IMediaInfo*>(this);
    else if (iid == IID_IDataHandler)
        *object = static_cast<IDataHandler*>(this);
    else if (iid == IID_IDataTransform)
        *object = static_cast<IDataTransform*>(this);
    else if (iid == IID_IDataHandlerQuery)
        *object = static_cast<IDataHandlerQuery*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG TesseraImpl::AddRef()
{
    return ++m_count;
}

ULONG TesseraImpl::Release()
{
    // The new count is kept in a local because no member may be read after `delete this`.
    const ULONG left = --m_count;
    if (left == 0)
        delete this;
    return left;
}

// IPlugin

HRESULT TesseraImpl::SetAppCallback(IAppCallback* callback)
{
    if (!callback)
        return E_POINTER;
    m_callback = ComPtr<IAppCallback>::Share(callback);
    return S_OK;
}

HRESULT TesseraImpl::Initialize()
{
    // ChooseImageSize announces kDefaultPictureSide whenever a stock picture will be shown, so
    // start-up fails unless both pictures really have that size.
    const auto isDefault = [](const Bitmap32& picture) {
        return picture.Width() == kDefaultPictureSide && picture.Height() == kDefaultPictureSide;
    };
    return isDefault(AudioPicture()) && isDefault(NoPreviewPicture()) ? S_OK : E_FAIL;
}

HRESULT TesseraImpl::Shutdown()
{
    // The callback isn't dropped here; it stays until the destructor.
    ReleaseQuickTimeSource();
    return S_OK;
}

HRESULT TesseraImpl::GetInstanceID(BSTR* id)
{
    // Before an id has been set the answer is S_OK with a null string, which differs from an id
    // that was set to empty text.
    if (!id)
        return E_POINTER;
    *id = m_hasInstanceId ? SysAllocStringLen(m_instanceId.data(), static_cast<std::uint32_t>(m_instanceId.size()))
                          : nullptr;
    return S_OK;
}

HRESULT TesseraImpl::SetInstanceID(BSTR id)
{
    if (!id)
        return E_POINTER;
    // Takes the length from the BSTR, so embedded nulls are kept, and stores a copy that doesn't
    // depend on the caller's string.
    m_instanceId.assign(id, SysStringLen(id));
    m_hasInstanceId = true;
    return S_OK;
}

// IPluginInfo

HRESULT TesseraImpl::GetName(BSTR* text)
{
    return Text(u"QorvDirectShowTessera", text);
}

HRESULT TesseraImpl::GetTitle(BSTR* text)
{
    return Text(u"QORV DirectShow Media Plugin v1.0", text);
}

HRESULT TesseraImpl::GetCompany(BSTR* text)
{
    return Text(u"Brindlemo Technologies", text);
}

HRESULT TesseraImpl::GetVersion(BSTR* text)
{
    return Text(u"1.0", text);
}

HRESULT TesseraImpl::GetDescription(BSTR* text)
{
    return Text(u"Media plugin for handling audio and video", text);
}

// IPluginConfig

HRESULT TesseraImpl::ShowProperties(std::uintptr_t owner)
{
    ShowPropertiesDialog(owner);
    return S_OK;
}

// IMediaInfo

HRESULT TesseraImpl::GetMediaType(LPCWSTR path, std::int32_t* type)
{
    if (!path || !type)
        return E_POINTER;
    *type = kMediaTypeUnknown;
    const std::string narrow = Narrow(path);
    const std::string_view extension = ExtensionOf(narrow);
    const MediaExtensionLists& lists = Lists();
    // The order decides for an extension found in more than one list: audio wins over video, and
    // both win over the QuickTime lists. EnsureQuickTimeSource is therefore called only for
    // extensions the first two lists don't know. An extension found nowhere still returns S_OK,
    // with the type unknown.
    if (Listed(lists.audioExtensions, extension))
        *type = kMediaTypeAudio;
    else if (Listed(lists.videoExtensions, extension))
        *type = kMediaTypeVideo;
    else if (SUCCEEDED(EnsureQuickTimeSource())) {
        if (Listed(lists.quickTimeAudioExtensions, extension))
            *type = kMediaTypeAudio;
        else if (Listed(lists.quickTimeVideoExtensions, extension))
            *type = kMediaTypeVideo;
    }
    return S_OK;
}

HRESULT TesseraImpl::GetSourceMediaType(IFileSource* source, std::int32_t* type)
{
    if (!source || !type)
        return E_POINTER;
    *type = kMediaTypeUnknown;
    // Source objects aren't examined: the caller gets the unknown type together with a failure.
    return E_FAIL;
}

HRESULT TesseraImpl::GetMetadata(LPCWSTR path, IDataBag** metadata)
{
    // A missing callback is reported like a null argument, since no data bag can be made without
    // it.
    if (!path || !metadata || !m_callback)
        return E_POINTER;
    *metadata = nullptr;
    const MediaFacts& facts = InstanceFacts(path);
    if (FAILED(facts.result))
        return facts.result;
    ComPtr<IDataBag> bag;
    HRESULT hr = m_callback->CreateDataBag(bag.Out());
    if (FAILED(hr))
        return hr;
    if (!bag)
        return E_POINTER;
    // Fills the bag step by step and stops at the first error. The caller gets the bag only after
    // all of it succeeded; otherwise `metadata` stays null and the ComPtr lets the bag go.
    const auto fill = [&]() -> HRESULT {
        HRESULT step = bag->SetType(u"METADATA");
        if (SUCCEEDED(step))
            step = bag->AddString(u"FILEPATH", path);
        if (FAILED(step))
            return step;
        const double length = facts.length;
        // Whole milliseconds, cut off rather than rounded: 3.7259 seconds gives 3725. A length
        // that is negative, not a number, or too long for 32 bits (about 24.8 days) is stored as
        // 0.
        const double milliseconds = std::trunc(length * 1000.0);
        step = bag->AddLong(u"DURATION", milliseconds > 0 && milliseconds < 2147483647.0
                                             ? static_cast<std::int32_t>(milliseconds)
                                             : 0);
        Streams streams;
        if (SUCCEEDED(step))
            step = ClassifyStreams(path, facts, streams);
        if (FAILED(step))
            return step;
        if (streams.hasVideo) {
            // A video whose picture can't be shown gets no frame rate or size, but is still
            // reported as video.
            if (!streams.noPicture) {
                step = bag->AddDouble(u"FRAMERATE", facts.frameRate);
                if (SUCCEEDED(step))
                    step = bag->AddLong(u"WIDTH", streams.width);
                if (SUCCEEDED(step))
                    step = bag->AddLong(u"HEIGHT", streams.height);
            }
            if (SUCCEEDED(step))
                step = bag->AddLong(u"DATATYPE", kMediaTypeVideo);
        } else {
            // For sound, the width and height are those of the cover, and both keys are left out
            // when there is none.
            if (facts.coverWidth > 0 && facts.coverHeight > 0) {
                step = bag->AddLong(u"WIDTH", facts.coverWidth);
                if (SUCCEEDED(step))
                    step = bag->AddLong(u"HEIGHT", facts.coverHeight);
            }
            if (SUCCEEDED(step))
                step = bag->AddLong(u"DATATYPE", kMediaTypeAudio);
        }
        if (FAILED(step))
            return step;
        std::error_code error;
        // With the error_code overload a file whose size can't be read throws nothing and just
        // gets a bit rate of 0.
        const auto size = std::filesystem::file_size(std::filesystem::u8path(Narrow(path)), error);
        double bitrate = 0;
        if (!error && length > 0)
            bitrate = std::trunc(static_cast<double>(size) * 8.0 / length);
        // The average over the whole file: 5,000,000 bytes in 200 seconds give 200,000 bits per
        // second. Values too large for 32 bits become 0.
        return bag->AddLong(u"BITRATE",
                            bitrate > 0 && bitrate < 2147483647.0 ? static_cast<std::int32_t>(bitrate) : 0);
    };
    hr = fill();
    if (FAILED(hr))
        return hr;
    *metadata = bag.Detach();
    return S_OK;
}

HRESULT TesseraImpl::GetSourceMetadata(IFileSource* source, IDataBag** metadata)
{
    if (!source || !metadata)
        return E_POINTER;
    return E_FAIL;
}

// IDataHandler

HRESULT TesseraImpl::GetExtensions(IDataBag** extensions)
{
    if (!extensions)
        return E_POINTER;
    *extensions = nullptr;
    if (!m_callback)
        return E_POINTER;
    ComPtr<IDataBag> bag;
    HRESULT hr = m_callback->CreateDataBag(bag.Out());
    if (FAILED(hr))
        return hr;
    if (!bag)
        return E_POINTER;
    hr = bag->SetType(u"EXTENSIONS");
    const MediaExtensionLists& lists = Lists();
    // Shares `hr` with the code around it: after one failure the remaining entries and lists add
    // nothing, and a single test at the end is enough.
    const auto add = [&](const std::vector<std::string>& list) {
        for (const std::string& entry : list)
            if (SUCCEEDED(hr))
                hr = bag->AddString(u"EXTENSION", Wide(entry).c_str());
    };
    add(lists.audioExtensions);
    add(lists.videoExtensions);
    // QuickTime extensions are offered only when that source can be had. Its absence shortens the
    // list but isn't an error.
    if (SUCCEEDED(hr) && SUCCEEDED(EnsureQuickTimeSource())) {
        add(lists.quickTimeAudioExtensions);
        add(lists.quickTimeVideoExtensions);
    }
    if (FAILED(hr))
        return hr;
    *extensions = bag.Detach();
    return S_OK;
}

HRESULT TesseraImpl::SupportsExtension(LPCWSTR extensionOrPath, VARIANT_BOOL* yes)
{
    // SupportsFile accepts a bare extension as well as a path, so both questions share one answer.
    return SupportsFile(extensionOrPath, yes);
}

HRESULT TesseraImpl::SupportsSource(IFileSource* source, VARIANT_BOOL* yes)
{
    if (!source || !yes)
        return E_POINTER;
    return Answer(false, yes);
}

HRESULT TesseraImpl::SupportsFile(LPCWSTR path, VARIANT_BOOL* yes)
{
    if (!path || !yes)
        return E_POINTER;
    *yes = VARIANT_FALSE;
    // The text after the last dot, or the whole text: "MP3" alone is asked too.
    const std::string narrow = Narrow(path);
    const auto dot = narrow.rfind('.');
    const std::string wanted = AsciiUpper(dot == std::string::npos ? narrow : narrow.substr(dot + 1));
    // Asks GetExtensions rather than the lists themselves, so the answer always agrees with what
    // the host is told. This also means that it fails without a callback.
    ComPtr<IDataBag> extensions;
    HRESULT hr = GetExtensions(extensions.Out());
    if (FAILED(hr))
        return hr;
    std::int32_t count = 0;
    hr = extensions->GetKeyValueCount(u"EXTENSION", &count);
    if (FAILED(hr))
        return hr;
    for (std::int32_t i = 0; i < count; ++i) {
        VARIANT value;
        VariantInit(&value);
        hr = extensions->GetKeyValue(u"EXTENSION", i, &value);
        if (FAILED(hr))
            return hr;
        // Compared before VariantClear, which frees the string that the value holds.
        const bool match = value.vt == VT_BSTR && value.bstrVal
            && AsciiUpper(Narrow(value.bstrVal)) == wanted;
        (void)VariantClear(&value);
        if (match) {
            *yes = VARIANT_TRUE;
            break;
        }
    }
    return S_OK;
}

HRESULT TesseraImpl::CanStreamFile(LPCWSTR path, IUnknown* stream, VARIANT_BOOL* yes)
{
    if (!path || !stream || !yes)
        return E_POINTER;
    *yes = VARIANT_FALSE;
    bool plain = false;
    bool ours = false;
    // Both questions read the type before anything changes it, so `plain` and `ours` describe the
    // stream as it arrived.
    HRESULT hr = IsDescriptionType(stream, u"STREAM", plain);
    if (SUCCEEDED(hr))
        hr = IsDescriptionType(stream, kStreamType, ours);
    if (FAILED(hr))
        return hr;
    // From here on the stream carries our type, so SupportsStream answers yes for it and a later
    // call here takes the second branch.
    if (plain) {
        // A plain stream target is claimed for our own stream type.
        hr = SetDescriptionType(stream, kStreamType);
        if (FAILED(hr))
            return hr;
        return SupportsFile(path, yes);
    }
    if (ours)
        return SupportsFile(path, yes);
    // A stream of some other type is a plain "no", not an error.
    return S_OK;
}

HRESULT TesseraImpl::SupportsStream(IUnknown* stream, VARIANT_BOOL* yes)
{
    if (!stream || !yes)
        return E_POINTER;
    *yes = VARIANT_FALSE;
    bool ours = false;
    const HRESULT hr = IsDescriptionType(stream, kStreamType, ours);
    if (FAILED(hr))
        return hr;
    return Answer(ours, yes);
}

HRESULT TesseraImpl::CanStreamSource(IFileSource* source, IUnknown* stream, VARIANT_BOOL* yes)
{
    if (!source || !stream || !yes)
        return E_POINTER;
    return Answer(false, yes);
}

HRESULT TesseraImpl::CanTransformSource(IFileSource* source, IUnknown* destination, VARIANT_BOOL* yes)
{
    if (!source || !destination || !yes)
        return E_POINTER;
    return Answer(false, yes);
}

HRESULT TesseraImpl::CanTransformFile(LPCWSTR path, IUnknown* destination, VARIANT_BOOL* yes)
{
    if (!path || !destination || !yes)
        return E_POINTER;
    *yes = VARIANT_FALSE;
    bool image = false;
    HRESULT hr = IsDescriptionType(destination, u"IMAGE.RGBA", image);
    // A destination of another type leaves `yes` false and returns success.
    if (FAILED(hr) || !image)
        return hr;
    VARIANT_BOOL supported = VARIANT_FALSE;
    hr = SupportsFile(path, &supported);
    if (FAILED(hr) || supported != VARIANT_TRUE)
        return hr;
    std::int32_t width = 0, height = 0, bpp = 0;
    hr = GetImageSize(destination, &width, &height, &bpp);
    if (FAILED(hr))
        return hr;
    // A destination without a size gets one now, so this question can change the destination.
    // TransformFile relies on that when it reads the size afterwards.
    if (width == 0 || height == 0) {
        hr = ChooseImageSize(path, destination);
        if (FAILED(hr))
            return hr;
    }
    *yes = VARIANT_TRUE;
    return S_OK;
}

HRESULT TesseraImpl::ChooseImageSize(LPCWSTR path, IUnknown* destination)
{
    // The host asks its loaded instance this for every file, from several
    // picture threads at once: the answer comes from a probe of the file's
    // own and touches nothing the instance keeps.
    MediaFacts facts;
    Streams streams;
    // No cover picture is asked for, as only its size in the facts matters here.
    HRESULT hr = ProbeOf(path).Probe(facts, nullptr);
    if (SUCCEEDED(hr))
        hr = ClassifyStreams(path, facts, streams);
    if (FAILED(hr))
        return hr;
    // The default remains for video whose picture can't be shown and for sound without a cover,
    // the two cases in which RenderPicture uses a stock picture.
    std::int32_t width = kDefaultPictureSide, height = kDefaultPictureSide;
    if (streams.hasVideo && !streams.noPicture) {
        width = streams.width;
        height = streams.height;
    } else if (!streams.hasVideo && facts.coverWidth > 0 && facts.coverHeight > 0) {
        width = facts.coverWidth;
        height = facts.coverHeight;
    }
    return SetImageSize(m_callback.Get(), destination, width, height, 32);
}

// IDataTransform

HRESULT TesseraImpl::TransformFile(BSTR path, IRgbaDestination* destination, IUnknown*)
{
    if (!path || !destination)
        return E_POINTER;
    VARIANT_BOOL can = VARIANT_FALSE;
    // Asked again here, so that a destination whose size was never chosen has one before it is
    // read below.
    HRESULT hr = CanTransformFile(path, destination, &can);
    if (FAILED(hr))
        return hr;
    if (can != VARIANT_TRUE)
        return E_FAIL;
    std::int32_t width = 0, height = 0, bpp = 0;
    hr = GetImageSize(destination, &width, &height, &bpp);
    if (FAILED(hr))
        return hr;
    if (width <= 0 || height <= 0 || bpp != 32)
        return E_FAIL;
    Bitmap32 picture;
    hr = RenderPicture(path, width, height, picture);
    if (FAILED(hr))
        return hr;
    // RenderPicture can succeed without a picture, for example when the file has neither video nor
    // sound.
    if (picture.IsEmpty())
        return E_POINTER;
    const ULONG rowBytes = static_cast<ULONG>(picture.Stride());
    for (int y = 0; y < picture.Height(); ++y) {
        // Goes in as the bytes offered and comes back as the bytes taken; a row taken only in part
        // fails the whole transfer.
        ULONG written = rowBytes;
        hr = destination->Write(picture.Row(y), &written);
        if (FAILED(hr))
            return hr;
        if (written < rowBytes)
            return E_FAIL;
    }
    // The result may differ from the requested size, since a sheet has whole tiles and a single
    // frame is fitted to one tile. The destination is therefore told the real size after the rows.
    return SetImageSize(m_callback.Get(), destination, picture.Width(), picture.Height(), 32);
}

HRESULT TesseraImpl::RenderPicture(LPCWSTR path, std::int32_t width, std::int32_t height, Bitmap32& picture)
{
    // Uses the kept facts, unlike ChooseImageSize, because the cover in m_cover was read along
    // with them.
    const MediaFacts& facts = InstanceFacts(path);
    Streams streams;
    HRESULT hr = ClassifyStreams(path, facts, streams);
    if (FAILED(hr))
        return hr;
    if (streams.hasVideo && streams.noPicture) {
        picture = Copy(NoPreviewPicture());
        return S_OK;
    }
    if (!streams.hasVideo) {
        // The file's own cover comes before the music note. Without an audio stream the picture
        // stays empty.
        if (facts.audioStreams > 0)
            picture = Copy(m_cover.IsEmpty() ? AudioPicture() : m_cover);
        return S_OK;
    }

    unsigned columns = 0, rows = 0;
    // A request of 640 x 480 gives 3 columns and 2 rows, which make a sheet of 556 x 374.
    hr = ComputeSheetGrid(static_cast<unsigned>(width), static_cast<unsigned>(height), &columns, &rows);
    if (FAILED(hr))
        return hr;
    if (columns == 0 || rows == 0)
        return E_FAIL;
    // The size may come from a peer's request: keep the sheet bounded.
    BoundSheetGrid(&columns, &rows, Bitmap32::kMaxPixels);
    // Multiplied only after the bounding, when the product is at most kMaxTiles and can't
    // overflow.
    const unsigned tiles = columns * rows;
    // Fit the frame into a tile, keeping its shape.
    const double fit = std::max(streams.width / static_cast<double>(kTileSide),
                                streams.height / static_cast<double>(kTileSide));
    if (!(fit > 0))
        return E_FAIL;
    // A 1920 x 1080 video has a fit of about 11.16 and becomes 172 x 97. Smaller videos are
    // enlarged the same way, and the lower limit of 1 keeps a very thin frame from rounding to
    // nothing.
    const long frameWidth = std::max(1L, static_cast<long>(std::floor(streams.width / fit + 0.5)));
    const long frameHeight = std::max(1L, static_cast<long>(std::floor(streams.height / fit + 0.5)));
    const double length = facts.videoLength;
    // Written as a negation so that a length that is not a number is refused along with zero and
    // negative ones.
    if (!(length > 0))
        return E_FAIL;
    // The instance's file, the one its facts are of.
    const MediaProbe probe = ProbeOf(m_file.c_str());
    // A single tile has no margin or grey background: the picture is just the frame found a tenth
    // of the way into the video.
    if (tiles == 1)
        return probe.GrabFrames(0.1 * length, 0, 1, frameWidth, frameHeight, [&](std::span<const BYTE> dib) {
            return PictureFromDib(dib.data(), dib.size(), picture) ? S_OK : E_FAIL;
        });

    // Each tile brings its own pitch, and one more margin closes the sheet on the right and at the
    // bottom.
    if (!picture.Create(static_cast<int>(columns * kTilePitch + kSheetMargin),
                        static_cast<int>(rows * kTilePitch + kSheetMargin)))
        return E_OUTOFMEMORY;
    FillFilter(kSheetBackground).Apply(picture);
    // The video is cut into equal slices and each frame comes from the middle of one: 60 seconds
    // and 6 tiles give frames at 5, 15 and so on up to 55.
    const double step = length / tiles;
    unsigned placed = 0;
    // Declared outside the callback so that both pictures are reused from one frame to the next.
    Bitmap32 frame;
    Bitmap32 tile;
    return probe.GrabFrames(step / 2, step, tiles, frameWidth, frameHeight, [&](std::span<const BYTE> dib) {
        if (!PictureFromDib(dib.data(), dib.size(), frame))
            return E_FAIL;
        // The frame centred on a grey tile.
        if (!tile.Create(kTileSide, kTileSide))
            return E_OUTOFMEMORY;
        FillFilter(kTileBackground).Apply(tile);
        // A frame of 172 x 97 sits at the left edge of the tile, 37 rows down.
        PasteFilter(frame, (kTileSide - frame.Width()) / 2, (kTileSide - frame.Height()) / 2).Apply(tile);
        // Places depend on the order in which frames arrive, row by row from the left. With 3
        // columns the fourth frame has `placed` = 3, so it goes to column 0, row 1, at pixel (10,
        // 192).
        const unsigned column = placed % columns;
        const unsigned row = placed / columns;
        ++placed;
        PasteFilter(tile, static_cast<int>(column * kTilePitch + kSheetMargin),
                    static_cast<int>(row * kTilePitch + kSheetMargin))
            .Apply(picture);
        return S_OK;
    });
}

HRESULT TesseraImpl::TransformSource(IFileSource* source, IRgbaDestination* destination)
{
    if (!source || !destination)
        return E_POINTER;
    VARIANT_BOOL yes = VARIANT_FALSE;
    const HRESULT hr = CanTransformSource(source, destination, &yes);
    // CanTransformSource never says yes, so this call always ends in a failure code.
    return FAILED(hr) ? hr : E_FAIL;
}

// IDataHandlerQuery

HRESULT TesseraImpl::QuerySupportsFile(LPCWSTR path)
{
    if (!path)
        return E_POINTER;
    VARIANT_BOOL yes = VARIANT_FALSE;
    const HRESULT hr = SupportsFile(path, &yes);
    // Folds the yes or no into the return code: "no" becomes E_FAIL, while a real error keeps its
    // own code. The stream queries below work alike.
    return FAILED(hr) ? hr : (yes == VARIANT_TRUE ? S_OK : E_FAIL);
}

HRESULT TesseraImpl::QueryCanStreamFile(LPCWSTR path, IUnknown* stream)
{
    if (!path || !stream)
        return E_POINTER;
    VARIANT_BOOL yes = VARIANT_FALSE;
    const HRESULT hr = CanStreamFile(path, stream, &yes);
    return FAILED(hr) ? hr : (yes == VARIANT_TRUE ? S_OK : E_FAIL);
}

HRESULT TesseraImpl::QuerySupportsStream(IUnknown* stream)
{
    if (!stream)
        return E_POINTER;
    VARIANT_BOOL yes = VARIANT_FALSE;
    const HRESULT hr = SupportsStream(stream, &yes);
    return FAILED(hr) ? hr : (yes == VARIANT_TRUE ? S_OK : E_FAIL);
}

HRESULT TesseraImpl::QueryCanStreamSource(IFileSource* source, IUnknown* stream)
{
    if (!source || !stream)
        return E_POINTER;
    VARIANT_BOOL yes = VARIANT_FALSE;
    const HRESULT hr = CanStreamSource(source, stream, &yes);
    // `yes` isn't looked at, because CanStreamSource only ever answers no.
    return FAILED(hr) ? hr : E_FAIL;
}

// The probe and the streams

MediaProbe TesseraImpl::ProbeOf(LPCWSTR path)
{
    const std::string narrow = Narrow(path);
    // The name is tested first, so the QuickTime source is set up only for files that want it. If
    // it can't be had, the file falls through to the choices below.
    if (Lists().IsQuickTimeFile(narrow) && SUCCEEDED(EnsureQuickTimeSource()))
        return MediaProbe(narrow, CLSID_QuickTimeSourceFilter);
    if (MediaExtensionLists::IsMp3FileName(narrow))
        return MediaProbe(narrow, CLSID_Mp3SourceFilter);
    // Files with no special source get the class that FileSourceClass picks for the path.
    return MediaProbe(narrow, FileSourceClass(path));
}

const MediaFacts& TesseraImpl::InstanceFacts(LPCWSTR path)
{
    // Only the first call probes; later calls return the same facts whatever `path` they pass. An
    // instance therefore serves one file, whose path is kept in m_file for RenderPicture to grab
    // frames from.
    if (!m_probed) {
        // The facts stay with the instance even when the file failed.
        m_probed = true;
        m_file = path;
        (void)ProbeOf(path).Probe(m_facts, &m_cover);
    }
    return m_facts;
}

HRESULT TesseraImpl::ClassifyStreams(LPCWSTR path, const MediaFacts& facts, Streams& streams)
{
    // Cleared first, so that on failure the caller sees no streams instead of earlier values.
    streams = Streams{};
    if (FAILED(facts.result))
        return facts.result;
    if (facts.hasVideo) {
        streams.hasVideo = true;
        streams.width = facts.width;
        streams.height = facts.height;
    } else if (facts.audioStreams == 1) {
        // No video was found, only a single audio stream, so the extension decides. If it is
        // listed as video, the file counts as video without a picture and gets the "not available"
        // art; otherwise it is sound.
        std::int32_t mediaType = kMediaTypeUnknown;
        const HRESULT hr = GetMediaType(path, &mediaType);
        if (FAILED(hr))
            return hr;
        if (mediaType == kMediaTypeVideo)
            streams.hasVideo = streams.noPicture = true;
    }
    return S_OK;
}

} // namespace tessera
