// A 10-minute 720p H.264/AAC MP4, written at the start, rendered by the media
// plug-in as 1 x 1, 2 x 2, 5 x 1 and 4 x 4 sheets, against n runs of
// "ffmpeg -ss t -i in.mp4 -frames:v 1 -s WxH" at the same times and frame
// size. Goal: at most 1.5 x the tool's wall time.
//   tessera_sheet_bench [seconds of media]
#include "bench/HdMovie.h"
#include "media/plugins/AppCallback.h"
#include "media/plugins/RgbaDestination.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "plugins/tessera/TesseraImpl.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace platform;

namespace {

struct Sheet {
    const char* name;
    std::int32_t width, height; // the request
    int columns, rows;
};

// One sheet through a fresh plug-in instance, as the host asks for each file.
bool RenderThroughPlugin(const std::string& path, const Sheet& sheet, double* wall)
{
    auto callback = ComPtr<IAppCallback>::Attach(new CAppCallback);
    auto destination = ComPtr<CRgbaDestination>::Attach(new CRgbaDestination(callback.Get()));
    if (FAILED(destination->Allocate(sheet.width, sheet.height)))
        return false;
    auto* plugin = new tessera::TesseraImpl;
    const auto start = std::chrono::steady_clock::now();
    std::u16string wide;
    bool done = Utf8ToUtf16(path, wide) && SUCCEEDED(plugin->SetAppCallback(callback.Get()));
    if (done) {
        BSTR file = SysAllocString(wide.c_str());
        done = SUCCEEDED(plugin->TransformFile(file, destination.Get(), nullptr));
        SysFreeString(file);
    }
    plugin->Release();
    *wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return done;
}

bool GrabWithTool(const std::string& path, const std::string& out, const Sheet& sheet, double length, double* wall)
{
    // The plug-in's frame size: 1280 x 720 fitted into 172 x 172.
    const int tiles = sheet.columns * sheet.rows;
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < tiles; ++k) {
        const double time = tiles == 1 ? 0.1 * length : (k + 0.5) * length / tiles;
        const std::string command = "ffmpeg -v error -y -ss " + std::to_string(time) + " -i '" + path
            + "' -frames:v 1 -s 172x97 -f rawvideo -pix_fmt bgr24 '" + out + "'";
        if (std::system(command.c_str()) != 0)
            return false;
    }
    *wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    const auto folder = std::filesystem::temp_directory_path() / "tulk-tessera-sheet-bench";
    std::filesystem::create_directories(folder);
    const std::string movie = (folder / "in.mp4").string();
    if (!WriteHdMovie(movie, seconds))
        return 1;

    const Sheet sheets[] = {{"1 x 1", 96, 96, 1, 1}, {"2 x 2", 400, 400, 2, 2}, {"5 x 1", 1000, 200, 5, 1},
                            {"4 x 4", 764, 764, 4, 4}};
    std::printf("%-8s %12s %12s %8s\n", "sheet", "plug-in s", "ffmpeg s", "ratio");
    double worst = 0;
    for (const Sheet& sheet : sheets) {
        double plugin = 0;
        double tool = 0;
        if (!RenderThroughPlugin(movie, sheet, &plugin)) {
            std::fprintf(stderr, "the plug-in failed on %s\n", sheet.name);
            return 1;
        }
        if (!GrabWithTool(movie, (folder / "frame.raw").string(), sheet, seconds, &tool)) {
            std::fprintf(stderr, "ffmpeg failed\n");
            return 1;
        }
        const double ratio = tool > 0 ? plugin / tool : 0.0;
        worst = std::max(worst, ratio);
        std::printf("%-8s %12.2f %12.2f %8.2f\n", sheet.name, plugin, tool, ratio);
    }
    std::printf("worst ratio (wall) %.2f   goal <= 1.50\n", worst);
    std::filesystem::remove_all(folder);
    return 0;
}
