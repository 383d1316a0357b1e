// A 10-minute 720p H.264/AAC MP4, written at the start, transcoded with
// profile 1 through RunTranscoder (the qorvmt server at nice 19, created
// through the registry) against
// "nice -n 19 ffmpeg -threads N -i in.mp4 -vf scale=320:176 -c:v mpeg4
// -b:v 300k -c:a libmp3lame -b:a 48k out.avi" on the same file, then the
// same with two passes against ffmpeg's -pass 1 and -pass 2. Goal: at most
// 1.3 x the tool's wall and CPU time.
//   transcode_bench [seconds of media]
#include "bench/HdMovie.h"
#include "bench/NullGraphDecode.h"
#include "media/graphs/EncoderProfile.h"
#include "media/graphs/MediaTranscoderProxy.h"
#include "media/graphs/RunTranscoder.h"
#include "media/plugins/ShippedModules.h"
#include "platform/Registry.h"
#include "platform/com/ComPtr.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TempHome.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace platform;

namespace {

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// User and system seconds of a live process, all its threads.
double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Fields after the name: state is the 3rd field, utime the 14th, stime the 15th.
    std::size_t position = close + 2;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int field = 3; field <= 15 && position < text.size(); ++field) {
        const auto end = text.find(' ', position);
        if (field == 14)
            utime = std::strtoull(text.c_str() + position, nullptr, 10);
        if (field == 15)
            stime = std::strtoull(text.c_str() + position, nullptr, 10);
        position = end == std::string::npos ? text.size() : end + 1;
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool Ours(const std::string& movie, const std::string& target, bool twoPasses, Timing& timing)
{
    EncoderProfile profile = *GetEncoderProfile(1);
    profile.multipass = twoPasses ? 1 : 0;
    pid_t server = -1;
    const double selfBefore = CpuSeconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    double serverCpu = 0;
    const HRESULT hr = RunTranscoder(movie, target, profile, -1, false, nullptr, [&](IMediaTranscoder* transcoder) {
        ComPtr<ILocalServerControl> control;
        if (SUCCEEDED(transcoder->QueryInterface(IID_ILocalServerControl, control.OutVoid())))
            server = control->ProcessId();
    });
    timing.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The server keeps its idle time after the release: still there to be read.
    if (server > 0)
        serverCpu = ProcessCpuSeconds(server);
    timing.cpu = CpuSeconds(RUSAGE_SELF) - selfBefore + serverCpu;
    if (FAILED(hr))
        std::fprintf(stderr, "RunTranscoder failed: 0x%08X\n", static_cast<unsigned>(hr));
    return SUCCEEDED(hr);
}

bool Tool(const std::string& command, Timing& timing)
{
    const double childBefore = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    const bool ran = std::system(command.c_str()) == 0;
    timing.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timing.cpu = CpuSeconds(RUSAGE_CHILDREN) - childBefore;
    if (!ran)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
    return ran;
}

void Row(const char* name, const Timing& timing)
{
    std::printf("%-34s %10.2f %10.2f\n", name, timing.wall, timing.cpu);
}

void Ratio(const char* name, const Timing& ours, const Timing& tool)
{
    std::printf("%-34s wall %.2f  cpu %.2f   goal <= 1.30\n", name, tool.wall > 0 ? ours.wall / tool.wall : 0.0,
                tool.cpu > 0 ? ours.cpu / tool.cpu : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    // A registry of the run's own, with the filters and the transcoder
    // registered as the program registers them.
    tulk::test::TempHome home;
    RegistryReset();
    if (!RegisterShippedModules(tulk::test::BuildPath("FILTER_MODULES")))
        return 1;
    InstallMediaTranscoderActivator();

    const auto folder = home.path();
    const std::string movie = (folder / "in.mp4").string();
    if (!WriteHdMovie(movie, seconds))
        return 1;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const std::string tool = "nice -n 19 ffmpeg -v error -y -threads " + std::to_string(threads) + " -i '" + movie
        + "' -vf scale=320:176 -c:v mpeg4 -b:v 300k";
    const std::string audio = " -c:a libmp3lame -b:a 48k";
    const std::string log = " -passlogfile '" + (folder / "ffpass").string() + "'";

    Timing ours1;
    Timing tool1;
    Timing ours2;
    Timing toolPass1;
    Timing toolPass2;
    if (!Ours(movie, (folder / "ours.avi").string(), false, ours1)
        || !Tool(tool + audio + " '" + (folder / "tool.avi").string() + "'", tool1)
        || !Ours(movie, (folder / "ours2.avi").string(), true, ours2)
        || !Tool(tool + log + " -pass 1 -an -f avi /dev/null", toolPass1)
        || !Tool(tool + log + " -pass 2" + audio + " '" + (folder / "tool2.avi").string() + "'", toolPass2))
        return 1;
    const Timing tool2{toolPass1.wall + toolPass2.wall, toolPass1.cpu + toolPass2.cpu};

    std::printf("%.0f s of 720p H.264/AAC, profile 1, %u threads for ffmpeg\n", seconds, threads);
    std::printf("%-34s %10s %10s\n", "transcode", "wall s", "cpu s");
    Row("RunTranscoder (qorvmt, nice 19)", ours1);
    Row("ffmpeg (nice 19)", tool1);
    Row("RunTranscoder, two passes", ours2);
    Row("ffmpeg -pass 1 + -pass 2", tool2);
    Ratio("one pass ratio", ours1, tool1);
    Ratio("two passes ratio", ours2, tool2);
    return 0;
}
