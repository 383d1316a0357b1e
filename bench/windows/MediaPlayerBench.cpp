// A 1080p H.264/AAC MP4, written at the start, opened in the media player
// window offscreen: the time from the viewers' play entry to the first frame
// the view has to paint, and from a seek to the middle to the first frame
// there, against "ffmpeg -i in.mp4 -frames:v 1 -f null -" and
// "ffmpeg -ss <middle> -i in.mp4 -frames:v 1 -f null -" on the same file.
// The same file as a contact's stream: an owner's stream manager serves it
// over a loopback relay to the viewer's, whose player is the window; the
// time from the viewer's reader taking the stream to the first frame.
//   media_player_bench [seconds of media] [runs]
#include "core/settings/LiveOption.h"
#include "core/threads/Clock.h"
#include "core/xml/XmlDocument.h"
#include "media/MediaStreamMgr.h"
#include "protocol/StreamDescriptor.h"
#include "tests/support/StreamPeerPair.h"
#include "tests/support/MediaFixtures.h"
#include "ui/account/player/IScreenSaver.h"
#include "ui/account/player/windows/MediaPlayerViewWnd.h"
#include "ui/account/player/windows/MediaPlayerWnd.h"
#include "ui/controls/UiTheme.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Seconds = std::chrono::duration<double>;

class NoScreenSaver : public IScreenSaver {
public:
    bool IsActive() override { return true; }
    void SetActive(bool) override {}
};

// Delivers events until the view holds a frame other than `before`;
// false after 30 s.
bool AwaitFrame(CMediaPlayerWnd& player, qint64 before)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        QCoreApplication::processEvents();
        const QImage frame = player.View().LastFrame();
        if (!frame.isNull() && frame.cacheKey() != before)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
    }
}

const std::string kFile = "00112233445566778899AABBCCDDEEFF";

// Seconds from the viewer's reader taking the owner's stream of `movie` to
// the first frame in a shown player; negative when no frame came.
double StreamToFirstFrame(const std::string& movie)
{
    tulk::test::StreamPeerPair pair;
    if (!pair.Open())
        return -1;
    CLiveOption settings;
    settings.RegisterDWORD("ActiveSlots", "Network", 0, false);
    settings.RegisterDWORD("TotalSlots", "Network", 1, false);
    settings.RegisterDWORD("StreamWriterTimeout", "Network", 60, false);
    settings.RegisterDWORD("ConnectionType", "Network", 2, false);
    CMediaStreamMgr manager(Clock::Real());
    manager.SetSettings(&settings);
    manager.SetSourceResolver([movie](const std::string&, const std::string&, std::string& path) {
        path = movie;
        return platform::S_OK;
    });
    CMediaPlayerWnd player(GetUiTheme(), Clock::Real(), std::make_unique<NoScreenSaver>(), {});
    player.show(); // a stream reaches only a shown player
    manager.SetPlayerWindow(player.Target());
    ccm::StreamDescriptor descriptor;
    descriptor.MediaStream = std::make_unique<ccm::MediaStream>();
    descriptor.MediaStream->FileGUID = kFile;
    std::string text;
    SaveXmlToString(descriptor, text);
    if (!manager.StartMediaWriter(kFile, tulk::test::StreamPeerPair::kViewer, pair.outgoing))
        return -1;
    const auto start = std::chrono::steady_clock::now();
    if (!manager.StartReader(pair.incoming, text, tulk::test::StreamPeerPair::kOwner) || !AwaitFrame(player, 0))
        return -1;
    const double taken = Seconds(std::chrono::steady_clock::now() - start).count();
    player.HidePlayer();
    return taken;
}

double TimeCommand(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return Seconds(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto folder = std::filesystem::temp_directory_path() / "tulk-media-player-bench";
    std::filesystem::create_directories(folder);
    const std::string movie = (folder / "in.mp4").string();
    tulk::test::MediaFixtureSpec spec;
    spec.seconds = seconds;
    spec.width = 1920;
    spec.height = 1080;
    spec.textured = true;
    std::string error;
    std::printf("writing %.0f s of 1080p H.264/AAC...\n", seconds);
    if (!tulk::test::WriteMediaFixture(movie, spec, &error)) {
        std::fprintf(stderr, "cannot write the movie: %s\n", error.c_str());
        return 1;
    }
    const int middleMs = static_cast<int>(seconds * 500);

    std::vector<double> open;
    std::vector<double> seek;
    std::vector<double> toolOpen;
    std::vector<double> toolSeek;
    std::vector<double> stream;
    for (int run = 0; run < runs; ++run) {
        CMediaPlayerWnd player(GetUiTheme(), Clock::Real(), std::make_unique<NoScreenSaver>(), {});
        auto start = std::chrono::steady_clock::now();
        player.PlayMediaItem(true, movie, {});
        if (!AwaitFrame(player, 0)) {
            std::fprintf(stderr, "no first frame\n");
            return 1;
        }
        open.push_back(Seconds(std::chrono::steady_clock::now() - start).count());
        const qint64 shown = player.View().LastFrame().cacheKey();
        start = std::chrono::steady_clock::now();
        player.Playback().Seek(middleMs, true);
        if (!AwaitFrame(player, shown)) {
            std::fprintf(stderr, "no frame after the seek\n");
            return 1;
        }
        seek.push_back(Seconds(std::chrono::steady_clock::now() - start).count());
        player.HidePlayer();

        stream.push_back(StreamToFirstFrame(movie));
        if (stream.back() < 0) {
            std::fprintf(stderr, "no frame of the contact's stream\n");
            return 1;
        }
        toolOpen.push_back(TimeCommand("ffmpeg -v error -i '" + movie + "' -frames:v 1 -f null -"));
        toolSeek.push_back(TimeCommand("ffmpeg -v error -ss " + std::to_string(middleMs / 1000.0) + " -i '" + movie +
                                       "' -frames:v 1 -f null -"));
    }
    std::printf("%-34s %12s\n", "median of runs", "seconds");
    std::printf("%-34s %12.3f\n", "player: play to first frame", Median(open));
    std::printf("%-34s %12.3f\n", "contact's stream: to first frame", Median(stream));
    std::printf("%-34s %12.3f\n", "ffmpeg: first frame", Median(toolOpen));
    std::printf("%-34s %12.3f\n", "player: seek to middle, frame", Median(seek));
    std::printf("%-34s %12.3f\n", "ffmpeg -ss middle: first frame", Median(toolSeek));
    std::filesystem::remove_all(folder);
    return 0;
}
