/*
 * Delivers a byte stream in pieces to an incoming peer stream, closes it, then lets a network
 * reader filter work through it. The result of the set-up and the pin count are kept as the
 * outcome, which must be the same for each piece size as for the input in one piece. All bytes are
 * in and the stream is offline before the reader is made. A reader whose set-up succeeds is paused
 * and must then report its end through a message queue.
 */
#include "fuzz/bodies/media/NetReaderFuzzBody.h"

#include "core/threads/Clock.h"
#include "core/threads/PPL_Lock.h"
#include "media/streaming/NetReaderFilter.h"
#include "netcore/streams/IPeerStreamHost.h"
#include "netcore/streams/IncomingPeerStream.h"
#include "netcore/streams/PeerStreamManager.h"
#include "platform/QueueMessageTarget.h"
#include "platform/com/ComPtr.h"

#include <algorithm>
#include <chrono>
#include <memory>

using namespace platform;

namespace {

// No relay: what the reader sends back goes nowhere.
class SilentHost : public IPeerStreamHost {
public:
    PPL_Lock* GetLock() override { return m_lock.get(); }
    Switchboard* GetSwitchboard() override { return nullptr; }
    bool GetOwnId(std::string&) override { return false; }
    void PreparePeerRoute(const std::string&) override {}
    IVadroNetEventHandler* GetEventHandler() override { return nullptr; }

private:
    // The host owns the lock and lends out a bare pointer, so it must outlive those who use it;
    // Read declares it before the manager and the stream.
    std::unique_ptr<PPL_Lock> m_lock{PPL_CreateLock()};
};

constexpr std::uint32_t kNotify = 1;

// The set-up code is compared as well as the pins, so a set-up that fails must fail with the same
// code for each piece size.
struct Outcome {
    HRESULT setup = E_FAIL;
    int pins = 0;
    bool operator==(const Outcome&) const = default;
};

std::string Read(const std::uint8_t* data, std::size_t size, std::size_t piece, Outcome& outcome)
{
    SilentHost host;
    PeerStreamManager manager(host, Clock::Real());
    const auto stream = MakeRefCounted<IncomingPeerStream>(manager, "PEER", "STREAM");
    int number = 0;
    // Pieces are numbered from 0 without gaps: 10 bytes in pieces of 4 arrive as numbers 0, 1 and
    // 2.
    for (std::size_t at = 0; at < size; at += piece)
        (void)stream->OnData(data + at, std::min(piece, size - at), number++);
    stream->OnOffline();

    auto reader = ComPtr<NetReaderFilter>::Attach(CreateNetReaderFilter(stream.get()));
    const auto window = std::make_shared<QueueMessageTarget>();
    (void)reader->SetNotifyWindow(window, kNotify);
    outcome.setup = reader->ReadStreamSetup();
    outcome.pins = reader->GetPinCount();
    if (outcome.pins > static_cast<int>(NetReaderFilter::kMaxPins))
        return "the reader made more pins than it serves";
    // Input that makes no valid set-up is no fault. The outcome is already filled in, so the
    // caller still compares it.
    if (outcome.setup != S_OK)
        return {};
    if (FAILED(reader->Pause()))
        return "a reader with its set-up read would not pause";
    // The stream is closed, so the reader reaches its end by itself and
    // tells of the status it ends with.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A wait that runs out gives no message and the loop tries again; a message with another
    // wParam does not end it either. The deadline turns a reader that hangs into a reported fault.
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < until) {
        const auto message = window->WaitFor(kNotify, std::chrono::seconds(1));
        ended = message && message->wParam == NetReaderStatusChanged;
    }
    // Starting from the streaming value makes a status query that fails without writing count as a
    // reader that has not ended.
    int status = NetReaderStreaming;
    (void)reader->GetStatus(&status);
    if (!ended || status == NetReaderStreaming)
        return "the reader did not end with its stream";
    (void)reader->Stop();
    return {};
}

} // namespace

std::string FuzzNetReader(const std::uint8_t* data, std::size_t size)
{
    Outcome whole;
    if (auto fault = Read(data, size, std::max<std::size_t>(size, 1), whole); !fault.empty())
        return fault;
    for (std::size_t piece = 1; piece < size; ++piece) {
        Outcome pieces;
        if (auto fault = Read(data, size, piece, pieces); !fault.empty())
            return fault;
        if (!(pieces == whole))
            return "pieces of " + std::to_string(piece) + " bytes gave another set-up than the whole";
    }
    return {};
}
