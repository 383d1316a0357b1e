#include "plugins/darkroom/RawServer.h"

#include "platform/image/DecodeWorker.h"
#include "plugins/darkroom/RawWork.h"

#include <cstring>
#include <memory>

namespace {

bool DoRawWork(std::span<const std::uint8_t> arguments, const WorkerInput& input, WorkerReply& reply)
{
    RawArguments request;
    if (arguments.size() != sizeof request || input.bytes.empty())
        return false;
    std::memcpy(&request, arguments.data(), sizeof request);
    if (request.task == RawArguments::kIdentify) {
        RawSizes sizes;
        if (!IdentifyRaw(input.bytes.data(), input.bytes.size(), sizes))
            return false;
        reply.SetAnswer(sizes);
        return true;
    }
    if (request.task != RawArguments::kDecode)
        return false;
    // A buffer the address-space limit refuses throws; the worker answers
    // that as a refusal.
    std::unique_ptr<std::uint8_t[]> output;
    const auto allocate = [&output](std::size_t bytes) {
        output = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
        return output.get();
    };
    return RunRawDecoder(input.bytes.data(), input.bytes.size(), request.flags, allocate, request.width,
                         request.height)
        && reply.AppendData(std::span<const std::uint8_t>(output.get(), std::size_t{request.width} * request.height * 4));
}

} // namespace

void ServeRaws(DecodeWorker& worker)
{
    worker.Serve(WorkerKind::Raw, DoRawWork);
}
