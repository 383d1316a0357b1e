/*
 * Checks the relay's frame reader on a byte stream, both for each packet and for the way the bytes
 * arrive. ReadStream cuts the stream into frames and passes complete ones to CheckPacket, which
 * writes them, reads them back and writes them again. FuzzRelayFrame does this once with all bytes
 * at hand and then in chunks, and expects the same list of frames each time.
 */
#include "fuzz/bodies/FuzzBodies.h"

#include "relay/MemSinkWriter.h"
#include "relay/SwitchboardFrame.h"
#include "relay/SwitchboardPacket.h"

#include <string>
#include <vector>

namespace {

// What is compared between runs, by the defaulted equality over all three members; rewritten stays
// empty for a frame that is not complete or does not write.
struct Found {
    FrameStatus status;
    std::uint32_t size;
    std::vector<std::uint8_t> rewritten;
    bool operator==(const Found&) const = default;
};

// Checks one parsed packet; empty when it behaved.
std::string CheckPacket(const SwitchboardPacket& packet, std::uint32_t frameSize, std::vector<std::uint8_t>& rewritten)
{
    if (!packet.FitsReceiverLimits())
        return "a parsed packet breaks the receiver limits";
    MemSinkWriter writer;
    if (!packet.Serialize(writer)) {
        // Type NONE parses but is never written.
        return packet.IsType(SwitchboardPacketType::NONE) ? "" : "a parsed packet does not write";
    }
    rewritten = writer.Data();
    if (rewritten.size() != frameSize)
        return "a parsed packet writes to another size";
    auto again = NewSwitchboardPacket();
    const FrameResult reread = ReadSwitchboardFrame(rewritten.data(), rewritten.size(), *again);
    if (reread.status != FrameStatus::Complete || reread.size != frameSize)
        return "a written packet does not read back";
    MemSinkWriter second;
    again->Serialize(second);
    if (second.Data() != rewritten)
        return "a packet read back writes other bytes";
    return "";
}

// The frames of the stream, taken `chunk` bytes at a time (0: all at once),
// as a connection takes them.
std::string ReadStream(const std::uint8_t* data, std::size_t size, std::size_t chunk, std::vector<Found>& found)
{
    // Bytes received but not yet taken by a frame. Each pass adds at most one chunk, and once all
    // are offered the loop goes on emptying this.
    std::vector<std::uint8_t> held;
    std::size_t offered = 0;
    for (;;) {
        if (offered < size) {
            // Ten bytes in chunks of 7 arrive as 7 and then 3.
            const std::size_t step = chunk == 0 ? size : std::min(chunk, size - offered);
            held.insert(held.end(), data + offered, data + offered + step);
            offered += step;
        }
        auto packet = NewSwitchboardPacket();
        const FrameResult result = ReadSwitchboardFrame(held.data(), held.size(), *packet);
        if (result.status == FrameStatus::Incomplete) {
            // Incomplete is final only when no more bytes can come.
            if (offered == size)
                return "";
            continue;
        }
        Found entry{result.status, result.size, {}};
        // A bad frame is recorded and ends the stream.
        if (result.status == FrameStatus::BadFrame) {
            found.push_back(entry);
            return "";
        }
        // A size of zero would take nothing from held and repeat forever; one beyond held would
        // make the erase below run past its end.
        if (result.size == 0 || result.size > held.size())
            return "a frame claims bytes that were not given";
        if (result.status == FrameStatus::Complete) {
            const std::string fault = CheckPacket(*packet, result.size, entry.rewritten);
            if (!fault.empty())
                return fault;
        }
        found.push_back(std::move(entry));
        held.erase(held.begin(), held.begin() + result.size);
    }
}

} // namespace

std::string FuzzRelayFrame(const std::uint8_t* data, std::size_t size)
{
    std::vector<Found> whole;
    std::string fault = ReadStream(data, size, 0, whole);
    if (!fault.empty())
        return fault;
    // Single bytes stop at every possible cut, and 7 puts cuts at uneven places.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        std::vector<Found> pieces;
        fault = ReadStream(data, size, chunk, pieces);
        if (!fault.empty())
            return fault;
        if (pieces != whole)
            return "chunked reading finds other frames than reading at once";
    }
    return "";
}
