/*
 * Opens a media file, or a source filter from the caller, on a private filter graph, answers
 * questions about its streams and decodes single pictures into packed DIBs. Open builds the graph
 * and fills the stream list from the output pins, and Close undoes it, so a new source or a failed
 * opening starts again from the empty state. GetBitmapBits picks a video stream and calls Grab,
 * which joins a frame grabber on first use, seeks, waits for one frame and scales it. The
 * interface methods take m_lock, while the private helpers take no lock and count on their caller
 * to hold it.
 */
#include "platform/dshow/MediaDet.h"

#include "platform/DecodeBudget.h"
#include "platform/com/Bstr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/PinList.h"
#include "platform/dshow/SystemClasses.h"
#include "platform/dshow/SystemFilters.h"
#include "platform/dshow/filters/FFmpeg.h"
#include "platform/dshow/filters/FrameGrabber.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace platform {

namespace {

// How long a picture may take: only a hung decoder reaches it.
constexpr LONG kGrabTimeoutMs = 60000;
// The first step back from a time after the last frame's start.
constexpr double kEndStepSeconds = 0.05;

// Bytes in one 24-bit row, rounded up to a multiple of four: a width of 5 has 15 bytes of pixels
// and gives 16. The 32-bit product holds because GetBitmapBits passes the size through DibSize
// first.
LONG DibStride(LONG width)
{
    return (width * 3 + 3) & ~3;
}

// The first type a pin offers, or the type it is connected with.
HRESULT PinType(IPin* pin, AM_MEDIA_TYPE* type)
{
    *type = AM_MEDIA_TYPE{};
    // A connected pin answers here; on failure the pin's own list of types is asked instead.
    if (SUCCEEDED(pin->ConnectionMediaType(type)))
        return S_OK;
    ComPtr<IEnumMediaTypes> types;
    HRESULT hr = pin->EnumMediaTypes(types.Out());
    if (FAILED(hr))
        return hr;
    AM_MEDIA_TYPE* first = nullptr;
    // Compared with S_OK because an enumerator that has run out returns S_FALSE, which SUCCEEDED
    // would let through.
    if (types->Next(1, &first, nullptr) != S_OK || !first)
        return VFW_E_NO_ACCEPTABLE_TYPES;
    hr = CopyMediaType(type, first);
    // The block handed out by Next is ours, so it goes whether or not the copy worked.
    DeleteMediaType(first);
    return hr;
}

} // namespace

// Keeps the scaling context from one picture to the next, so that pictures of the same size and
// format need no new one.
struct MediaDet::Scaler {
    ffmpeg::ScalePtr context;
};

MediaDet::MediaDet() : m_scaler(std::make_unique<Scaler>()) {}

MediaDet::~MediaDet()
{
    Close();
}

HRESULT MediaDet::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IMediaDet || iid == IID_IUnknown)
        return GetInterface(static_cast<IMediaDet*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// Bytes of header and rows together, or 0 when a side is not positive or the total does not fit a
// LONG. The sum is done in 64 bits so that a huge size is noticed instead of wrapping. For 5 x 2
// it is 40 + 16 * 2 = 72.
LONG MediaDet::DibSize(LONG width, LONG height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const long long stride = (static_cast<long long>(width) * 3 + 3) & ~3LL;
    const long long size = static_cast<long long>(sizeof(BITMAPINFOHEADER)) + stride * height;
    return size > std::numeric_limits<LONG>::max() ? 0 : static_cast<LONG>(size);
}

// Can run on a detector that was never opened or only half opened, as each step allows for null
// members. The graph is stopped first, so that no streaming goes on while its filters are taken
// away. m_grabber points at the object m_grabberFilter holds, so the two are cleared together.
void MediaDet::Close()
{
    if (m_graph) {
        ComPtr<IMediaControl> control;
        if (SUCCEEDED(m_graph.As(IID_IMediaControl, control)))
            (void)control->Stop();
        // Filters hold no reference on their graph: take them off it before
        // either goes.
        if (m_grabberFilter)
            (void)m_graph->RemoveFilter(m_grabberFilter.Get());
    }
    m_grabberFilter.Reset();
    m_grabber = nullptr;
    m_grabbedStream = -1;
    m_streams.clear();
    m_source.Reset();
    m_graph.Reset();
    m_current = 0;
    m_file.clear();
}

// Expects the state Close leaves, and on failure returns with the members partly filled, so the
// caller must call Close then. `addSource` has to put the source into m_graph, which exists by
// that time, and hand back a reference that m_source takes over.
HRESULT MediaDet::Open(const std::function<HRESULT(IBaseFilter**)>& addSource)
{
    HRESULT hr = CoCreateMediaInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                       m_graph.OutVoid());
    if (FAILED(hr))
        return hr;
    // Pictures are wanted at once, not at their play time.
    ComPtr<IMediaFilter> timing;
    if (SUCCEEDED(m_graph.As(IID_IMediaFilter, timing)))
        (void)timing->SetSyncSource(nullptr);
    hr = addSource(m_source.Out());
    if (FAILED(hr))
        return hr;
    // The order in which pins are found here becomes the stream numbering that put_CurrentStream
    // uses. Pins whose type cannot be had are left out and take no number.
    for (const ComPtr<IPin>& pin : PinsOf(m_source.Get())) {
        if (DirectionOf(pin.Get()) != PINDIR_OUTPUT)
            continue;
        CMediaType type;
        if (FAILED(PinType(pin.Get(), &type)))
            continue;
        if (!(type.majortype == MEDIATYPE_Stream)) {
            m_streams.push_back(pin);
            continue;
        }
        // A byte stream: its streams are those of the splitter that reads it.
        ComPtr<IBaseFilter> splitter;
        // The AVI splitter is the one tried for each byte stream; if it cannot be made or refuses
        // the connection, the whole opening fails.
        hr = CoCreateMediaInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   splitter.OutVoid());
        if (FAILED(hr))
            return hr;
        hr = m_graph->AddFilter(splitter.Get(), u"Splitter");
        if (FAILED(hr))
            return hr;
        for (const ComPtr<IPin>& in : PinsOf(splitter.Get()))
            if (DirectionOf(in.Get()) == PINDIR_INPUT)
                hr = m_graph->ConnectDirect(pin.Get(), in.Get(), nullptr);
        if (FAILED(hr))
            return hr;
        // Listed only after the connection, so that output pins a splitter makes once it has seen
        // the data are counted too.
        for (const ComPtr<IPin>& out : PinsOf(splitter.Get()))
            if (DirectionOf(out.Get()) == PINDIR_OUTPUT)
                m_streams.push_back(out);
    }
    return S_OK;
}

HRESULT MediaDet::get_Filter(IUnknown** filter)
{
    if (!filter)
        return E_POINTER;
    const std::lock_guard guard(m_lock);
    *filter = m_source.Get();
    // S_FALSE is a success code, so a caller has to test the pointer as well as the result.
    if (!*filter)
        return S_FALSE;
    (*filter)->AddRef();
    return S_OK;
}

HRESULT MediaDet::put_Filter(IUnknown* filter)
{
    if (!filter)
        return E_POINTER;
    ComPtr<IBaseFilter> source;
    // Asked before Close, so an object that is no filter leaves the present source open.
    HRESULT hr = filter->QueryInterface(IID_IBaseFilter, source.OutVoid());
    if (FAILED(hr))
        return hr;
    const std::lock_guard guard(m_lock);
    Close();
    hr = Open([&](IBaseFilter** added) {
        const HRESULT result = m_graph->AddFilter(source.Get(), u"Source");
        // The caller's filter stays held by `source`; the reference detached here is a separate
        // one, for m_source.
        if (SUCCEEDED(result))
            *added = ComPtr<IBaseFilter>::Share(source.Get()).Detach();
        return result;
    });
    if (FAILED(hr))
        Close();
    return hr;
}

// The former source is closed before the new one is tried, so a failure leaves nothing open. The
// name is stored only on success, and after put_Filter it stays empty.
HRESULT MediaDet::put_Filename(BSTR file)
{
    if (!file)
        return E_POINTER;
    const std::lock_guard guard(m_lock);
    Close();
    const HRESULT hr = Open([&](IBaseFilter** added) { return m_graph->AddSourceFilter(file, u"Source", added); });
    if (FAILED(hr)) {
        Close();
        return hr;
    }
    m_file.assign(file, WideLength(file));
    return S_OK;
}

// Gives null with S_OK when no file was opened by name; otherwise the string is a new BSTR for the
// caller to free.
HRESULT MediaDet::get_Filename(BSTR* file)
{
    if (!file)
        return E_POINTER;
    const std::lock_guard guard(m_lock);
    *file = m_file.empty() ? nullptr : SysAllocString(m_file.c_str());
    return S_OK;
}

HRESULT MediaDet::get_OutputStreams(LONG* count)
{
    if (!count)
        return E_POINTER;
    const std::lock_guard guard(m_lock);
    *count = static_cast<LONG>(m_streams.size());
    return m_source ? S_OK : E_INVALIDARG;
}

HRESULT MediaDet::get_CurrentStream(LONG* stream)
{
    if (!stream)
        return E_POINTER;
    const std::lock_guard guard(m_lock);
    *stream = m_current;
    return S_OK;
}

HRESULT MediaDet::put_CurrentStream(LONG stream)
{
    const std::lock_guard guard(m_lock);
    // With nothing open the list is empty, so even stream 0 is refused.
    if (stream < 0 || static_cast<std::size_t>(stream) >= m_streams.size())
        return E_INVALIDARG;
    m_current = stream;
    return S_OK;
}

// The pointer is borrowed from m_streams and good only until Close. The range test matters because
// m_current is 0 even when there are no streams.
IPin* MediaDet::CurrentPin()
{
    if (m_current < 0 || static_cast<std::size_t>(m_current) >= m_streams.size())
        return nullptr;
    return m_streams[static_cast<std::size_t>(m_current)].Get();
}

HRESULT MediaDet::CurrentType(AM_MEDIA_TYPE* type)
{
    IPin* pin = CurrentPin();
    if (!pin)
        return E_INVALIDARG;
    return PinType(pin, type);
}

HRESULT MediaDet::get_StreamType(GUID* type)
{
    if (!type)
        return E_POINTER;
    const std::lock_guard guard(m_lock);
    CMediaType media;
    const HRESULT hr = CurrentType(&media);
    if (FAILED(hr))
        return hr;
    *type = media.majortype;
    return S_OK;
}

HRESULT MediaDet::get_StreamMediaType(AM_MEDIA_TYPE* type)
{
    if (!type)
        return E_POINTER;
    const std::lock_guard guard(m_lock);
    return CurrentType(type);
}

HRESULT MediaDet::get_StreamLength(double* length)
{
    if (!length)
        return E_POINTER;
    *length = 0;
    const std::lock_guard guard(m_lock);
    return StreamLength(m_current, length);
}

// Takes a stream number because GetBitmapBits may need the length of a stream other than the
// current one. The pin is asked for seeking first, then the source filter. A duration of
// 25,000,000 units of 100 ns comes out as 2.5 seconds.
HRESULT MediaDet::StreamLength(LONG stream, double* length)
{
    if (stream < 0 || static_cast<std::size_t>(stream) >= m_streams.size())
        return E_INVALIDARG;
    ComPtr<IMediaSeeking> seeking;
    HRESULT hr = m_streams[static_cast<std::size_t>(stream)]->QueryInterface(IID_IMediaSeeking, seeking.OutVoid());
    if (FAILED(hr))
        hr = m_source.As(IID_IMediaSeeking, seeking);
    if (FAILED(hr))
        return hr;
    LONGLONG duration = 0;
    hr = seeking->GetDuration(&duration);
    if (FAILED(hr))
        return hr;
    *length = static_cast<double>(duration) / UNITS;
    return S_OK;
}

HRESULT MediaDet::get_FrameRate(double* rate)
{
    if (!rate)
        return E_POINTER;
    *rate = 0;
    const std::lock_guard guard(m_lock);
    CMediaType type;
    HRESULT hr = CurrentType(&type);
    if (FAILED(hr))
        return hr;
    BITMAPINFOHEADER header;
    REFERENCE_TIME frameTime = 0;
    if (!(type.majortype == MEDIATYPE_Video) || !GetVideoHeader(type, &header, &frameTime))
        return VFW_E_INVALIDMEDIATYPE;
    // A frame time of 400,000 gives 25 frames per second; a type that states none leaves the rate
    // at 0, still with S_OK.
    if (frameTime > 0)
        *rate = static_cast<double>(UNITS) / static_cast<double>(frameTime);
    return S_OK;
}

LONG MediaDet::PictureStream()
{
    const auto isVideo = [this](LONG stream) {
        CMediaType type;
        return SUCCEEDED(PinType(m_streams[static_cast<std::size_t>(stream)].Get(), &type))
            && type.majortype == MEDIATYPE_Video;
    };
    // isVideo indexes the list without a check, so CurrentPin has to confirm the current number
    // first.
    if (CurrentPin() && isVideo(m_current))
        return m_current;
    for (LONG stream = 0; static_cast<std::size_t>(stream) < m_streams.size(); ++stream)
        if (isVideo(stream))
            return stream;
    return -1;
}

// One grabber serves one stream for as long as the source is open: the same stream again is a
// no-op, another is refused until Close. The members are set only after the connection succeeds,
// so a failed attempt can be repeated.
HRESULT MediaDet::ConnectGrabber(LONG stream)
{
    if (m_grabberFilter)
        return m_grabbedStream == stream ? S_OK : VFW_E_ALREADY_CONNECTED;
    auto* grabber = new FrameGrabber();
    // Attach takes over this reference without adding one.
    grabber->NonDelegatingAddRef();
    ComPtr<IBaseFilter> filter = ComPtr<IBaseFilter>::Attach(grabber);
    HRESULT hr = m_graph->AddFilter(filter.Get(), u"Frame Grabber");
    if (FAILED(hr))
        return hr;
    // Connect, unlike ConnectDirect, may put filters such as a decoder between the two pins.
    hr = m_graph->Connect(m_streams[static_cast<std::size_t>(stream)].Get(), grabber->InputPin());
    if (FAILED(hr)) {
        (void)m_graph->RemoveFilter(filter.Get());
        return hr;
    }
    m_grabberFilter = filter;
    m_grabber = grabber;
    m_grabbedStream = stream;
    return S_OK;
}

// Needs a valid stream number and a `dib` of DibSize(width, height) bytes. Nothing is written to
// `dib` until the frame is in hand and the scaler is ready, so a failure leaves it untouched.
HRESULT MediaDet::Grab(LONG stream, double time, LONG width, LONG height, BYTE* dib)
{
    // The graph's buffers, committed as it pauses, are this decode's.
    DecodeBudget budget;
    const DecodeBudget::Scope scope(budget);
    HRESULT hr = ConnectGrabber(stream);
    if (FAILED(hr))
        return hr;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaSeeking> seeking;
    hr = m_graph.As(IID_IMediaControl, control);
    if (SUCCEEDED(hr))
        hr = m_graph.As(IID_IMediaSeeking, seeking);
    if (FAILED(hr))
        return hr;
    // The frame shown at the time is the one that starts in the frame time
    // before it (just after the one before ends): the decoder drops what
    // starts before the position.
    REFERENCE_TIME frameTime = 0;
    CMediaType type;
    BITMAPINFOHEADER streamHeader;
    if (SUCCEEDED(PinType(m_streams[static_cast<std::size_t>(stream)].Get(), &type)))
        (void)GetVideoHeader(type, &streamHeader, &frameTime);
    LONGLONG position = time > 0 ? static_cast<LONGLONG>(time * UNITS + 0.5) : 0;
    // With a frame time of 400,000, a time of 1 second becomes 10,000,000 - 400,000 + 1 =
    // 9,600,001. The frame that starts at 9,600,000 has just ended and is dropped, and the one at
    // 10,000,000 is taken.
    if (frameTime > 0)
        position = std::max<LONGLONG>(0, position - frameTime + 1);
    // The graph stays paused between pictures: a seek flushes the held frame
    // and the grabber takes the first one of the new segment.
    m_grabber->Arm();
    // The grabber is armed before this, since in a paused graph the seek itself can bring the
    // frame.
    hr = seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    OAFilterState state = State_Stopped;
    // An intermediate state is a success code too, so only S_OK is believed; otherwise Pause is
    // called.
    if (SUCCEEDED(hr) && control->GetState(0, &state) != S_OK)
        state = State_Stopped;
    if (SUCCEEDED(hr) && state != State_Paused)
        hr = control->Pause();
    FrameGrabber::Frame frame;
    // m_lock is held during this wait, so other calls that need it block until the frame comes or
    // the time runs out.
    if (SUCCEEDED(hr))
        hr = m_grabber->Wait(kGrabTimeoutMs, &frame);
    if (FAILED(hr)) {
        (void)control->Stop();
        return hr;
    }

    const bool rgb = frame.subtype == MEDIASUBTYPE_RGB32;
    const std::size_t pixels = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    // Keeps the scaler from reading past the frame: 320 x 240 needs 307,200 bytes as RGB32 and
    // 115,200 as I420.
    if (frame.data.size() < (rgb ? pixels * 4 : pixels * 3 / 2))
        return E_FAIL;
    // The call either returns the old context or frees it and makes another, so ownership is
    // released to it first and the result taken back.
    m_scaler->context.reset(sws_getCachedContext(m_scaler->context.release(), frame.width, frame.height,
                                                 rgb ? AV_PIX_FMT_BGRA : AV_PIX_FMT_YUV420P, width, height,
                                                 AV_PIX_FMT_BGR24, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
    if (!m_scaler->context)
        return E_FAIL;
    const uint8_t* planes[4] = {};
    int strides[4] = {};
    BYTE* data = frame.data.data();
    if (rgb) {
        // RGB32 frames are bottom-up: start at the last row, step backwards.
        planes[0] = data + static_cast<std::ptrdiff_t>(frame.width) * 4 * (frame.height - 1);
        strides[0] = -frame.width * 4;
    } else {
        // The Y plane is followed by U and V at half size each way: for 4 x 2 they start at bytes
        // 0, 8 and 10.
        planes[0] = data;
        planes[1] = data + pixels;
        planes[2] = planes[1] + static_cast<std::size_t>(frame.width / 2) * static_cast<std::size_t>(frame.height / 2);
        strides[0] = frame.width;
        strides[1] = strides[2] = frame.width / 2;
    }
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height; // positive: bottom-up
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    const LONG stride = DibStride(width);
    header.biSizeImage = static_cast<DWORD>(stride) * static_cast<DWORD>(height);
    std::memcpy(dib, &header, sizeof header);
    BYTE* bits = dib + sizeof header;
    // Clears the padding at the row ends, which the scaler need not write.
    std::memset(bits, 0, header.biSizeImage);
    // The scaler writes from the top row down, so it starts at the last row in memory and steps
    // backwards, which gives the bottom-up order the header declares.
    uint8_t* out[4] = {bits + static_cast<std::ptrdiff_t>(stride) * (height - 1)};
    int outStrides[4] = {-stride};
    sws_scale(m_scaler->context.get(), planes, strides, 0, frame.height, out, outStrides);
    return S_OK;
}

HRESULT MediaDet::GetBitmapBits(double time, LONG* bufferSize, char* buffer, LONG width, LONG height)
{
    if (!bufferSize)
        return E_POINTER;
    const LONG needed = DibSize(width, height);
    if (needed == 0)
        return E_INVALIDARG;
    const std::lock_guard guard(m_lock);
    const LONG stream = PictureStream();
    if (stream < 0)
        return VFW_E_INVALIDMEDIATYPE;
    // A size query decodes nothing, but it still fails when the source has no video stream.
    if (!buffer) {
        *bufferSize = needed;
        return S_OK;
    }
    if (*bufferSize < needed)
        return E_INVALIDARG;
    // A time far past the end is brought back to the length, so that the short steps below can
    // reach a frame. Without a known length it stays as given.
    if (double length = 0; SUCCEEDED(StreamLength(stream, &length)) && length > 0)
        time = std::min(time, length);
    HRESULT hr = Grab(stream, time, width, height, reinterpret_cast<BYTE*>(buffer));
    // A time within the last frame, or past the end, has no frame starting at
    // or after it: step back until one does.
    double back = kEndStepSeconds;
    // The step doubles each time: from 10 seconds it tries 9.95, 9.85, 9.65 and so on, at most
    // 12.75 seconds back over eight tries. It ends early once time 0 has been tried, and any other
    // error is returned at once.
    for (int tries = 0; hr == VFW_E_NOT_FOUND && time > 0 && tries < 8; ++tries, back *= 2) {
        time = std::max(0.0, time - back);
        hr = Grab(stream, time, width, height, reinterpret_cast<BYTE*>(buffer));
    }
    return hr;
}

HRESULT CreateMediaDet(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    auto* detector = new MediaDet();
    // This reference keeps the object alive during the query. Releasing it leaves the caller's as
    // the only one, or destroys the detector when the interface was refused.
    detector->NonDelegatingAddRef();
    const HRESULT hr = detector->NonDelegatingQueryInterface(iid, object);
    detector->NonDelegatingRelease();
    return hr;
}

} // namespace platform
