// A 10-minute 44.1 kHz stereo WAV, written at the start, encoded at
// 128 kbit/s through the filter graph (the graph's source, the MP3 encoder
// filter and the MP3 file writer, no clock) against "lame -b 128 --cbr" on
// the same file. Both outputs are checked: 128 kbit/s and the input's length.
// Goal: at most 1.1 x the tool's wall time.
//   mp3_encode_bench [seconds of sound]
#include "bench/NullGraphDecode.h"
#include "filters/qorvmt/Mp3FileWriter.h"
#include "filters/sonoforge/Mp3EncoderFilter.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/SystemClasses.h"
#include "tests/support/MediaFixtures.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace platform;

namespace {

// Links the three filters pin to pin with ConnectDirect, which inserts no filter of its own, so
// the time is that of this exact chain. False comes back at the first step that fails, and the
// time itself is filled in by RunGraphToCompletion.
bool EncodeThroughGraph(const std::string& wav, const std::string& mp3, double* wall)
{
    ComPtr<IGraphBuilder> graph;
    if (FAILED(CoCreateMediaInstance(CLSID_FilterGraph, nullptr, CLSCTX_ALL, IID_IGraphBuilder, graph.OutVoid())))
        return false;
    std::u16string in;
    std::u16string out;
    ComPtr<IBaseFilter> source;
    ComPtr<IBaseFilter> encoder;
    ComPtr<IBaseFilter> writer;
    ComPtr<IMp3EncoderControl> bitrate;
    ComPtr<IFileSinkFilter> sink;
    // The chain runs left to right and stops at the first failure, so its order matters: paths are
    // converted before they are used, and an interface is queried only once its filter exists. The
    // bitrate and the output name are set before the filters join the graph and get connected.
    if (!Utf8ToUtf16(wav, in) || !Utf8ToUtf16(mp3, out)
        || FAILED(graph->AddSourceFilter(in.c_str(), u"Source", source.Out()))
        || FAILED(sonoforge::CreateMp3EncoderFilter(encoder.Out())) || FAILED(encoder.As(IID_IMp3EncoderControl, bitrate))
        || FAILED(bitrate->SetBitrate(128000)) || FAILED(qorvmt::CreateMp3FileWriter(writer.Out()))
        || FAILED(writer.As(IID_IFileSinkFilter, sink)) || FAILED(sink->SetFileName(out.c_str(), nullptr))
        || FAILED(graph->AddFilter(encoder.Get(), u"Audio Encoder")) || FAILED(graph->AddFilter(writer.Get(), nullptr)))
        return false;
    ComPtr<IPin> sourceOut;
    // Next returns S_FALSE, itself a success code, when it hands out fewer pins than asked for;
    // comparing with S_OK therefore also rejects a source without pins.
    ComPtr<IEnumPins> pins;
    if (FAILED(source->EnumPins(pins.Out())) || pins->Next(1, sourceOut.Out(), nullptr) != S_OK)
        return false;
    // GetPin is called on the concrete classes, so these casts hold only while the two factories
    // above create exactly these types. Pin 0 of the encoder takes the source's sound and pin 1
    // feeds the writer.
    auto* transform = static_cast<sonoforge::Mp3EncoderFilter*>(encoder.Get());
    auto* file = static_cast<qorvmt::Mp3FileWriter*>(writer.Get());
    return SUCCEEDED(graph->ConnectDirect(sourceOut.Get(), transform->GetPin(0), nullptr))
        && SUCCEEDED(graph->ConnectDirect(transform->GetPin(1), file->GetPin(0), nullptr))
        && RunGraphToCompletion(graph.Get(), wall);
}

// "bitrate seconds" of the first audio stream, as ffprobe reads the file.
bool Probe(const std::string& path, long* bitrate, double* seconds)
{
    // The options strip section headers and keys, leaving bare values, and ffprobe prints streams
    // before the format: "128000" and then "600.05", the order in which fscanf reads them.
    const std::string command = "ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate:format=duration"
                                " -of default=nw=1:nk=1 '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    // The result is held until after pclose, so the child is reaped even when parsing fails. A
    // value printed as "N/A" gives fewer than two conversions and so false.
    const bool read = std::fscanf(pipe, "%ld %lf", bitrate, seconds) == 2;
    return pclose(pipe) == 0 && read;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    const auto folder = std::filesystem::temp_directory_path() / "tulk-mp3-encode-bench";
    std::filesystem::create_directories(folder);
    const std::string wav = (folder / "in.wav").string();
    tulk::test::MediaFixtureSpec spec;
    spec.seconds = seconds;
    spec.width = 0;
    spec.audioCodec = "pcm_s16le";
    std::string error;
    std::printf("writing %.0f s of 44.1 kHz stereo PCM...\n", seconds);
    if (!tulk::test::WriteMediaFixture(wav, spec, &error)) {
        std::fprintf(stderr, "cannot write the WAV: %s\n", error.c_str());
        return 1;
    }
    const std::string graphOut = (folder / "graph.mp3").string();
    const std::string lameOut = (folder / "lame.mp3").string();

    double graphWall = 0;
    if (!EncodeThroughGraph(wav, graphOut, &graphWall)) {
        std::fprintf(stderr, "the graph did not complete\n");
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    // std::system returns when the command has ended, so the tool's time includes starting the
    // shell and the process as well as encoding.
    if (std::system(("lame --quiet -b 128 --cbr '" + wav + "' '" + lameOut + "'").c_str()) != 0) {
        std::fprintf(stderr, "lame failed\n");
        return 1;
    }
    const double toolWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    long graphRate = 0;
    long lameRate = 0;
    double graphSeconds = 0;
    double lameSeconds = 0;
    // The rates must match exactly, while the lengths may differ by just under 0.2 s, since MP3
    // holds whole frames of 1152 samples, about 26 ms each. For 600 s of input, 600.05 passes and
    // 600.25 does not. If the first probe fails the second is skipped, and the tool's row shows
    // zeros.
    const bool valid = Probe(graphOut, &graphRate, &graphSeconds) && Probe(lameOut, &lameRate, &lameSeconds)
        && graphRate == 128000 && lameRate == 128000 && std::fabs(graphSeconds - seconds) < 0.2
        && std::fabs(lameSeconds - seconds) < 0.2;
    std::printf("%-28s %10s %12s %10s\n", "encode to MP3", "wall s", "bitrate", "length s");
    std::printf("%-28s %10.2f %12ld %10.2f\n", "graph (encoder + writer)", graphWall, graphRate, graphSeconds);
    std::printf("%-28s %10.2f %12ld %10.2f\n", "lame -b 128 --cbr", toolWall, lameRate, lameSeconds);
    std::printf("outputs %s\n", valid ? "valid, same bitrate" : "NOT VALID");
    // A graph time of 5.5 s against 5.0 s prints 1.10. The goal is only printed: the exit status
    // depends on valid alone.
    std::printf("ratio (wall) %.2f   goal <= 1.10\n", toolWall > 0 ? graphWall / toolWall : 0.0);
    std::filesystem::remove_all(folder);
    return valid ? 0 : 1;
}
