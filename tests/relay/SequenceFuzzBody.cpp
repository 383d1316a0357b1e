/*
 * Turns fuzz input into a run of sequence packets, sends them from a raw peer to a real relay over
 * loopback, and compares what the relay hands on with a small model of a receiver.
 * FuzzSequenceSink decodes the bytes into Sent records, Check sends them and waits at Fence until
 * the relay has worked through them, and Expected computes the deliveries to compare with. The
 * relay and its Deliveries are shared by all inputs in the process, so sequences and records are
 * cleared after each one.
 */
#include "fuzz/bodies/SequenceFuzzBody.h"

#include "protocol/SwitchboardHeaders.h"
#include "relay/ISwitchboardEventHandler.h"
#include "relay/SequenceSink.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardPacket.h"
#include "relay/SwitchboardPacketBuilders.h"
#include "tests/relay/RawPeer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <climits>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

namespace {

namespace H = SwitchboardHeader;
using T = SwitchboardPacketType;

// What the receiver handed on in order.
class Deliveries : public ISwitchboardEventHandler {
public:
    struct Delivered {
        std::string sequence;
        int number;
        std::string body;
    };
    // Records only calls with fromSequence 1; anything else the relay hands on stays out of the
    // comparison. The lock guards m_delivered against a Take from another thread.
    int OnPacket(const SwitchboardPacketPtr& packet, const std::string&, const std::string&, int fromSequence) override
    {
        if (fromSequence != 1)
            return 0;
        // INT_MIN stays if the header gives no number. The decoder cannot produce that value, so
        // such a delivery matches no sent packet and Check reports it.
        int number = INT_MIN;
        (void)packet->GetIntHeader(H::SeqNum, number);
        const auto* body = reinterpret_cast<const char*>(packet->GetBody());
        const std::lock_guard guard(m_mutex);
        m_delivered.push_back({packet->HeaderOrEmpty(H::SeqId), number, std::string(body ? body : "", packet->GetBodyLength())});
        return 0;
    }
    int OnReceiveAck(const std::string&) override { return 0; }
    int OnConnectionLost(const PPL_SockAddr&, int) override { return 0; }
    int OnConnectionRestored(const PPL_SockAddr&) override { return 0; }
    int OnRouteNeeded(const std::string&) override { return 0; }

    std::vector<Delivered> Take()
    {
        const std::lock_guard guard(m_mutex);
        // Hands over the records and leaves the list empty in one step under the lock, so no
        // delivery is lost or seen twice.
        return std::exchange(m_delivered, {});
    }

private:
    std::mutex m_mutex;
    std::vector<Delivered> m_delivered;
};

// Client B's relay, listening on loopback, made once per process.
struct Receiver {
    Receiver()
    {
        relay.AddLocalClient("B");
        relay.SetOptionBits(Switchboard::kLocalClientsOnly | Switchboard::kKeepOtherEndpoints);
        relay.SetEventHandler(deliveries.get());
        // If listening fails, port stays 0, which FuzzSequenceSink takes as the sign that there is
        // no relay to test.
        if (relay.StartListener(INADDR_LOOPBACK, 0) == SwitchboardResult::NoError)
            (void)relay.GetListenPort(port);
    }
    RefPtr<Deliveries> deliveries = MakeRefCounted<Deliveries>();
    Switchboard relay;
    std::uint16_t port = 0;
};

// One decoded packet. The number goes out as SeqNum for SDTA, LastDispSeqNum for AKWN and
// LastSeqNum for SCLS; SEQI does not use it, and only SDTA carries the body.
struct Sent {
    T type;
    std::string sequence;
    int number;
    std::string body;
};

void Build(const Sent& sent, SwitchboardPacket& packet)
{
    switch (sent.type) {
    case T::SEQI:
        BuildSequenceInitPacket(packet, "A", "B", sent.sequence, 30);
        break;
    case T::SDTA:
        BuildSequencedDataPacket(packet, "A", "B", sent.sequence, "Message");
        packet.AddIntHeader(H::SeqNum, sent.number);
        packet.SetBody(sent.body.data(), static_cast<std::uint32_t>(sent.body.size()));
        break;
    default:
        packet.SetType(sent.type);
        packet.AddHeader(H::SrcClient, "A");
        packet.AddHeader(H::DstClient, "B");
        packet.AddHeader(H::SeqId, sent.sequence);
        packet.AddIntHeader(sent.type == T::AKWN ? H::LastDispSeqNum : H::LastSeqNum, sent.number);
        break;
    }
}

// What a receiver hands on of a sequence's data packets when nothing starts
// or ends the sequence: from the first number it hears, in order, each
// number once (the first body that came), none further ahead than its window.
std::vector<Deliveries::Delivered> Expected(const std::vector<Sent>& sent, const std::string& sequence)
{
    std::vector<Deliveries::Delivered> expected;
    std::map<std::int64_t, std::string> buffered;
    std::int64_t last = -1;
    bool established = false;
    for (const Sent& packet : sent) {
        if (packet.type != T::SDTA || packet.sequence != sequence || packet.number < 0)
            continue;
        // The first number that is not negative sets the start: with 12 first, last becomes 11, so
        // 12 is handed on at once and a later 11 is dropped as old.
        if (!established) {
            established = true;
            if (buffered.empty())
                last = std::int64_t{packet.number} - 1;
        }
        // The 64-bit last keeps this difference from overflowing for numbers near INT_MAX, as well
        // as last + 1 below once INT_MAX itself was handed on.
        if (packet.number - last > SequenceSink::kAcceptAhead || packet.number <= last)
            continue;
        buffered.emplace(packet.number, packet.body);
        // Hands on the run that has no gap. For 0, 2, 1 the 2 stays buffered until 1 arrives, then
        // both go and last ends at 2. As emplace does not replace an entry, a repeated number
        // keeps its first body.
        for (auto next = buffered.find(last + 1); next != buffered.end(); next = buffered.find(last + 1)) {
            expected.push_back({sequence, static_cast<int>(next->first), next->second});
            buffered.erase(next);
            ++last;
        }
    }
    return expected;
}

enum class Answer { Given, Closed, Silent };

// Reads what the relay sent back up to the answer of a client query, which
// it gives only after every packet sent before. A relay may close the
// connection of a peer that breaks the protocol; one that neither answers
// nor closes hangs.
Answer Fence(tulk::test::RawPeer& peer)
{
    SwitchboardPacket query;
    query.SetType(T::CQRY);
    query.AddHeader(H::Client, "B");
    if (!peer.Send(query))
        return Answer::Closed;
    // The bound keeps a relay that sends other packets without end from holding the run; it then
    // counts as silent.
    for (int i = 0; i < 100000; ++i) {
        const SwitchboardPacketPtr packet = peer.Read(20000);
        // A null packet can mean a close, broken framing or a time-out. A wait of 0 ms tells a
        // close apart, because the end of a closed connection is readable at once.
        if (!packet)
            return peer.WaitClosed(0) ? Answer::Closed : Answer::Silent;
        if (packet->IsType(T::CQYR))
            return Answer::Given;
    }
    return Answer::Silent;
}

// Returns an empty string when nothing is wrong, otherwise a description of the fault. A
// connection the relay closes midway also passes, without a look at the deliveries.
std::string Check(Receiver& receiver, const std::vector<Sent>& sent)
{
    tulk::test::RawPeer peer;
    if (!peer.Connect(receiver.port))
        return "the relay takes no connection";
    // Small packets go out at once, not after the last one's acknowledgement.
    const int noDelay = 1;
    (void)setsockopt(peer.Handle(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    if (!peer.LogIn())
        return "the relay refuses the login";
    for (const Sent& one : sent) {
        SwitchboardPacket packet;
        Build(one, packet);
        if (!peer.Send(packet))
            return "";
    }
    const Answer answer = Fence(peer);
    if (answer == Answer::Silent)
        return "the relay neither answered after the packets nor closed the connection";
    if (answer == Answer::Closed)
        return "";
    // Taken only after the fence was answered, when the relay has dealt with all the packets sent;
    // earlier, deliveries could still be missing.
    const std::vector<Deliveries::Delivered> delivered = receiver.deliveries->Take();
    for (const auto& d : delivered) {
        bool known = false;
        for (const Sent& packet : sent)
            known = known || (packet.type == T::SDTA && packet.sequence == d.sequence && packet.number == d.number
                              && packet.body == d.body);
        if (!known)
            return "a packet was handed on that was not sent so";
    }
    for (const std::string sequence : {"S", "T"}) {
        std::size_t buffered = 0;
        std::size_t requested = 0;
        if (receiver.relay.GetSequenceSinkBacklog("A", "B", sequence, buffered, requested)
            && (buffered > SequenceSink::kAcceptAhead || requested > SequenceSink::kAcceptAhead))
            return "the receiver holds more than its window";
        // A SEQI or SCLS can start or end the sequence, which Expected does not model. Such a
        // sequence is held only to the checks above.
        bool restarted = false;
        for (const Sent& packet : sent)
            restarted = restarted || (packet.sequence == sequence && (packet.type == T::SEQI || packet.type == T::SCLS));
        if (restarted)
            continue;
        std::vector<Deliveries::Delivered> handed;
        for (const auto& d : delivered)
            if (d.sequence == sequence)
                handed.push_back(d);
        const std::vector<Deliveries::Delivered> expected = Expected(sent, sequence);
        if (handed.size() != expected.size())
            return "sequence " + sequence + " handed on " + std::to_string(handed.size()) + " packets, not "
                 + std::to_string(expected.size());
        for (std::size_t i = 0; i < handed.size(); ++i)
            if (handed[i].number != expected[i].number || handed[i].body != expected[i].body)
                return "sequence " + sequence + " handed on other packets or in another order";
    }
    return "";
}

} // namespace

std::string FuzzSequenceSink(const std::uint8_t* data, std::size_t size)
{
    static Receiver receiver;
    if (receiver.port == 0)
        return "the relay cannot listen";
    std::vector<Sent> sent;
    for (std::size_t at = 0; at + 2 <= size;) {
        // The low two bits choose the type, 4 the sequence, 8 a number in the top 64 ints, and the
        // high four bits the body length. Bytes 0x21, 0x05, 'h', 'i' give SDTA 5 on S with body
        // "hi", and at moves on by 4.
        const std::uint8_t kind = data[at];
        const std::uint8_t number = data[at + 1];
        // The loop condition ensures two bytes are left, so the subtraction cannot wrap; a body
        // longer than the rest of the input is cut short.
        const std::size_t length = std::min<std::size_t>(kind >> 4, size - at - 2);
        static constexpr T kTypes[] = {T::SEQI, T::SDTA, T::AKWN, T::SCLS};
        sent.push_back({kTypes[kind & 3], (kind & 4) != 0 ? "T" : "S",
                        (kind & 8) != 0 ? INT_MAX - 63 + (number & 63) : static_cast<std::int8_t>(number),
                        std::string(reinterpret_cast<const char*>(data + at + 2), length)});
        at += 2 + length;
    }
    // The result is held while the shared receiver is emptied, since Check can return early and
    // leave sequences or deliveries that the next input would be blamed for.
    std::string fault = Check(receiver, sent);
    (void)receiver.relay.ClearSequences();
    (void)receiver.deliveries->Take();
    return fault;
}
