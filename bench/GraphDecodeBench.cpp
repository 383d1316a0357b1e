// A 5-minute 720p H.264/AAC MP4, written at the start, decoded through the
// filter graph (media source, decoders, null renderers, no clock) against
// "ffmpeg -threads N -i in.mp4 -f null -" on the same file. Goal: at most
// 1.1 x the tool's wall time.
//   graph_decode_bench [seconds of media]
#include "bench/HdMovie.h"
#include "bench/NullGraphDecode.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <thread>

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 300.0;
    const auto folder = std::filesystem::temp_directory_path() / "tulk-graph-decode-bench";
    std::filesystem::create_directories(folder);
    const std::string movie = (folder / "in.mp4").string();
    if (!WriteHdMovie(movie, seconds))
        return 1;

    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    double graphWall = 0;
    if (!DecodeThroughGraph(movie, &graphWall)) {
        std::fprintf(stderr, "the graph did not complete\n");
        return 1;
    }
    const double graphCpu = CpuSeconds(RUSAGE_SELF) - cpuBefore;

    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const std::string command = "ffmpeg -v error -threads " + std::to_string(threads) + " -i '" + movie + "' -f null -";
    const double childBefore = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    const double toolWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double toolCpu = CpuSeconds(RUSAGE_CHILDREN) - childBefore;

    std::printf("%-24s %10s %10s\n", "decode to null", "wall s", "cpu s");
    std::printf("%-24s %10.2f %10.2f\n", "graph (no clock)", graphWall, graphCpu);
    std::printf("%-24s %10.2f %10.2f\n", ("ffmpeg -threads " + std::to_string(threads)).c_str(), toolWall, toolCpu);
    std::printf("ratio (wall) %.2f   goal <= 1.10\n", toolWall > 0 ? graphWall / toolWall : 0.0);
    std::filesystem::remove_all(folder);
    return 0;
}
