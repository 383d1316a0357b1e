/*
 * Decodes one RAW file for the host in a fixed run of states: opening gets the size and a buffer,
 * starting settles the output size, and stepping delivers the picture as one block. The file's
 * bytes are read at first need and identified once. Both buffers come from the host by callback
 * and return to it in Reset, which also ends the session; Handle calls it on close and after any
 * status but PS_Ok and PS_UnknownCode.
 */
#include "plugins/darkroom/DarkroomSession.h"

#include "plugins/darkroom/DarkroomState.h"
#include "plugins/darkroom/RawWork.h"

namespace {

// Bounds on what a session takes from outside: a RAW file and a decoded picture.
constexpr std::uint64_t kMaxPictureBytes = std::uint64_t{1} << 30;
// At 4 bytes a pixel this is 536,870,912 pixels.
constexpr std::uint64_t kMaxOutputBytes = std::uint64_t{1} << 31;
// What the decoder may ask beyond the pixels, to spread its picture in place.
constexpr std::uint64_t kMaxSpreadBytes = std::uint64_t{1} << 26;

} // namespace

// The creator's plug-in id and host value are kept because every later request to the host must
// carry them.
DarkroomSession::DarkroomSession(std::uint32_t sessionId, const PluginNotification& creator)
    : m_sessionId(sessionId), m_pluginId(creator.pluginId), m_host(creator.host)
{
}

DarkroomSession::~DarkroomSession()
{
    Reset();
}

void DarkroomSession::Reset()
{
    m_state = kCreated;
    m_requested = MakeDefaultImageBlock();
    // Marks the session as finished for Dispatch. The frees below still work, since Request sends
    // PC_Free with session id 0 anyway.
    m_sessionId = 0;
    // The RawWork was made over m_data, so it goes before that buffer is freed.
    m_work.reset();
    Free(m_data);
    m_data = nullptr;
    m_dataSize = 0;
    m_dataRead = false;
    m_identified = false;
    Free(m_output);
    m_output = nullptr;
}

// Calls back into the host and waits for its answer, which arrives in the same record. False when
// no callback is set or the host reports anything but PS_Ok.
bool DarkroomSession::Request(PluginNotification& record) const
{
    const PluginCallbackProc host = darkroom::HostCallback();
    if (!host)
        return false;
    // Memory is asked for on behalf of the plug-in, not of a session, so these two codes carry id
    // 0.
    const bool managerLevel = record.code == PC_Alloc || record.code == PC_Free;
    record.sessionId = managerLevel ? 0 : m_sessionId;
    record.pluginId = m_pluginId;
    record.host = m_host;
    return host(&record) == PS_Ok;
}

// The host returns the address in param2. A block from here must go back through Free, not to the
// C++ heap.
void* DarkroomSession::Alloc(std::uint64_t bytes) const
{
    PluginNotification record;
    record.code = PC_Alloc;
    record.param1 = static_cast<std::uintptr_t>(bytes);
    return Request(record) ? reinterpret_cast<void*>(record.param2) : nullptr;
}

void DarkroomSession::Free(void* block) const
{
    if (!block)
        return;
    PluginNotification record;
    record.code = PC_Free;
    record.param1 = reinterpret_cast<std::uintptr_t>(block);
    (void)Request(record);
}

std::int32_t DarkroomSession::Handle(PluginNotification& record)
{
    std::int32_t status = PS_DecodeFailed;
    switch (record.code) {
    case PC_CloseSession:
        Reset();
        return PS_Ok;
    case PC_OpenDecode:
        status = OpenDecode();
        break;
    case PC_GetHeaderData:
        status = GetHeaderData(record);
        break;
    case PC_StartDecode:
        status = StartDecode(record);
        break;
    case PC_StepDecode:
        status = StepDecode(record);
        break;
    case PC_FreeDecodeMemory:
        status = FreeDecodeMemory(record);
        break;
    default:
        status = PS_UnknownCode;
        break;
    }
    // This includes PS_BadParameter: a null header pointer, for example, ends the session just as
    // a broken file does. An unknown code leaves the session usable.
    if (status != PS_Ok && status != PS_UnknownCode)
        Reset();
    return status;
}

std::int32_t DarkroomSession::OpenDecode()
{
    // A second open fails, and through Handle that also resets the session opened before.
    if (m_state != kCreated)
        return PS_DecodeFailed;
    PluginNotification size;
    size.code = PC_GetDataSize;
    if (!Request(size))
        return PS_DecodeFailed;
    m_dataSize = size.param1;
    if (m_dataSize > kMaxPictureBytes)
        return PS_DecodeFailed;
    // An empty file still opens, without a buffer; ReadPicture then refuses it at the first step
    // that needs its bytes.
    if (m_dataSize > 0) {
        m_data = static_cast<std::uint8_t*>(Alloc(m_dataSize));
        if (!m_data)
            return PS_DecodeFailed;
    }
    // The bytes are fetched when first needed; the flag, not the buffer's
    // content, tells whether that happened.
    m_dataRead = false;
    m_state = kOpened;
    return PS_Ok;
}

bool DarkroomSession::ReadPicture()
{
    if (!m_data || m_dataSize == 0)
        return false;
    if (m_dataRead)
        return true;
    PluginNotification read;
    read.code = PC_ReadData;
    read.param1 = reinterpret_cast<std::uintptr_t>(m_data);
    read.param2 = static_cast<std::uintptr_t>(m_dataSize);
    // The host reports in param3 how much it read. Anything but the full size is a failure, so the
    // decoder is not given a partly filled buffer.
    if (!Request(read) || read.param3 != m_dataSize)
        return false;
    m_dataRead = true;
    m_work = std::make_unique<RawWork>(m_data, static_cast<std::size_t>(m_dataSize));
    return true;
}

// Passing null for the header just makes sure that the sizes are known, as StartDecode and
// StepDecode do.
bool DarkroomSession::Identify(PluginImageHeader* header)
{
    // The picture's bytes never change within a session: one identification
    // serves its header, its start and its decode.
    if (!m_identified) {
        RawSizes sizes;
        RawGeometry geometry;
        if (!ReadPicture() || !m_work->Identify(sizes) || !ComputeRawGeometry(sizes, geometry))
            return false;
        m_fullWidth = geometry.fullWidth;
        m_fullHeight = geometry.fullHeight;
        m_halfPossible = geometry.halfPossible;
        m_halfWidth = geometry.halfWidth;
        m_halfHeight = geometry.halfHeight;
        // Weighs the memory for a whole decode against an allowance that depends on the file's
        // size, so a small file claiming a huge sensor does not get a full decode if half size is
        // possible.
        m_fullAffordable = RawWorkingBytes(sizes, false) <= RawMemoryAllowance(m_dataSize);
        m_identified = true;
    }
    // The header gives the full size even when the decode will later be halved. A picture 6000
    // wide has rows of 6000 * 4 = 24000 bytes.
    if (header) {
        *header = PluginImageHeader{PPF_Rgb32,
                                    PPF_Rgb32,
                                    m_fullWidth,
                                    m_fullHeight,
                                    32,
                                    m_fullWidth * 4,
                                    1,
                                    {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0},
                                    {24, 16, 8, 0},
                                    0};
    }
    return true;
}

std::int32_t DarkroomSession::GetHeaderData(PluginNotification& record)
{
    auto* header = reinterpret_cast<PluginImageHeader*>(record.param1);
    if (!header)
        return PS_BadParameter;
    *header = MakeDefaultImageHeader();
    // The caller's header already holds defaults here, so it is defined even when this fails.
    if (m_state != kOpened || !Identify(header))
        return PS_DecodeFailed;
    return PS_Ok;
}

// One side fitting is enough. With a full size of 6000 x 4000 and a half of 3000 x 2000, a request
// for 4000 x 1500 is decoded at half size, while 4000 x 3000 gets the full size if that is
// affordable.
void DarkroomSession::OutputSize(std::uint32_t& width, std::uint32_t& height, bool& half) const
{
    // A sensor too large to decode whole within what the file's bytes allow
    // is decoded at half size.
    half = m_halfPossible
        && (m_requested.width <= m_halfWidth || m_requested.height <= m_halfHeight || !m_fullAffordable);
    width = half ? m_halfWidth : m_fullWidth;
    height = half ? m_halfHeight : m_fullHeight;
}

std::int32_t DarkroomSession::StartDecode(PluginNotification& record)
{
    const auto* requested = reinterpret_cast<const PluginImageBlock*>(record.param1);
    if (!requested)
        return PS_BadParameter;
    if (m_state != kOpened)
        return PS_DecodeFailed;
    // Kept because StepDecode works out the size again from it and so arrives at the one reported
    // here.
    m_requested = *requested;
    if (!Identify(nullptr))
        return PS_DecodeFailed;
    std::uint32_t width = 0, height = 0;
    bool half = false;
    OutputSize(width, height, half);
    record.param2 = width;
    record.param3 = height;
    m_state = kStarted;
    return PS_Ok;
}

std::int32_t DarkroomSession::StepDecode(PluginNotification& record)
{
    auto* block = reinterpret_cast<PluginImageBlock*>(record.param1);
    if (!block)
        return PS_DecodeFailed;
    // The whole picture went out in one step, so the next step answers with null pointers and
    // PS_Ok to say that nothing follows.
    if (m_state == kDelivered) {
        record.param1 = 0;
        record.param2 = 0;
        return PS_Ok;
    }
    if (m_state != kStarted || !ReadPicture())
        return PS_DecodeFailed;
    // Set before the decoder runs: if an exception leaves this call, the next step finds neither
    // kStarted nor kDelivered, fails and resets the session.
    m_state = kDecoding;
    if (!Identify(nullptr))
        return PS_DecodeFailed;
    std::uint32_t width = 0, height = 0;
    bool half = false;
    OutputSize(width, height, half);
    // Multiplied in 64 bits, as 40000 x 30000 x 4 is 4,800,000,000 and would wrap in 32 bits,
    // slipping under the limit.
    const std::uint64_t bytes = std::uint64_t{width} * height * 4;
    if (width == 0 || height == 0 || bytes > kMaxOutputBytes)
        return PS_DecodeFailed;
    Free(m_output);
    m_output = nullptr;
    // The decoder asks for a little more than the pixels (its picture is
    // spread into place inside the buffer); the bound holds for what it asks.
    const auto allocate = [this](std::size_t total) -> std::uint8_t* {
        if (total > kMaxOutputBytes + kMaxSpreadBytes)
            return nullptr;
        // Stored in the member at once, so that Reset frees the block when the decode fails after
        // this point.
        m_output = static_cast<std::uint8_t*>(Alloc(total));
        return m_output;
    };
    const unsigned flags = (darkroom::FastDecode() == 1 ? kRawQuick : 0u) | (half ? kRawHalf : 0u);
    if (!m_work->Decode(flags, allocate, width, height))
        return PS_DecodeFailed;
    *block = PluginImageBlock{PPF_Rgb32, PPF_Rgb32, 0, 0, width, height, width * 4, {1, 1, 1, 1}};
    record.param2 = reinterpret_cast<std::uintptr_t>(m_output);
    m_state = kDelivered;
    return PS_Ok;
}

// Only checks the pointer and frees nothing. Any address other than the delivered block's, null
// included, gives PS_BadParameter, upon which Handle resets the session and the pixels go with it.
std::int32_t DarkroomSession::FreeDecodeMemory(const PluginNotification& record)
{
    // The pixels stay until the session is reset.
    return m_output && record.param1 == reinterpret_cast<std::uintptr_t>(m_output) ? PS_Ok : PS_BadParameter;
}
