/*
 * Sends the input through a socket pair into a local server channel and checks the messages that
 * come out. A writer thread pushes the bytes while the calling thread receives, so neither side
 * has to hold the whole input. Each message's payload goes to the decoder of its kind, and what
 * decodes is encoded again and compared. The run ends at the first fault or when the channel
 * reports itself closed, and the writer is joined before its socket is closed.
 */
#include "fuzz/bodies/media/TranscoderWireFuzzBody.h"

#include "media/graphs/MediaTranscoderWire.h"
#include "platform/com/GuidText.h"
#include "platform/com/LocalServerChannel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

using namespace platform;

namespace {

// A payload that its decoder refuses passes as no fault; the rules below bind only what was
// decoded. Kinds without a case pass unread.
std::string CheckPayload(std::uint32_t kind, const std::string& payload)
{
    switch (kind) {
    case transcoder_wire::kCreate: {
        GUID iid{};
        // Only the lengths are compared, not the characters.
        if (GuidFromRegistryText(payload, iid) && GuidToRegistryText(iid).size() != payload.size())
            return "an interface id reads from a text of another length";
        break;
    }
    case transcoder_wire::kCall: {
        transcoder_wire::TranscodeCall call;
        if (!transcoder_wire::DecodeCall(payload, call))
            break;
        if ((call.source && call.source->size() > transcoder_wire::kMaxPathBytes)
            || (call.target && call.target->size() > transcoder_wire::kMaxPathBytes))
            return "a call carries a path over the limit";
        // A call without a profile ignores the profile's fields on the wire,
        // so only a call with one writes its payload back byte for byte;
        // either reads back as the call it was.
        const std::string written = transcoder_wire::EncodeCall(call);
        if (call.profile && written != payload)
            return "a call read from a payload writes other bytes";
        // The second round covers calls without a profile too: decoding the written bytes and
        // encoding them again must change nothing.
        transcoder_wire::TranscodeCall again;
        if (!transcoder_wire::DecodeCall(written, again) || transcoder_wire::EncodeCall(again) != written)
            return "a written call does not read back as it was";
        break;
    }
    case transcoder_wire::kCreateReply:
    case transcoder_wire::kReturn:
    case transcoder_wire::kCallbackReply: {
        std::int32_t hr = 0;
        if (transcoder_wire::DecodeResult(payload, hr) && transcoder_wire::EncodeResult(hr) != payload)
            return "a result read from a payload writes other bytes";
        break;
    }
    case transcoder_wire::kSetProgress: {
        WireReader in(payload);
        double complete = 0;
        // Nothing may be left after the number, so a payload of 9 bytes fails AtEnd and passes as
        // refused, while one that is taken must be 8 bytes long.
        if (in.F64(complete) && in.AtEnd() && payload.size() != sizeof complete)
            return "a progress record of another size was read";
        break;
    }
    default:
        break;
    }
    return "";
}

} // namespace

std::string FuzzTranscoderWire(const std::uint8_t* data, std::size_t size)
{
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return "no socket pair";
    // The writer goes on while the channel reads: a long input fills the socket.
    std::thread writer([&] {
        for (std::size_t at = 0; at < size;) {
            // The channel may close its end early, after a fault or a broken message. MSG_NOSIGNAL
            // turns the SIGPIPE that would end the process into an error, which stops the loop.
            const ssize_t written = send(ends[1], data + at, size - at, MSG_NOSIGNAL);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            // A send may take only part of the bytes, so the next one goes on from where it
            // stopped.
            at += static_cast<std::size_t>(written);
        }
        // Marks the end of the bytes for the channel. Without it the channel would wait until its
        // timeout, as this socket stays open until after the join.
        shutdown(ends[1], SHUT_WR);
    });
    std::string fault;
    {
        // The inner scope destroys the channel before the join; a writer blocked on a full socket
        // would otherwise never return.
        LocalServerChannel channel(ends[0]);
        std::size_t consumed = 0;
        for (;;) {
            std::uint32_t kind = 0;
            std::string payload;
            const LocalServerChannel::Read read = channel.Receive(kind, payload, 5000);
            if (read == LocalServerChannel::Read::kTimeout) {
                fault = "the channel waited on bytes that were all sent";
                break;
            }
            if (read == LocalServerChannel::Read::kClosed) {
                if (channel.IsOpen())
                    fault = "a closed channel still counts as open";
                break;
            }
            // A message counts as 8 bytes more than its payload: payloads of 10 and 0 bytes make
            // 26, which the input must at least hold.
            consumed += 8 + payload.size();
            if (payload.size() > LocalServerChannel::kMaxPayload || consumed > size) {
                fault = "the channel gave a message over its limit or beyond the bytes sent";
                break;
            }
            fault = CheckPayload(kind, payload);
            if (!fault.empty())
                break;
        }
        // The channel's end closes here; the writer then stops on its own.
    }
    writer.join();
    // Closed only after the join, as the writer uses this descriptor until it returns.
    close(ends[1]);
    return fault;
}
