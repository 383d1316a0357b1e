/*
 * Runs the RAW work from the program's side. With a worker pool, Identify and Decode pack a
 * RawArguments, attach the shared memory file from File() and wait for the pool's answer; without
 * one they call the decoder directly in this process. The caller's output is touched only after
 * the worker's answer has been accepted.
 */
#include "plugins/darkroom/RawWork.h"

#include "platform/DecodeBudget.h"
#include "platform/image/DecodeWire.h"
#include "platform/image/DecodeWorkerPool.h"
#include "platform/image/WorkerData.h"

#include <unistd.h>

#include <algorithm>
#include <span>

namespace {

constexpr std::uint64_t kBytesPerCpuSecond = std::uint64_t{2} << 20;
constexpr std::uint64_t kMostCpuSeconds = 60;

} // namespace

RawWork::RawWork(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

RawWork::~RawWork()
{
    if (m_file >= 0)
        close(m_file);
}

std::uint32_t RawWork::CpuSeconds(std::uint64_t fileBytes)
{
    // A 25 MiB file gets 1 + 12 = 13 seconds; from 118 MiB on, 1 + 59 reaches the cap of 60. The
    // sanitizer factor comes after the cap, so such builds may reach 600.
    const std::uint64_t seconds = std::min(1 + fileBytes / kBytesPerCpuSecond, kMostCpuSeconds);
    return static_cast<std::uint32_t>(seconds * (decodewire::kSanitized ? 10 : 1));
}

int RawWork::File()
{
    // A failed attempt leaves m_file negative, so the next job tries again.
    if (m_file < 0 && m_data && m_size > 0)
        m_file = decodewire::MemoryFile("tulk-raw", m_data, m_size);
    return m_file;
}

bool RawWork::Identify(RawSizes& sizes)
{
    DecodeWorkerPool* const pool = DecodeWorkerPool::Current();
    if (!pool)
        return IdentifyRaw(m_data, m_size, sizes);
    RawArguments arguments;
    arguments.task = RawArguments::kIdentify;
    WorkerJob job;
    job.kind = WorkerKind::Raw;
    // The span points at the local `arguments`, which must stay alive until Call returns.
    job.arguments = std::span(reinterpret_cast<const std::uint8_t*>(&arguments), sizeof arguments);
    job.file = File();
    // The worker maps the file beside a decode's default budget.
    job.memoryBudget = platform::DecodeBudget::kDefaultLimit + m_size;
    RawSizes answer;
    if (job.file < 0
        || pool->Call(job, std::span(reinterpret_cast<std::uint8_t*>(&answer), sizeof answer))
               != WorkerOutcome::Done)
        return false;
    // Copied only after Done, so a failed job leaves the caller's sizes as they were.
    sizes = answer;
    return true;
}

bool RawWork::Decode(unsigned flags, const std::function<std::uint8_t*(std::size_t bytes)>& allocate,
                     std::uint32_t width, std::uint32_t height)
{
    DecodeWorkerPool* const pool = DecodeWorkerPool::Current();
    if (!pool)
        return RunRawDecoder(m_data, m_size, flags, allocate, width, height);
    if (!allocate || width == 0 || height == 0)
        return false;
    RawArguments arguments;
    arguments.task = RawArguments::kDecode;
    arguments.flags = flags;
    arguments.width = width;
    arguments.height = height;
    WorkerJob job;
    job.kind = WorkerKind::Raw;
    job.arguments = std::span(reinterpret_cast<const std::uint8_t*>(&arguments), sizeof arguments);
    job.file = File();
    // The worker reads the file into its memory beside what the decode may take.
    job.memoryBudget = RawMemoryAllowance(m_size) + m_size;
    job.cpuSeconds = CpuSeconds(m_size);
    WorkerData pixels;
    if (job.file < 0 || pool->Call(job, {}, &pixels) != WorkerOutcome::Done)
        return false;
    // Widened first: 40000 x 30000 x 4 is 4.8 billion, more than 32 bits hold.
    const std::uint64_t bytes = std::uint64_t{width} * height * 4;
    // Checked before `allocate` is called, so a reply of the wrong length never costs the caller a
    // buffer.
    if (pixels.Size() != bytes)
        return false;
    std::uint8_t* const output = allocate(static_cast<std::size_t>(bytes));
    return output && pixels.Read(output, static_cast<std::size_t>(bytes), 0);
}
