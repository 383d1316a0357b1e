/*
 * Feeds stream control messages to their parser, and whole stream packets to a PeerStreamManager
 * that runs without a network. FuzzStreamPackets cuts the input into records, builds a relay
 * packet from each and hands it to the control or data handler, then checks the answer, the number
 * of incoming streams and how much each taken stream buffers. BareHost supplies the lock, the
 * handler and a relay shared by all inputs, so each run must end by clearing that relay's
 * sequences.
 */
#include "fuzz/bodies/DocumentCheck.h"
#include "fuzz/bodies/FuzzBodies.h"

#include "core/threads/PPL_Lock.h"
#include "netcore/streams/IPeerStreamHost.h"
#include "netcore/shared/IVadroNetEventHandler.h"
#include "netcore/streams/IncomingPeerStream.h"
#include "netcore/shared/NetCoreFields.h"
#include "netcore/streams/PeerStreamManager.h"
#include "netcore/streams/PeerTransferRecords.h"
#include "protocol/StreamControlMessage.h"
#include "protocol/SwitchboardHeaders.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardPacket.h"
#include "relay/SwitchboardPacketBuilders.h"
#include "tests/support/NullNetCore.h"

#include <memory>
#include <string_view>
#include <vector>

using peer_stream::StreamControlMessage;

namespace {

const std::string kOwnId = "0123456789ABCDEF0123456789ABCDEF";
const std::string kPeerId = "FEDCBA9876543210FEDCBA9876543210";

// An application that takes every stream and every picture.
class TakingHandler : public tulk::test::NullEventHandler {
public:
    int OpenDownloadSink(const DownloadRecord&, RefPtr<IRefCounted>& sink) override
    {
        // Any counted object will do as the sink, because WriteDownloadData ignores the one it is
        // given.
        sink = MakeRefCounted<TakingHandler>().get();
        return 0;
    }
    int WriteDownloadData(IRefCounted*, const void*, int) override { return 0; }
    int OnMediaStreamRequest(const std::string&, const std::string&, const std::string&,
                             IncomingPeerStream* stream) override
    {
        taken.emplace_back(stream);
        return 0;
    }

    // Holding a reference here lets the packet loop inspect a stream after the request that
    // delivered it has returned.
    std::vector<RefPtr<IncomingPeerStream>> taken;
};

// A relay without connections: what the streams send waits in its sequences.
class BareHost : public IPeerStreamHost {
public:
    BareHost() : m_lock(PPL_CreateLock()), m_handler(MakeRefCounted<TakingHandler>()) {}
    PPL_Lock* GetLock() override { return m_lock.get(); }
    Switchboard* GetSwitchboard() override { return &Relay(); }
    bool GetOwnId(std::string& id) override
    {
        id = kOwnId;
        return true;
    }
    void PreparePeerRoute(const std::string&) override {}
    IVadroNetEventHandler* GetEventHandler() override { return m_handler.get(); }
    TakingHandler& Handler() { return *m_handler; }

    static Switchboard& Relay()
    {
        // Made on first use and kept for the whole process, so whatever one input leaves in it
        // would be there for the next.
        static Switchboard relay;
        return relay;
    }

private:
    std::unique_ptr<PPL_Lock> m_lock;
    RefPtr<TakingHandler> m_handler;
};

} // namespace

std::string FuzzStreamControl(const std::uint8_t* data, std::size_t size)
{
    return CheckDocument<StreamControlMessage>(std::string_view(reinterpret_cast<const char*>(data), size));
}

std::string FuzzStreamPackets(const std::uint8_t* data, std::size_t size)
{
    BareHost host;
    std::string fault;
    {
        // The inner block ends the manager's life before the relay's sequences are cleared, while
        // the host it refers to is still alive.
        PeerStreamManager manager(host, Clock::Real());
        std::size_t opens = 0;
        std::size_t at = 0;
        // A record starts with five bytes: kind, stream, number and two for the body length. Fewer
        // than five bytes left over are ignored.
        while (fault.empty() && at + 5 <= size) {
            const std::uint8_t kind = data[at];
            // Four ids keep the records meeting on the same streams; byte 6 gives S2.
            const std::string streamId = "S" + std::to_string(data[at + 1] % 4);
            const int number = static_cast<std::int8_t>(data[at + 2]);
            // The length is big-endian and cut to what is left: bytes 01 00 announce 256, but with
            // 10 bytes after the header the body is 10. This keeps the next offset within size.
            const std::size_t length = std::min<std::size_t>(size - at - 5, data[at + 3] << 8 | data[at + 4]);
            const std::uint8_t* body = data + at + 5;
            at += 5 + length;

            SwitchboardPacket packet;
            const bool control = (kind & 1) != 0;
            BuildSequencedDataPacket(packet, kPeerId, kOwnId, streamId,
                                     control ? NetCoreField::StreamCtl : NetCoreField::StreamData);
            // Bit 1 of the kind leaves the header out, so the handlers also meet packets that do
            // not name their stream this way.
            if ((kind & 2) == 0)
                packet.AddHeader(NetCoreField::StreamID, streamId);
            if (!control)
                packet.AddIntHeader(NetCoreField::StreamSeqNum, number);
            packet.SetBody(body, static_cast<std::uint32_t>(length));
            // Counts each control packet that contains the word, even a malformed one that opens
            // nothing. The count is therefore an upper bound for the comparison below.
            if (control && std::string_view(reinterpret_cast<const char*>(body), length).find("OpenStream") !=
                               std::string_view::npos)
                ++opens;
            const int result = control ? OnStreamControlPacket(manager, packet) : OnStreamDataPacket(manager, packet);
            // These three results are the accepted answers, for well-formed and malformed packets
            // alike.
            if (result != 0 && result != 1 && result != 7)
                fault = "a stream packet was answered with relay result " + std::to_string(result);
            else if (manager.IncomingCount() > opens)
                fault = "more incoming streams than were opened";
            // All streams taken so far are looked at after each packet, not just the one it named.
            // If GetAvailable leaves the count alone, it stays 0 and passes.
            for (const auto& stream : host.Handler().taken) {
                int available = 0;
                (void)stream->GetAvailable(available);
                if (static_cast<std::size_t>(available) > IncomingPeerStream::kReceiveLimit)
                    fault = "a stream buffered past its limit";
            }
        }
        // The manager lets go of its streams and of the relay first; the handler's own references
        // are dropped last, while the manager still exists.
        manager.Clear();
        manager.DetachRelay();
        host.Handler().taken.clear();
    }
    (void)BareHost::Relay().ClearSequences();
    return fault;
}
