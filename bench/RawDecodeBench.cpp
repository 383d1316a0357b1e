// Camera RAW decoding through Darkroom against LibRaw's own dcraw_emu on the
// same 24-megapixel file, which the benchmark writes itself. Darkroom decodes
// in the program's decode workers, as in the program. Half size is compared
// with "dcraw_emu -h -w", full size (fast decode: linear interpolation) with
// "dcraw_emu -w -q 0". Goal: at most the tool's time.
//   raw_decode_bench [runs]
#include "media/plugins/PluginManager.h"
#include "platform/image/DecodeWorkerPool.h"
#include "tests/support/DngWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::vector<std::uint8_t> g_picture;

std::int32_t ServePicture(PluginNotification* record)
{
    switch (record->code) {
    case PC_IsSupported:
        record->param2 = 1;
        return PS_Ok;
    case PC_GetDataSize:
        record->param1 = g_picture.size();
        return PS_Ok;
    case PC_ReadData: {
        const std::size_t count = std::min<std::size_t>(record->param2, g_picture.size());
        std::memcpy(reinterpret_cast<void*>(record->param1), g_picture.data(), count);
        record->param3 = count;
        return PS_Ok;
    }
    default:
        return PS_UnknownCode;
    }
}

std::int32_t Send(PluginManager& manager, std::uint32_t code, std::uint32_t session, std::uintptr_t param1,
                  PluginNotification& record)
{
    record = PluginNotification{};
    record.code = code;
    record.param1 = param1;
    return manager.SendPluginNotification(&record, 4097, session);
}

// One decode as the picture decoder runs it; false when a step fails.
bool DecodeThroughPlugin(PluginManager& manager, std::uint32_t width, std::uint32_t height)
{
    PluginNotification record;
    if (Send(manager, PC_CreateSession, 0, 0, record) != PS_Ok)
        return false;
    const std::uint32_t session = record.sessionId;
    PluginImageHeader header = MakeDefaultImageHeader();
    PluginImageBlock requested = MakeDefaultImageBlock(width, height);
    PluginImageBlock block = MakeDefaultImageBlock();
    const bool ok = Send(manager, PC_OpenDecode, session, 0, record) == PS_Ok
        && Send(manager, PC_GetHeaderData, session, reinterpret_cast<std::uintptr_t>(&header), record) == PS_Ok
        && Send(manager, PC_StartDecode, session, reinterpret_cast<std::uintptr_t>(&requested), record) == PS_Ok
        && Send(manager, PC_StepDecode, session, reinterpret_cast<std::uintptr_t>(&block), record) == PS_Ok
        && record.param2 != 0;
    PluginNotification closed;
    (void)Send(manager, PC_CloseSession, session, 0, closed);
    return ok;
}

// The best time of `run`; -1 when a run, or the untimed `check` after it, fails.
double BestSeconds(int runs, const std::function<bool()>& run, const std::function<bool()>& check = {})
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const bool ran = run();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ran || (check && !check()))
            return -1;
        best = std::min(best, seconds);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // A folder of this run's own: runs side by side must not remove each other's file.
    const auto folder = std::filesystem::temp_directory_path() / ("tulk-raw-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "bench.cr2";
    if (!tulk::test::WriteSyntheticDng(file, 6000, 4000)) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return 1;
    }
    std::ifstream input(file, std::ios::binary);
    g_picture.assign(std::istreambuf_iterator<char>(input), {});

    DecodeWorkerPool workers(TULK_DECODE_WORKER);
    const DecodeWorkerPool::Scope current(workers);
    PluginManager manager;
    if (manager.Load(TULK_DARKROOM) != 1 || manager.GetCount() != 1 || !manager.SetAppCallback(&ServePicture)) {
        std::fprintf(stderr, "cannot load %s\n", TULK_DARKROOM);
        return 1;
    }
    const std::string quoted = std::string(1, '\'').append(file.string()).append(1, '\'');
    const auto tool = [&](const char* options) {
        return [command = std::string("dcraw_emu ") + options + " " + quoted + " >/dev/null 2>&1"] {
            return std::system(command.c_str()) == 0;
        };
    };
    // The tool answers 0 also when it cannot read the file: a run counts only
    // when it wrote its picture, which is removed for the next run.
    const auto output = std::filesystem::path(file.string() + ".ppm");
    const auto wrotePicture = [&] {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(output, error);
        const bool wrote = !error && bytes > 0;
        std::filesystem::remove(output, error);
        return wrote;
    };
    struct Row {
        const char* name;
        double plugin;
        double tool;
    };
    const Row rows[] = {
        {"half size", BestSeconds(runs, [&] { return DecodeThroughPlugin(manager, 320, 240); }),
         BestSeconds(runs, tool("-h -w"), wrotePicture)},
        {"full size", BestSeconds(runs, [&] { return DecodeThroughPlugin(manager, 6000, 4000); }),
         BestSeconds(runs, tool("-w -q 0"), wrotePicture)},
    };
    std::printf("24-MP synthetic DNG, best of %d runs\n", runs);
    std::printf("%-10s %12s %12s %8s\n", "decode", "Darkroom s", "dcraw_emu s", "ratio");
    bool failed = false;
    for (const Row& row : rows) {
        std::printf("%-10s %12.3f %12.3f %8.2f\n", row.name, row.plugin, row.tool,
                    row.tool > 0 ? row.plugin / row.tool : 0.0);
        failed = failed || row.plugin < 0 || row.tool < 0;
    }
    std::filesystem::remove_all(folder);
    if (failed)
        std::fprintf(stderr, "a decode failed (a time of -1)\n");
    return failed ? 1 : 0;
}
