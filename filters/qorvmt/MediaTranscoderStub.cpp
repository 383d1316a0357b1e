/*
 * Serves one creator over one channel, message by message. Serve reads a message, hands it to
 * Create or Call, and returns once the idle time runs out or a message cannot be understood. While
 * Call is running a transcode, Serve reads nothing: the same channel then carries the handler's
 * questions out and the caller's answers back through RemoteEventHandler. The held object decides
 * how long Serve waits, and the suspended flag, once set, stays set and turns further creations
 * away.
 */
#include "filters/qorvmt/MediaTranscoderStub.h"

#include "filters/qorvmt/MediaTranscoder.h"
#include "media/graphs/MediaTranscoderWire.h"
#include "platform/com/ComObject.h"
#include "platform/com/GuidText.h"
#include "platform/com/LocalServerProcess.h"
#include "platform/com/WideText.h"

#include <thread>

using namespace platform;

namespace {

// The caller's handler as the transcoder object sees it: each call crosses
// the channel and waits for the caller's answer. A caller that is gone
// answers with the RPC error, which the transcoder takes as "stop".
class RemoteEventHandler final
    : public ComObject<IMediaTranscoderEventHandler, IID_IMediaTranscoderEventHandler> {
public:
    explicit RemoteEventHandler(LocalServerChannel& channel) : m_channel(channel) {}

    HRESULT SetProgress(MediaTranscoderEventHandler_ProgressInfo* progress) override
    {
        if (!progress)
            return E_POINTER;
        WireWriter out;
        out.F64(progress->dComplete);
        return Ask(transcoder_wire::kSetProgress, out.Data());
    }
    HRESULT Cancel() override { return Ask(transcoder_wire::kCancel, {}); }

private:
    ~RemoteEventHandler() override = default;

    // A question and its answer form one unit on the channel. If sending fails, or the next
    // message is not a well-formed callback reply, the two sides no longer agree on what comes
    // next, so the channel is shut down instead of being read further.
    HRESULT Ask(std::uint32_t kind, const std::string& payload)
    {
        std::uint32_t answerKind = 0;
        std::string answer;
        std::int32_t hr = 0;
        if (!m_channel.Send(kind, payload)
            || m_channel.Receive(answerKind, answer) != LocalServerChannel::Read::kMessage
            || answerKind != transcoder_wire::kCallbackReply || !transcoder_wire::DecodeResult(answer, hr)) {
            m_channel.Shutdown();
            return RPC_S_CALL_FAILED;
        }
        return hr;
    }

    // Borrowed, not owned: the channel has to outlive each handler made on it.
    LocalServerChannel& m_channel;
};

// Missing text counts as success and leaves the wide string untouched. Call looks at the optional
// again to pass null for missing text, which keeps it distinct from text that is present but
// empty.
bool ToWide(const std::optional<std::string>& text, std::u16string& wide)
{
    return !text || Utf8ToUtf16(*text, wide);
}

} // namespace

int MediaTranscoderStub::Serve()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point idleSince = Clock::now();
    for (;;) {
        // While an object is held there is no deadline, and -1 stands for that.
        int waitMs = -1;
        if (!m_object) {
            // Both deadlines count from the same idleSince. With 5000 and 1000 ms, the first
            // timeout comes 5 s after the object went, the second at 6 s, so the last wait is
            // about 1 s. Rounding up avoids waking a fraction of a millisecond early, and the
            // floor of 0 keeps a passed deadline from turning into a negative wait.
            const auto end = idleSince + kIdleTime + (m_suspended ? kSuspendedTime : std::chrono::milliseconds(0));
            waitMs = static_cast<int>(
                std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count()));
        }
        std::uint32_t kind = 0;
        std::string payload;
        const LocalServerChannel::Read read = m_channel.Receive(kind, payload, waitMs);
        if (read == LocalServerChannel::Read::kTimeout) {
            // Idle long enough: no new object from now on, then a last
            // moment for calls under way before the process ends.
            if (m_suspended)
                return 0;
            m_suspended = true;
            continue;
        }
        if (read == LocalServerChannel::Read::kClosed) {
            // Nobody can reach this server any more; it still keeps its
            // idle time, as it would for a creator that let go.
            if (m_object) {
                m_object.Reset();
                idleSince = Clock::now();
            }
            std::this_thread::sleep_until(idleSince + kIdleTime + kSuspendedTime);
            return 0;
        }
        bool understood = false;
        switch (kind) {
        case transcoder_wire::kCreate:
            understood = Create(payload);
            break;
        case transcoder_wire::kCall:
            understood = Call(payload);
            break;
        case transcoder_wire::kRelease:
            // A release with a payload still drops the object, but then ends the service with 1. A
            // release with no object held is accepted and does not restart the idle time.
            understood = payload.empty();
            if (m_object) {
                m_object.Reset();
                idleSince = Clock::now();
            }
            break;
        default:
            break;
        }
        if (!understood)
            return 1;
    }
}

// The return value tells only whether the exchange worked: a malformed id or a failed send gives
// false and ends Serve. A refused creation is a normal answer, sent as its HRESULT.
bool MediaTranscoderStub::Create(const std::string& payload)
{
    IID iid{};
    if (!GuidFromRegistryText(payload, iid))
        return false;
    HRESULT hr = S_OK;
    if (m_suspended)
        hr = CO_E_SERVER_STOPPING;
    else if (m_object)
        hr = E_UNEXPECTED; // one object per process
    else {
        auto object = ComPtr<MediaTranscoder>::Attach(new MediaTranscoder);
        ComPtr<IMediaTranscoder> answered;
        // This query only tests that the object supports the requested interface. Its reference
        // goes at the end of the block, and m_object keeps one of its own; on failure the new
        // object is dropped.
        hr = object->QueryInterface(iid, reinterpret_cast<void**>(answered.Out()));
        if (SUCCEEDED(hr))
            m_object = ComPtr<IMediaTranscoder>::Share(object.Get());
    }
    return m_channel.Send(transcoder_wire::kCreateReply, transcoder_wire::EncodeResult(hr));
}

bool MediaTranscoderStub::Call(const std::string& payload)
{
    transcoder_wire::TranscodeCall call;
    if (!transcoder_wire::DecodeCall(payload, call))
        return false;
    // Stays the answer when a call arrives with no object held. Text that cannot be converted is
    // reported first, as E_INVALIDARG.
    HRESULT hr = E_UNEXPECTED;
    std::u16string source;
    std::u16string target;
    if (!ToWide(call.source, source) || !ToWide(call.target, target))
        hr = E_INVALIDARG;
    else if (m_object) {
        ComPtr<IMediaTranscoderEventHandler> handler;
        if (call.hasHandler)
            handler = ComPtr<IMediaTranscoderEventHandler>::Attach(new RemoteEventHandler(m_channel));
        EncoderProfile profile = call.profile.value_or(EncoderProfile{});
        hr = m_object->TranscodeMediaFile(call.source ? source.c_str() : nullptr,
                                          call.target ? target.c_str() : nullptr,
                                          call.profile ? &profile : nullptr, call.length, call.optimizeForStream,
                                          handler.Get());
    }
    // A creator that went away meanwhile gets no answer; the next read sees
    // that.
    (void)m_channel.Send(transcoder_wire::kReturn, transcoder_wire::EncodeResult(hr));
    return true;
}
