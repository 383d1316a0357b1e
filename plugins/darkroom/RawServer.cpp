/*
 * Does the RAW work on the worker's side of the process boundary. DoRawWork checks the argument
 * bytes and the file descriptor, then passes the job to Identify, which maps the file and answers
 * with its sizes, or to Decode, which reads the file into one block and decodes into another.
 * Results go back through the WorkerReply; a false return means the job failed.
 */
#include "plugins/darkroom/RawServer.h"

#include "platform/HugePageBlock.h"
#include "platform/PositionalRead.h"
#include "platform/image/DecodeWorker.h"
#include "plugins/darkroom/RawWork.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

namespace {

struct Unmap {
    // munmap needs the length of the mapping, so the deleter carries it beside the pointer.
    std::size_t length = 0;
    void operator()(void* area) const { munmap(area, length); }
};
using Block = std::unique_ptr<std::uint8_t, Unmap>;

// The file's bytes and the pixels go to blocks of their own, for huge pages.
Block MapBlock(std::size_t length)
{
    return Block(static_cast<std::uint8_t*>(platform::MapHugePageBlock(length)), Unmap{length});
}

bool Identify(int file, std::size_t size, WorkerReply& reply)
{
    // Mapped, so that only the pages the identification reads come in. The
    // program never shortens the file while the worker has it.
    void* const area = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
    // mmap reports failure as MAP_FAILED, not as null, so this test must come before the pointer
    // gets an owner.
    if (area == MAP_FAILED)
        return false;
    const std::unique_ptr<void, Unmap> mapped(area, Unmap{size});
    RawSizes sizes;
    if (!IdentifyRaw(static_cast<const std::uint8_t*>(area), size, sizes))
        return false;
    reply.SetAnswer(sizes);
    return true;
}

bool Decode(const RawArguments& request, int file, std::size_t size, WorkerReply& reply)
{
    const Block bytes = MapBlock(size);
    if (!bytes || !platform::ReadAllAt(file, bytes.get(), size, 0))
        return false;
    Block output;
    // The decoder gets its output memory through this callback, while the block stays owned here
    // and lives until the pixels are in the reply.
    const auto allocate = [&output](std::size_t count) {
        output = MapBlock(count);
        return output.get();
    };
    // Widened to size_t before multiplying, so the byte count isn't computed in 32 bits.
    return RunRawDecoder(bytes.get(), size, request.flags, allocate, request.width, request.height)
        && reply.AppendData(std::span<const std::uint8_t>(output.get(), std::size_t{request.width} * request.height * 4));
}

bool DoRawWork(std::span<const std::uint8_t> arguments, const WorkerInput& input, WorkerReply& reply)
{
    RawArguments request;
    struct stat file {};
    // The size must match exactly before the copy below. An empty file stops here, as mmap refuses
    // a zero length.
    if (arguments.size() != sizeof request || input.file < 0 || fstat(input.file, &file) != 0 || file.st_size <= 0)
        return false;
    // Copied rather than cast, since the argument bytes need not be aligned for RawArguments.
    std::memcpy(&request, arguments.data(), sizeof request);
    const auto size = static_cast<std::size_t>(file.st_size);
    if (request.task == RawArguments::kIdentify)
        return Identify(input.file, size, reply);
    return request.task == RawArguments::kDecode && Decode(request, input.file, size, reply);
}

} // namespace

void ServeRaws(DecodeWorker& worker)
{
    worker.Serve(WorkerKind::Raw, DoRawWork);
}
