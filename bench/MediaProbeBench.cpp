// What the media plug-in's look at one file costs, as the album road asks
// it: a fresh instance's metadata (duration, size), the size it would draw
// the file at, and a 96 x 96 thumbnail, of a 720p H.264/AAC MP4 and of an
// MP3 with a cover, each in this process and through the program's decode
// workers (tulkdecode from the build's app folder).
//   media_probe_bench [runs] [seconds of movie] [more media files...]
#include "bench/HdMovie.h"
#include "media/plugins/AppCallback.h"
#include "media/plugins/RgbaDestination.h"
#include "media/plugins/ShippedModules.h"
#include "platform/Registry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/image/DecodeWorkerPool.h"
#include "platform/image/PngEncoder.h"
#include "plugins/tessera/TesseraImpl.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

// One question to a fresh plug-in instance, as the host asks for each file.
using Question = std::function<bool(tessera::TesseraImpl&, IAppCallback*, BSTR)>;

bool Metadata(tessera::TesseraImpl& plugin, IAppCallback*, BSTR file)
{
    ComPtr<IDataBag> bag;
    return SUCCEEDED(plugin.GetMetadata(file, bag.Out())) && bag;
}

bool Size(tessera::TesseraImpl& plugin, IAppCallback* callback, BSTR file)
{
    auto destination = ComPtr<CRgbaDestination>::Attach(new CRgbaDestination(callback));
    VARIANT_BOOL yes = VARIANT_FALSE;
    return SUCCEEDED(destination->Allocate(0, 0)) && SUCCEEDED(plugin.CanTransformFile(file, destination.Get(), &yes)) && yes == VARIANT_TRUE;
}

bool Thumbnail(tessera::TesseraImpl& plugin, IAppCallback* callback, BSTR file)
{
    auto destination = ComPtr<CRgbaDestination>::Attach(new CRgbaDestination(callback));
    return SUCCEEDED(destination->Allocate(96, 96)) && SUCCEEDED(plugin.TransformFile(file, destination.Get(), nullptr));
}

// The median wall time of `runs` questions, in milliseconds; -1 when one
// failed.
double Median(const std::string& path, const Question& question, int runs)
{
    std::u16string wide;
    if (!Utf8ToUtf16(path, wide))
        return -1;
    auto callback = ComPtr<IAppCallback>::Attach(new CAppCallback);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        BSTR file = SysAllocString(wide.c_str());
        auto* plugin = new tessera::TesseraImpl;
        const auto start = Clock::now();
        const bool done = SUCCEEDED(plugin->SetAppCallback(callback.Get())) && question(*plugin, callback.Get(), file);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        plugin->Release();
        SysFreeString(file);
        if (!done)
            return -1;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 60.0;
    const std::filesystem::path app = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "app";
    tulk::test::TempHome home;
    RegistryReset();
    if (!RegisterShippedModules(app.string())) {
        std::fprintf(stderr, "the program's modules in %s do not register\n", app.c_str());
        return 1;
    }
    const std::string movie = (home.path() / "movie.mp4").string();
    const std::string song = (home.path() / "song.mp3").string();
    tulk::test::MediaFixtureSpec spec;
    spec.seconds = 30;
    spec.width = 0;
    spec.audioCodec = "libmp3lame";
    Bitmap32 cover;
    std::size_t coverSize = 0;
    std::string error;
    if (!WriteHdMovie(movie, seconds) || !tulk::test::WriteMediaFixture(song, spec, &error) || !cover.Create(500, 500)) {
        std::fprintf(stderr, "the media cannot be written %s\n", error.c_str());
        return 1;
    }
    MallocBytes png = PngEncoder().Encode(cover, coverSize);
    const auto* coverBytes = static_cast<const std::uint8_t*>(png.get());
    if (!tulk::test::AttachMp3Cover(song, {coverBytes, coverBytes + coverSize}, "image/png"))
        return 1;

    DecodeWorkerPool workers((app / "tulkdecode").string());
    const std::pair<const char*, Question> questions[] = {
        {"metadata", &Metadata}, {"size", &Size}, {"thumbnail 96", &Thumbnail}};
    std::printf("%-14s %-14s %14s %14s %8s\n", "file", "question", "in process ms", "workers ms", "ratio");
    std::vector<std::pair<std::string, std::string>> files = {{"mp4", movie}, {"mp3", song}};
    for (int i = 3; i < argc; ++i)
        files.emplace_back(std::filesystem::path(argv[i]).filename().string(), argv[i]);
    for (const auto& [kind, path] : files)
        for (const auto& [name, question] : questions) {
            const double here = Median(path, question, runs);
            double there = 0;
            {
                const DecodeWorkerPool::Scope current(workers);
                there = Median(path, question, runs);
            }
            // A file a road refuses (a hostile one) shows as -1.
            std::printf("%-14s %-14s %14.2f %14.2f %8.2f\n", kind.c_str(), name, here, there,
                        here > 0 && there > 0 ? there / here : 0.0);
        }
    RegistryReset();
    return 0;
}
