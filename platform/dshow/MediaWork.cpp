/*
 * Runs media probes and frame grabs inside a decode worker. ServeMedia registers one handler for
 * each kind of work; a handler copies its request out of the argument bytes, runs MediaProbe on
 * the input descriptor through a path, and fills the reply with a fixed answer and pixel data.
 */
#include "platform/dshow/MediaWork.h"

#include "platform/dshow/MediaProbe.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/DecodeWorker.h"

#include <cstring>
#include <string>

namespace platform {

namespace {

// The sources open files by name: the worker's descriptor of the file is
// one, a fresh open of the same file.
std::string PathOf(int file)
{
    // The path resolves only in this process and while the descriptor stays open.
    return "/proc/self/fd/" + std::to_string(file);
}

bool Probe(std::span<const std::uint8_t> arguments, const WorkerInput& input, WorkerReply& reply)
{
    MediaProbeArguments request;
    // The byte count must equal the structure's size exactly, since the bytes are copied straight
    // over it.
    if (arguments.size() != sizeof request || input.file < 0)
        return false;
    std::memcpy(&request, arguments.data(), sizeof request);
    MediaFacts facts;
    Bitmap32 cover;
    (void)MediaProbe(PathOf(input.file), request.source).ProbeHere(facts, request.withCover ? &cover : nullptr);
    // The facts are stored before the outcome is tested, so a failed probe still puts its result
    // in the reply.
    reply.SetAnswer(facts);
    return SUCCEEDED(facts.result) && (cover.IsEmpty() || reply.AppendData(cover.Bits()));
}

bool GrabFrames(std::span<const std::uint8_t> arguments, const WorkerInput& input, WorkerReply& reply)
{
    MovieFrameArguments request;
    if (arguments.size() != sizeof request || input.file < 0)
        return false;
    std::memcpy(&request, arguments.data(), sizeof request);
    MovieFrameAnswer answer;
    answer.result = MediaProbe(PathOf(input.file), request.source)
                        .GrabHere(request.first, request.step, request.count, request.width, request.height,
                                  [&](std::span<const BYTE> dib) {
                                      if (!reply.AppendData(dib))
                                          return E_OUTOFMEMORY;
                                      // A frame is counted only after its DIB was appended, so the
                                      // count matches the DIBs in the data.
                                      ++answer.frames;
                                      return S_OK;
                                  });
    reply.SetAnswer(answer);
    return SUCCEEDED(answer.result);
}

} // namespace

void ServeMedia(DecodeWorker& worker)
{
    worker.Serve(WorkerKind::MediaProbe, Probe);
    worker.Serve(WorkerKind::MovieFrame, GrabFrames);
}

} // namespace platform
