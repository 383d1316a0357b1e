#include "plugins/darkroom/RawWork.h"

#include "platform/image/DecodeWire.h"
#include "platform/image/DecodeWorkerPool.h"
#include "platform/image/WorkerData.h"

#include <algorithm>
#include <span>

namespace {

constexpr std::uint64_t kBytesPerCpuSecond = std::uint64_t{2} << 20;
constexpr std::uint64_t kMostCpuSeconds = 60;

WorkerJob MakeJob(const RawArguments& arguments, const std::uint8_t* data, std::size_t size)
{
    WorkerJob job;
    job.kind = WorkerKind::Raw;
    job.arguments = std::span(reinterpret_cast<const std::uint8_t*>(&arguments), sizeof arguments);
    job.input = std::span(data, size);
    return job;
}

} // namespace

std::uint32_t RawCpuSeconds(std::uint64_t fileBytes)
{
    const std::uint64_t seconds = std::min(1 + fileBytes / kBytesPerCpuSecond, kMostCpuSeconds);
    return static_cast<std::uint32_t>(seconds * (decodewire::kSanitized ? 10 : 1));
}

bool IdentifyRawFile(const std::uint8_t* data, std::size_t size, RawSizes& sizes)
{
    DecodeWorkerPool* const pool = DecodeWorkerPool::Current();
    if (!pool)
        return IdentifyRaw(data, size, sizes);
    if (!data || size == 0)
        return false;
    RawArguments arguments;
    arguments.task = RawArguments::kIdentify;
    RawSizes answer;
    if (pool->Call(MakeJob(arguments, data, size), std::span(reinterpret_cast<std::uint8_t*>(&answer), sizeof answer))
        != WorkerOutcome::Done)
        return false;
    sizes = answer;
    return true;
}

bool DecodeRawFile(const std::uint8_t* data, std::size_t size, unsigned flags,
                   const std::function<std::uint8_t*(std::size_t bytes)>& allocate, std::uint32_t width,
                   std::uint32_t height)
{
    DecodeWorkerPool* const pool = DecodeWorkerPool::Current();
    if (!pool)
        return RunRawDecoder(data, size, flags, allocate, width, height);
    if (!data || size == 0 || !allocate || width == 0 || height == 0)
        return false;
    RawArguments arguments;
    arguments.task = RawArguments::kDecode;
    arguments.flags = flags;
    arguments.width = width;
    arguments.height = height;
    WorkerJob job = MakeJob(arguments, data, size);
    job.memoryBudget = RawMemoryAllowance(size);
    job.cpuSeconds = RawCpuSeconds(size);
    WorkerData pixels;
    if (pool->Call(job, {}, &pixels) != WorkerOutcome::Done)
        return false;
    const std::uint64_t bytes = std::uint64_t{width} * height * 4;
    if (pixels.Size() != bytes)
        return false;
    std::uint8_t* const output = allocate(static_cast<std::size_t>(bytes));
    return output && pixels.Read(output, static_cast<std::size_t>(bytes), 0);
}
