/*
 * Carries transcoder calls to a separate server process as messages over its channel. Create
 * starts the process, asks for the interface and, once the server agrees, wraps the process in a
 * proxy that owns it. TranscodeMediaFile then sends one call and waits, answering the server's
 * callbacks through Dispatch until the return message comes. The installed activator leads COM
 * creation of the transcoder class to Create.
 */
#include "media/graphs/MediaTranscoderProxy.h"

#include "media/graphs/MediaTranscoderWire.h"
#include "platform/com/ComActivation.h"
#include "platform/com/GuidText.h"
#include "platform/com/WideText.h"

using namespace platform;

namespace {

// A null path stays absent; text that is not UTF-16 cannot cross.
bool PathToWire(LPCWSTR path, std::optional<std::string>& out)
{
    if (!path) {
        out.reset();
        return true;
    }
    std::string text;
    // The limit counts UTF-8 bytes, not UTF-16 units: 6000 characters of three bytes each make
    // 18000 bytes, over the 16384 allowed, and are refused.
    if (!Utf16ToUtf8(std::u16string_view(path, WideLength(path)), text)
        || text.size() > transcoder_wire::kMaxPathBytes)
        return false;
    out = std::move(text);
    return true;
}

} // namespace

MediaTranscoderProxy::MediaTranscoderProxy(std::unique_ptr<LocalServerProcess> process) : m_process(std::move(process))
{
}

// The release message goes out while m_process still exists, since members are destroyed after
// this body. A failed send is ignored because a destructor has no caller to tell.
MediaTranscoderProxy::~MediaTranscoderProxy()
{
    (void)m_process->Channel().Send(transcoder_wire::kRelease);
}

HRESULT MediaTranscoderProxy::Create(const std::string& command, REFIID iid, void** object, int answerMs)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Until the proxy takes it over, this local pointer owns the process, so each early return
    // below also destroys the process object.
    std::unique_ptr<LocalServerProcess> process;
    const HRESULT started = LocalServerProcess::Start(command, process);
    if (FAILED(started))
        return started;
    LocalServerChannel& channel = process->Channel();
    std::uint32_t kind = 0;
    std::string payload;
    std::int32_t hr = RPC_S_CALL_FAILED;
    if (!channel.Send(transcoder_wire::kCreate, GuidToRegistryText(iid)))
        return RPC_S_CALL_FAILED;
    const LocalServerChannel::Read read = channel.Receive(kind, payload, answerMs);
    if (read == LocalServerChannel::Read::kTimeout) {
        // A server that hangs would hold the caller, the transcode worker or
        // a hosted upload, for good.
        process->Terminate();
        return CO_E_SERVER_EXEC_FAILURE;
    }
    // A closed channel, a reply of another kind and a malformed result all count as a failed call;
    // only a well-formed reply brings the server's own HRESULT.
    if (read != LocalServerChannel::Read::kMessage || kind != transcoder_wire::kCreateReply
        || !transcoder_wire::DecodeResult(payload, hr))
        return RPC_S_CALL_FAILED;
    if (FAILED(hr))
        return hr;
    // The proxy starts with a count of 1. A successful QueryInterface makes it 2 and the Release
    // below leaves 1 for the caller; if QueryInterface fails, that Release reaches 0 and deletes
    // the proxy, which sends the release message.
    auto proxy = std::make_unique<MediaTranscoderProxy>(std::move(process));
    const HRESULT answered = proxy->QueryInterface(iid, object);
    proxy.release()->Release();
    return answered;
}

HRESULT MediaTranscoderProxy::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // The casts matter because the class has two interface bases, whose pointers can differ.
    // IUnknown is answered through the same base each time, as COM identity requires.
    if (iid == IID_IUnknown || iid == IID_IMediaTranscoder)
        *object = static_cast<IMediaTranscoder*>(this);
    else if (iid == IID_ILocalServerControl)
        *object = static_cast<ILocalServerControl*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG MediaTranscoderProxy::AddRef()
{
    return m_count.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG MediaTranscoderProxy::Release()
{
    // fetch_sub gives the count before the decrement, hence the extra 1. The acquire-release order
    // makes other threads' earlier writes visible to the one that deletes.
    const ULONG left = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

HRESULT MediaTranscoderProxy::TranscodeMediaFile(LPCWSTR pszOrigFile, LPCWSTR pszTranscodedFile,
                                                 EncoderProfile* pProfile, std::int64_t llLength,
                                                 std::int32_t bOptimizeForStream,
                                                 IMediaTranscoderEventHandler* pEvHdlr)
{
    // The arguments are copied and checked before the lock is taken, so a bad path fails without
    // waiting for a running call.
    transcoder_wire::TranscodeCall call;
    if (!PathToWire(pszOrigFile, call.source) || !PathToWire(pszTranscodedFile, call.target))
        return E_INVALIDARG;
    if (pProfile)
        call.profile = *pProfile;
    call.length = llLength;
    call.optimizeForStream = bOptimizeForStream;
    call.hasHandler = pEvHdlr != nullptr;

    // The lock is held until the job returns, callbacks included. The mutex is not recursive, so a
    // handler must not call TranscodeMediaFile on this same proxy.
    const std::lock_guard guard(m_callLock);
    LocalServerChannel& channel = m_process->Channel();
    if (!channel.IsOpen())
        return RPC_S_SERVER_UNAVAILABLE;
    if (!channel.Send(transcoder_wire::kCall, transcoder_wire::EncodeCall(call)))
        return RPC_S_CALL_FAILED;
    // Each pass takes one message. A callback must be answered before the next receive, because
    // the server's question and our reply share the channel with the final return.
    for (;;) {
        std::uint32_t kind = 0;
        std::string payload;
        if (channel.Receive(kind, payload) != LocalServerChannel::Read::kMessage)
            return RPC_S_CALL_FAILED;
        if (kind == transcoder_wire::kReturn) {
            std::int32_t hr = 0;
            return transcoder_wire::DecodeResult(payload, hr) ? hr : RPC_S_CALL_FAILED;
        }
        const HRESULT answer = Dispatch(kind, payload, pEvHdlr);
        // RPC_S_CALL_FAILED is the sign from Dispatch that the message was not understood, so it
        // ends the call instead of going back as a reply. Other handler results, failures
        // included, are sent to the server.
        if (answer == RPC_S_CALL_FAILED || !channel.Send(transcoder_wire::kCallbackReply,
                                                          transcoder_wire::EncodeResult(answer))) {
            // After a broken exchange the two sides no longer agree on what comes next. Shutting
            // the channel makes later calls stop at the IsOpen check.
            channel.Shutdown();
            return RPC_S_CALL_FAILED;
        }
    }
}

// Without a handler a valid callback is answered with E_UNEXPECTED, which goes to the server and
// leaves the call running.
HRESULT MediaTranscoderProxy::Dispatch(std::uint32_t kind, const std::string& payload,
                                       IMediaTranscoderEventHandler* handler)
{
    if (kind == transcoder_wire::kSetProgress) {
        WireReader in(payload);
        MediaTranscoderEventHandler_ProgressInfo info{};
        // The payload must be exactly one 8-byte double; a shorter or longer one breaks the
        // protocol.
        if (!in.F64(info.dComplete) || !in.AtEnd())
            return RPC_S_CALL_FAILED;
        return handler ? handler->SetProgress(&info) : E_UNEXPECTED;
    }
    if (kind == transcoder_wire::kCancel && payload.empty())
        return handler ? handler->Cancel() : E_UNEXPECTED;
    // Anything else is not this protocol: the server is not to be trusted.
    return RPC_S_CALL_FAILED;
}

// Takes no lock, so another thread can end the server while TranscodeMediaFile holds m_callLock
// and waits.
void MediaTranscoderProxy::Terminate()
{
    m_process->Terminate();
}

pid_t MediaTranscoderProxy::ProcessId()
{
    return m_process->ProcessId();
}

void InstallMediaTranscoderActivator()
{
    // The class id is checked before anything is started, so a request for another class launches
    // no process.
    SetLocalServerActivator([](REFCLSID clsid, const std::string& command, REFIID iid, void** object) {
        if (!(clsid == CLSID_MediaTranscoder))
            return REGDB_E_CLASSNOTREG;
        return MediaTranscoderProxy::Create(command, iid, object);
    });
}
