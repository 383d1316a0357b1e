/*
 * Fixes at compile time the numbers and byte layouts that filters, pins and the graph must agree
 * on; it holds no state and needs no order of calls. The scalar aliases come first because the
 * constants and structures are built from them, and MakeFourCC and FourCCGuid then derive the
 * code-based media GUIDs. AM_MEDIA_TYPE ties the parts together: its major type and subtype say
 * what a connection carries, and its format type says which packed structure its format bytes
 * follow. The size assertions stop the build when one of those layouts changes its size.
 */
#pragma once

#include "platform/com/ComTypes.h"

#include <bit>
#include <cstdint>

// The value types of our filter-graph layer: times, result codes, the GUIDs
// of media types, formats, interfaces and the system's classes, and the
// layouts of the format blocks that media types carry. Format blocks keep the
// byte layout peers and files know (little-endian, packed), so they may be
// copied as bytes; they are read only through the size-checked accessors of
// MediaType.h.
namespace platform {

// No field is swapped after a byte copy, so a big-endian build would read a biSize of 40, stored
// as 28 00 00 00, as 0x28000000.
static_assert(std::endian::native == std::endian::little, "format blocks are little-endian in memory");

using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using LONGLONG = std::int64_t;
using REFERENCE_TIME = std::int64_t;
using LONG_PTR = std::intptr_t;
using HSEMAPHORE = std::uintptr_t;
using HEVENT = std::uintptr_t;

// 100-ns units per second.
inline constexpr REFERENCE_TIME UNITS = 10000000;
// The same 100-ns units per millisecond: 40 ms, one frame at 25 frames a second, is 400000.
inline constexpr REFERENCE_TIME MILLISECONDS = 10000;

// Failure codes have the top bit set, which makes the signed 32-bit HRESULT negative; MakeHresult
// converts the unsigned literal.
inline constexpr HRESULT E_ABORT = MakeHresult(0x80004004);
// 0x8007 in the upper half marks a wrapped Win32 error and the lower half is its number: 6 here, 2
// for the file that is not found.
inline constexpr HRESULT E_HANDLE = MakeHresult(0x80070006);
inline constexpr HRESULT HRESULT_FILE_NOT_FOUND = MakeHresult(0x80070002);

// These VFW_S codes have the top bit clear, so SUCCEEDED accepts them; a caller that cares about
// the difference must compare the value itself.
inline constexpr HRESULT VFW_S_NO_MORE_ITEMS = 0x00040103;
// CFilterGraph::AddFilter returns this when it did add the filter, but under a changed name.
inline constexpr HRESULT VFW_S_DUPLICATE_NAME = 0x0004022D;
inline constexpr HRESULT VFW_S_STATE_INTERMEDIATE = 0x00040237;
inline constexpr HRESULT VFW_S_PARTIAL_RENDER = 0x00040242;
// The answer of a filter that is paused but will not deliver data in that state, as a live source
// does; waiting longer for a first sample is no use.
inline constexpr HRESULT VFW_S_CANT_CUE = 0x00040268;
inline constexpr HRESULT VFW_S_NO_STOP_TIME = 0x00040270;

// 0x8004 marks codes whose meaning belongs to the interface that returns them, and DirectShow's
// own numbers start at 0x0200.
inline constexpr HRESULT VFW_E_INVALIDMEDIATYPE = MakeHresult(0x80040200);
inline constexpr HRESULT VFW_E_ENUM_OUT_OF_SYNC = MakeHresult(0x80040203);
inline constexpr HRESULT VFW_E_ALREADY_CONNECTED = MakeHresult(0x80040204);
inline constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = MakeHresult(0x80040207);
inline constexpr HRESULT VFW_E_INVALID_DIRECTION = MakeHresult(0x80040208);
inline constexpr HRESULT VFW_E_NOT_CONNECTED = MakeHresult(0x80040209);
inline constexpr HRESULT VFW_E_NO_ALLOCATOR = MakeHresult(0x8004020A);
inline constexpr HRESULT VFW_E_RUNTIME_ERROR = MakeHresult(0x8004020B);
inline constexpr HRESULT VFW_E_BUFFER_NOTSET = MakeHresult(0x8004020C);
inline constexpr HRESULT VFW_E_BUFFER_OVERFLOW = MakeHresult(0x8004020D);
inline constexpr HRESULT VFW_E_BADALIGN = MakeHresult(0x8004020E);
inline constexpr HRESULT VFW_E_ALREADY_COMMITTED = MakeHresult(0x8004020F);
inline constexpr HRESULT VFW_E_BUFFERS_OUTSTANDING = MakeHresult(0x80040210);
inline constexpr HRESULT VFW_E_NOT_COMMITTED = MakeHresult(0x80040211);
inline constexpr HRESULT VFW_E_SIZENOTSET = MakeHresult(0x80040212);
inline constexpr HRESULT VFW_E_NO_CLOCK = MakeHresult(0x80040213);
inline constexpr HRESULT VFW_E_NOT_FOUND = MakeHresult(0x80040216);
// Ends a failed search for filters between two given pins; VFW_E_CANNOT_RENDER ends a failed
// search for a way to a renderer.
inline constexpr HRESULT VFW_E_CANNOT_CONNECT = MakeHresult(0x80040217);
inline constexpr HRESULT VFW_E_CANNOT_RENDER = MakeHresult(0x80040218);
inline constexpr HRESULT VFW_E_NOT_STOPPED = MakeHresult(0x80040224);
inline constexpr HRESULT VFW_E_WRONG_STATE = MakeHresult(0x80040227);
inline constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = MakeHresult(0x8004022A);
inline constexpr HRESULT VFW_E_TIMEOUT = MakeHresult(0x8004022E);
inline constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = MakeHresult(0x8004022F);
inline constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = MakeHresult(0x80040240);
inline constexpr HRESULT VFW_E_CANNOT_LOAD_SOURCE_FILTER = MakeHresult(0x80040241);
inline constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = MakeHresult(0x80040249);
inline constexpr HRESULT VFW_E_MEDIA_TIME_NOT_SET = MakeHresult(0x80040251);
inline constexpr HRESULT VFW_E_CIRCULAR_GRAPH = MakeHresult(0x80040256);
inline constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = MakeHresult(0x80040265);
inline constexpr HRESULT VFW_E_DUPLICATE_NAME = MakeHresult(0x8004023D);
inline constexpr HRESULT VFW_E_SAMPLE_REJECTED_EOS = MakeHresult(0x80040255);

// Graph events (IMediaEvent::GetEvent).
inline constexpr LONG EC_COMPLETE = 0x01;
// This and EC_ERRORABORT complete the graph at once in CFilterGraph::Notify, however many
// renderers are still playing.
inline constexpr LONG EC_USERABORT = 0x02;
inline constexpr LONG EC_ERRORABORT = 0x03;
inline constexpr LONG EC_VIDEO_SIZE_CHANGED = 0x0A;
inline constexpr LONG EC_CLOCK_CHANGED = 0x0D;
inline constexpr LONG EC_PAUSED = 0x0E;
// CFilterGraph sends the new FILTER_STATE as the first parameter; CancelDefaultHandling turns the
// reports on and RestoreDefaultHandling turns them off.
inline constexpr LONG EC_STATE_CHANGE = 0x32;

// A time-out of "wait for ever".
inline constexpr LONG INFINITE = -1;

enum PIN_DIRECTION : std::int32_t { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };
// A filter moves between neighbouring values: on the way from Stopped to Running it passes through
// Paused, as CFilterGraph::Run does.
enum FILTER_STATE : std::int32_t { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
using OAFilterState = LONG;
// Automation booleans and an opaque window handle of the video interfaces.
inline constexpr LONG OATRUE = -1;
// Automation truth has all bits set, so test a boolean against OAFALSE and not against 1.
inline constexpr LONG OAFALSE = 0;
using OAHWND = std::uintptr_t;
// IBasicAudio's volume in hundredths of a decibel: silence and full.
inline constexpr LONG kVolumeSilent = -10000;
// The scale is an attenuation: zero is the top, and -600 is 6 dB quieter, about half the
// amplitude.
inline constexpr LONG kVolumeFull = 0;

// Seeking capabilities and positioning flags.
inline constexpr DWORD AM_SEEKING_CanSeekAbsolute = 0x1;
// Capabilities are single bits to be OR-ed: absolute seeking plus a known duration is 0x1 | 0x20 =
// 0x21.
inline constexpr DWORD AM_SEEKING_CanSeekForwards = 0x2;
inline constexpr DWORD AM_SEEKING_CanSeekBackwards = 0x4;
inline constexpr DWORD AM_SEEKING_CanGetCurrentPos = 0x8;
inline constexpr DWORD AM_SEEKING_CanGetStopPos = 0x10;
inline constexpr DWORD AM_SEEKING_CanGetDuration = 0x20;
// The positioning values are one two-bit number, not separate flags. Mask with
// AM_SEEKING_PositioningBitsMask and compare for equality; a test of bit 0x1 alone would take
// Incremental (3) for Absolute (1).
inline constexpr DWORD AM_SEEKING_NoPositioning = 0x0;
inline constexpr DWORD AM_SEEKING_AbsolutePositioning = 0x1;
inline constexpr DWORD AM_SEEKING_RelativePositioning = 0x2;
inline constexpr DWORD AM_SEEKING_IncrementalPositioning = 0x3;
inline constexpr DWORD AM_SEEKING_PositioningBitsMask = 0x3;

// The graph recognizes renderers by this bit. It counts them to know how many EC_COMPLETE events
// to expect, and sends its seeking calls to them.
inline constexpr DWORD AM_FILTER_MISC_FLAGS_IS_RENDERER = 0x1;
inline constexpr DWORD AM_FILTER_MISC_FLAGS_IS_SOURCE = 0x2;

// Interleaving modes of IConfigInterleaving.
enum InterleavingMode : std::int32_t {
    INTERLEAVE_NONE = 0,
    INTERLEAVE_CAPTURE = 1,
    INTERLEAVE_FULL = 2,
    INTERLEAVE_NONE_BUFFERED = 3,
};

// Filter merits: intelligent connection never picks a filter at or below
// MERIT_DO_NOT_USE.
inline constexpr DWORD MERIT_PREFERRED = 0x800000;
// CFilterGraph tries candidates in falling order of merit, so 0x800000 has its turn before
// 0x600000.
inline constexpr DWORD MERIT_NORMAL = 0x600000;
inline constexpr DWORD MERIT_UNLIKELY = 0x400000;
// The graph's test is merit <= 0x200000, so 0x200001 is the lowest merit that gets considered.
inline constexpr DWORD MERIT_DO_NOT_USE = 0x200000;

inline constexpr GUID GUID_NULL = {};

// The media-subtype form of a four-character code.
constexpr GUID FourCCGuid(DWORD fourCC)
{
    // The code becomes the first field and the rest is the tail shared by all such GUIDs: 'vids'
    // gives 73646976-0000-0010-8000-00AA00389B71.
    return {fourCC, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}
// The first character goes into the lowest byte, so the code lies in memory in reading order:
// 'H264' gives 0x34363248.
constexpr DWORD MakeFourCC(char a, char b, char c, char d)
{
    // char may be signed, and a character from 0x80 up would then fill the higher bytes with ones
    // when widened; the step through BYTE prevents that.
    return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8)
        | (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}
// True when the GUID is a four-character-code subtype; its code in `fourCC`.
bool IsFourCCGuid(const GUID& guid, DWORD* fourCC = nullptr);

inline constexpr GUID MEDIATYPE_Video = FourCCGuid(MakeFourCC('v', 'i', 'd', 's'));
inline constexpr GUID MEDIATYPE_Audio = FourCCGuid(MakeFourCC('a', 'u', 'd', 's'));
// Plain bytes without a division into frames, such as a file's contents on the way to a splitter;
// the subtype names the container.
inline constexpr GUID MEDIATYPE_Stream = {0xE436EB83, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

inline constexpr GUID MEDIASUBTYPE_Avi = {0xE436EB88, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID MEDIASUBTYPE_RGB32 = {0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// Planar 4:2:0: a full Y plane, then U and V at half the width and height. 640x480 takes 307200 +
// 2 * 76800 = 460800 bytes.
inline constexpr GUID MEDIASUBTYPE_I420 = FourCCGuid(MakeFourCC('I', '4', '2', '0'));
// Audio subtypes carry the wave format tag where video has its four characters, so the subtype can
// be derived from wFormatTag.
inline constexpr GUID MEDIASUBTYPE_PCM = FourCCGuid(0x0001);
inline constexpr GUID MEDIASUBTYPE_MPEG1AudioPayload = FourCCGuid(0x0050);
inline constexpr GUID MEDIASUBTYPE_MP3 = FourCCGuid(0x0055);
inline constexpr GUID MEDIASUBTYPE_H264 = FourCCGuid(MakeFourCC('H', '2', '6', '4'));
// The maker's codec: MPEG-4 Part 2 data under the code 'zepa'.
inline constexpr GUID MEDIASUBTYPE_ZEPA = FourCCGuid(MakeFourCC('z', 'e', 'p', 'a'));

// The format type decides how pbFormat is read: VideoInfo means VIDEOINFOHEADER, VideoInfo2 means
// VIDEOINFOHEADER2, WaveFormatEx means WAVEFORMATEX, perhaps with extra bytes behind it.
inline constexpr GUID FORMAT_None = {0x0F6417D6, 0xC318, 0x11D0, {0xA4, 0x3F, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
inline constexpr GUID FORMAT_VideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
inline constexpr GUID FORMAT_VideoInfo2 = {0xF72A76A0, 0xEB0A, 0x11D0, {0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};
inline constexpr GUID FORMAT_WaveFormatEx = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

inline constexpr GUID TIME_FORMAT_NONE = GUID_NULL;
inline constexpr GUID TIME_FORMAT_FRAME = {0x7B785570, 0x8C82, 0x11CF, {0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6}};
// Positions in this format count 100-ns units, so 15000000 is 1.5 seconds.
inline constexpr GUID TIME_FORMAT_MEDIA_TIME = {0x7B785574, 0x8C82, 0x11CF, {0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6}};

// Interface ids.
inline constexpr IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// Many ids in this block differ in the first field alone; a wrong digit there can name another
// interface instead of none.
inline constexpr IID IID_IMediaFilter = {0x56A86899, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IBaseFilter = {0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IPin = {0x56A86891, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IEnumPins = {0x56A86892, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IEnumFilters = {0x56A86893, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IEnumMediaTypes = {0x89C31040, 0x846B, 0x11CE, {0x97, 0xD3, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
inline constexpr IID IID_IReferenceClock = {0x56A86897, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMediaSample = {0x56A8689A, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMemAllocator = {0x56A8689C, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMemInputPin = {0x56A8689D, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IFilterGraph = {0x56A8689F, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMediaEventSink = {0x56A868A2, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IQualityControl = {0x56A868A5, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IFileSourceFilter = {0x56A868A6, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IGraphBuilder = {0x56A868A9, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IAsyncReader = {0x56A868AA, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMediaControl = {0x56A868B1, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMediaEvent = {0x56A868B6, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMediaSeeking = {0x36B73880, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};
// {56A868B2-0AD4-11CE-B03A-0020AF0BA770}
inline constexpr IID IID_IMediaPosition = {0x56A868B2, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IFileSinkFilter = {0xA2104830, 0x7C70, 0x11CF, {0x8B, 0xCE, 0x00, 0xAA, 0x00, 0xA3, 0xF1, 0xA6}};
inline constexpr IID IID_IAMFilterMiscFlags = {0x2DD74950, 0xA890, 0x11D1, {0xAB, 0xE8, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x75}};
inline constexpr IID IID_IConfigInterleaving = {0xBEE3D220, 0x157B, 0x11D0, {0xBD, 0x23, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
// {65BD0710-24D2-4FF7-9324-ED2E5D3ABAFA}
inline constexpr IID IID_IMediaDet = {0x65BD0710, 0x24D2, 0x4FF7, {0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA}};
inline constexpr IID IID_IMediaEventEx = {0x56A868C0, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// The graph passes queries for this id, IID_IVideoWindow and IID_IBasicVideo on to its filters.
inline constexpr IID IID_IBasicAudio = {0x56A868B3, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IVideoWindow = {0x56A868B4, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IBasicVideo = {0x56A868B5, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IAMGraphStreams = {0x632105FA, 0x072E, 0x11D3, {0x8A, 0xF9, 0x00, 0xC0, 0x4F, 0xB6, 0xBD, 0x3D}};
// Our own: where a video renderer hands its frames.
inline constexpr IID IID_IVideoFrameSinkHost = {0x3E1D7B52, 0x8F0A, 0x4C6E, {0x9B, 0x21, 0x5A, 0x77, 0x40, 0x1E, 0xC2, 0x93}};
// Our own: a source whose samples come in real time.
inline constexpr IID IID_ILiveSource = {0x1B52F35F, 0xDDB6, 0x4C7F, {0xAC, 0x6A, 0x25, 0xF4, 0xFB, 0xCB, 0xF0, 0x86}};

// The system's classes.
inline constexpr CLSID CLSID_FilterGraph = {0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// FileSourceClass picks this for names that end in .avi and CLSID_MediaDemuxSource for the rest.
inline constexpr CLSID CLSID_AsyncReader = {0xE436EBB5, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr CLSID CLSID_AviSplitter = {0x1B544C20, 0xFD0B, 0x11CE, {0x8C, 0x63, 0x00, 0xAA, 0x00, 0x44, 0xB5, 0x1E}};
inline constexpr CLSID CLSID_AviDest = {0xE2510970, 0xF137, 0x11CE, {0x8B, 0x67, 0x00, 0xAA, 0x00, 0xA3, 0xF1, 0xA6}};
inline constexpr CLSID CLSID_FileWriter = {0x8596E5F0, 0x0DA5, 0x11D0, {0xBD, 0x21, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
inline constexpr CLSID CLSID_WMAsfReader = {0x187463A0, 0x5BB7, 0x11D3, {0xAC, 0xBE, 0x00, 0x80, 0xC7, 0x5E, 0x24, 0x6E}};
inline constexpr CLSID CLSID_MP3Decoder = {0x38BE3000, 0xDBF4, 0x11D0, {0x86, 0x0E, 0x00, 0xA0, 0x24, 0xCF, 0xEF, 0x6D}};
inline constexpr CLSID CLSID_NullRenderer = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
inline constexpr CLSID CLSID_VideoRenderer = {0x70E102B0, 0x5556, 0x11CE, {0x97, 0xC0, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
inline constexpr CLSID CLSID_AudioRender = {0x79376820, 0x07D0, 0x11CF, {0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};
// {65BD0711-24D2-4FF7-9324-ED2E5D3ABAFA}
inline constexpr CLSID CLSID_MediaDet = {0x65BD0711, 0x24D2, 0x4FF7, {0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA}};
// Our own system classes over FFmpeg.
inline constexpr CLSID CLSID_MediaDemuxSource = {0x6A1F3C40, 0x2B7D, 0x4E59, {0x8C, 0x11, 0x93, 0x0E, 0x5D, 0x27, 0xA4, 0x01}};
inline constexpr CLSID CLSID_VideoDecoder = {0x6A1F3C40, 0x2B7D, 0x4E59, {0x8C, 0x11, 0x93, 0x0E, 0x5D, 0x27, 0xA4, 0x02}};
inline constexpr CLSID CLSID_AudioDecoder = {0x6A1F3C40, 0x2B7D, 0x4E59, {0x8C, 0x11, 0x93, 0x0E, 0x5D, 0x27, 0xA4, 0x03}};

#pragma pack(push, 1)
struct RECT {
    LONG left, top, right, bottom;
};

// biSize is the size of this header, 40, not of the picture.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // For uncompressed RGB a positive height means rows stored from the bottom up and a negative
    // one from the top down, so take the absolute value for the picture's height.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    // May be zero for BI_RGB, where the size follows from the dimensions with each row rounded up
    // to 4 bytes.
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

// A palette or codec data may follow bmiHeader in the format block, so cbFormat can be more than
// these 88 bytes.
struct VIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    // Length of a frame in 100-ns units, 400000 at 25 frames a second. It can be zero when
    // unknown, so check it before dividing UNITS by it.
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
};

// bmiHeader starts at offset 72 here and at 48 in VIDEOINFOHEADER; reading one block as the other
// would take the six added fields for a bitmap header.
struct VIDEOINFOHEADER2 {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    DWORD dwInterlaceFlags;
    DWORD dwCopyProtectFlags;
    // The shape of the picture as shown, not of its pixels: 720x576 may carry 16 and 9.
    DWORD dwPictAspectRatioX;
    DWORD dwPictAspectRatioY;
    DWORD dwControlFlags;
    DWORD dwReserved2;
    BITMAPINFOHEADER bmiHeader;
};

// Without the packing this would grow from 18 to 20 bytes, and extra data behind it would be read
// two bytes late.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    // For PCM this is nSamplesPerSec * nBlockAlign: 44100 * 4 = 176400 for 16-bit stereo.
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    // Counts the bytes that follow this structure, without its own 18: for MPEGLAYER3WAVEFORMAT
    // that is 30 - 18 = 12.
    WORD cbSize;
};

struct MPEGLAYER3WAVEFORMAT {
    WAVEFORMATEX wfx;
    WORD wID;
    DWORD fdwFlags;
    WORD nBlockSize;
    WORD nFramesPerBlock;
    WORD nCodecDelay;
};
#pragma pack(pop)

static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(VIDEOINFOHEADER) == 88);
static_assert(sizeof(VIDEOINFOHEADER2) == 112);
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(sizeof(MPEGLAYER3WAVEFORMAT) == 30);

inline constexpr DWORD BI_RGB = 0;
inline constexpr WORD WAVE_FORMAT_PCM = 0x0001;
inline constexpr WORD WAVE_FORMAT_MPEGLAYER3 = 0x0055;

// A media type: what a connection carries. pbFormat is a task-allocator
// block of cbFormat bytes (or null); pUnk is never used by this layer.
struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    std::uint32_t lSampleSize;
    GUID formattype;
    IUnknown* pUnk;
    std::uint32_t cbFormat;
    BYTE* pbFormat;
};

struct ALLOCATOR_PROPERTIES {
    LONG cBuffers;
    // Usable bytes of one buffer; the cbPrefix bytes in front of it come on top.
    LONG cbBuffer;
    LONG cbAlign;
    LONG cbPrefix;
};

} // namespace platform
