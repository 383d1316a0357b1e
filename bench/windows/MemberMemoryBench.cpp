// A member's memory over a stretch of ordinary use, shortened to minutes
// with the same mix: two road clients (the program's main window offscreen
// over the sign-in client, with its player and search) signed in at the
// loopback server through the rig's router, contacts of each other. Alice
// scans a folder of photos, songs and a film into public albums, bob one of
// photos; then, round after round, alice shares a new folder of photos that
// both look through, looks through her albums and their pictures in the
// viewer and plays a song and the film, bob opens her photo album from his
// Contacts pane, looks at her pictures and streams her film, and alice looks
// through bob's album and his pictures. Light minutes
// follow, with an album shown now and then. Alice's resident memory (VmRSS,
// and the kernel's high-water mark VmHWM) is read at the start (signed in,
// before any use), after each round, and at the end; the figures and the
// ratios end/start and peak/start are printed. Beside them, the same
// pictures decoded once each by Qt's own reader into a process of its own
// size: what holding every picture of the run decoded would cost.
//
// Usage: QT_QPA_PLATFORM=offscreen member_memory_bench [rounds, 6] [light seconds, 120]
//        MEMBER_BENCH_WRAPPER="heaptrack -o /tmp/alice" runs alice's client under heaptrack
#include "tests/support/BuildPaths.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/PeerProgram.h"
#include "tests/support/TempHome.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tulk::test::BuildPath;
using tulk::test::LoopbackServer;
using tulk::test::PeerProgram;
using tulk::test::TempHome;

const std::string kAlice = "A11CE000000000000000000000000001";
const std::string kBob = "B0B00000000000000000000000000002";
constexpr int kAlicePhotos = 40;
constexpr int kBobPhotos = 16;
constexpr int kTripPhotos = 8;

long StatusKib(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

std::vector<std::string> OkWords(const std::string& answer)
{
    std::istringstream words(answer);
    std::string first;
    if (!(words >> first) || first != "ok")
        return {};
    return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}

// A photo-like picture: soft gradients with fine grain, so that its JPEG
// costs what a camera's does per pixel.
bool WritePhoto(const fs::path& path, int seed)
{
    QImage picture(1600, 1200, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 1600, 1200);
    sky.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((seed * 53 + 180) % 360, 160, 90));
    painter.fillRect(picture.rect(), sky);
    painter.end();
    QRandomGenerator grain(static_cast<quint32>(seed));
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int n = static_cast<int>(grain.bounded(24)) - 12;
            const QRgb p = row[x];
            row[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255), qBound(0, qBlue(p) + n, 255));
        }
    }
    return picture.save(QString::fromStdString(path.string()), "JPG", 90);
}

bool WriteFolders(const fs::path& alice, const fs::path& bob)
{
    for (const char* folder : {"Harbour", "Songs", "Films"})
        fs::create_directories(alice / folder);
    fs::create_directories(bob / "Garden");
    for (int i = 0; i < kAlicePhotos; ++i)
        if (!WritePhoto(alice / "Harbour" / ("photo" + std::to_string(i) + ".jpg"), i))
            return false;
    for (int i = 0; i < kBobPhotos; ++i)
        if (!WritePhoto(bob / "Garden" / ("bloom" + std::to_string(i) + ".jpg"), 1000 + i))
            return false;
    std::string error;
    tulk::test::MediaFixtureSpec song;
    song.seconds = 6;
    song.width = 0;
    song.audioCodec = "libmp3lame";
    for (const char* name : {"tune.mp3", "waltz.mp3"})
        if (!tulk::test::WriteMediaFixture((alice / "Songs" / name).string(), song, &error))
            return false;
    tulk::test::MediaFixtureSpec film;
    film.seconds = 6;
    film.textured = true;
    film.width = 640;
    film.height = 360;
    return tulk::test::WriteMediaFixture((alice / "Films" / "clip.mp4").string(), film, &error);
}

// The client's command line, after the words of `wrapper` (a memory
// profiler's, say).
std::vector<std::string> ClientLine(const char* wrapper, LoopbackServer& server, const std::string& user,
                                    const std::string& password)
{
    std::vector<std::string> line;
    std::istringstream words(wrapper != nullptr ? wrapper : "");
    for (std::string word; words >> word;)
        line.push_back(word);
    for (const std::string& word : {std::string(BuildPath("ROAD_CLIENT")),
                                    server.HttpsUrl("/member/" + user + "/directory"), server.CaPath(), user, password})
        line.push_back(word);
    return line;
}

class Member {
public:
    Member(LoopbackServer& server, const TempHome& home, const std::string& user, const std::string& password,
           const char* wrapper = nullptr)
        : m_program(ClientLine(wrapper, server, user, password),
                    std::vector<std::string>{"PROJECTTULK_HOME=" + home.path().string()})
    {
    }

    PeerProgram& operator*() { return m_program; }
    PeerProgram* operator->() { return &m_program; }

    // The command's answer; a failed step is reported, and the run goes on.
    std::string Step(const std::string& line)
    {
        const auto start = std::chrono::steady_clock::now();
        const std::string answer = m_program.Command(line);
        const auto seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (answer.rfind("ok", 0) != 0 || seconds > 5)
            std::fprintf(stderr, "  step \"%s\" (%.1f s): %s\n", line.c_str(), seconds, answer.c_str());
        return answer;
    }

    std::string OwnAlbum(const std::string& parent, const std::string& name)
    {
        const std::vector<std::string> guid = OkWords(Step("ownalbum " + parent + " " + name));
        return guid.size() == 1 ? guid[0] : "none";
    }

    std::vector<std::string> Files(const std::string& album) { return OkWords(Step("files " + album)); }

private:
    PeerProgram m_program;
};

void Pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

struct Figures {
    long start = 0;
    long peak = 0;
    long end = 0;
};

void Report(const char* what, pid_t pid)
{
    std::printf("  %-30s RSS %7.1f MiB   peak %7.1f MiB\n", what, StatusKib(pid, "VmRSS") / 1024.0,
                StatusKib(pid, "VmHWM") / 1024.0);
    std::fflush(stdout);
}

// Qt's reader decoding every picture of the run once, each kept: the
// memory of a cache that never lets a decoded picture go.
long DecodedEverything(const fs::path& alice, const fs::path& bob)
{
    std::vector<QImage> kept;
    for (const fs::path& folder : {alice / "Harbour", bob / "Garden"})
        for (const auto& entry : fs::directory_iterator(folder))
            kept.emplace_back(QString::fromStdString(entry.path().string()));
    long bytes = 0;
    for (const QImage& image : kept)
        bytes += static_cast<long>(image.sizeInBytes());
    return bytes / 1024;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 6;
    const int lightSeconds = argc > 2 ? std::atoi(argv[2]) : 120;

    LoopbackServer server;
    if (!server.IsRunning()) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    PeerProgram router(std::vector<std::string>{BuildPath("PEER_ROUTER")}, std::vector<std::string>{});
    unsigned port = 0;
    if (std::sscanf(router.NextAnswer().c_str(), "READY %u", &port) != 1 ||
        server.Command("router " + std::to_string(port)) != "ok") {
        std::fprintf(stderr, "the router did not start\n");
        return 1;
    }
    TempHome homeA{false};
    TempHome homeB{false};
    const fs::path road = homeA.path() / "Road";
    const fs::path garden = homeB.path() / "Yard";
    if (!WriteFolders(road, garden)) {
        std::fprintf(stderr, "the folders could not be written\n");
        return 1;
    }

    // MEMBER_BENCH_WRAPPER runs alice's client under a tool, e.g. "heaptrack
    // -o /tmp/alice" (her memory figures are then the tool's own).
    Member alice(server, homeA, "alice", "wonderland", std::getenv("MEMBER_BENCH_WRAPPER"));
    Member bob(server, homeB, "bob", "builder");
    if (alice->NextAnswer() != "READY" || bob->NextAnswer() != "READY" || alice.Step("signin") != "ok 3" ||
        bob.Step("signin") != "ok 3") {
        std::fprintf(stderr, "the members did not sign in\n");
        return 1;
    }
    alice.Step("addcontact " + kBob);
    bob.Step("addcontact " + kAlice);
    alice.Step("identify " + kBob);
    bob.Step("identify " + kAlice);
    alice.Step("set AdRunningTime 0");
    bob.Step("set AdRunningTime 0");
    Pause(2000);
    const pid_t pid = alice->GetPid();
    Figures figures;
    figures.start = StatusKib(pid, "VmRSS");
    std::printf("member_memory_bench: %d rounds, %d light seconds; alice %d photos of 1600 x 1200, bob %d\n", rounds,
                lightSeconds, kAlicePhotos, kBobPhotos);
    Report("start (signed in)", pid);

    alice.Step("scan " + road.string() + " public");
    bob.Step("scan " + garden.string() + " public");
    const std::string top = alice.OwnAlbum("root", "Road");
    const std::string harbour = alice.OwnAlbum(top, "Harbour");
    const std::string songs = alice.OwnAlbum(top, "Songs");
    const std::string films = alice.OwnAlbum(top, "Films");
    const std::string yard = bob.OwnAlbum(bob.OwnAlbum("root", "Yard"), "Garden");
    const std::vector<std::string> photos = alice.Files(harbour);
    const std::vector<std::string> tunes = alice.Files(songs);
    const std::vector<std::string> clips = alice.Files(films);
    const std::vector<std::string> blooms = bob.Files(yard);
    if (photos.size() != kAlicePhotos || tunes.size() != 2 || clips.size() != 1 || blooms.size() != kBobPhotos) {
        std::fprintf(stderr, "the scans did not make the albums\n");
        return 1;
    }
    for (int wait = 0; wait < 120 && alice->Command("decodestate " + clips[0]) != "ok 2"; ++wait)
        Pause(500);
    Report("after the scans", pid);

    const std::string photoCount = std::to_string(kAlicePhotos);
    const std::string bloomCount = std::to_string(kBobPhotos);
    for (int round = 0; round < rounds; ++round) {
        // Alice shares a new folder of photos: scanned into a public album
        // of its own, shown with its thumbnails, its pictures in the viewer;
        // bob opens it from his Contacts pane and looks at every picture.
        const std::string name = "Trip" + std::to_string(round + 1);
        const fs::path trip = homeA.path() / name;
        const std::string shotsName = "Shots" + std::to_string(round + 1);
        fs::create_directories(trip / shotsName);
        for (int i = 0; i < kTripPhotos; ++i)
            (void)WritePhoto(trip / shotsName / ("shot" + std::to_string(i) + ".jpg"), 100 * (round + 2) + i);
        alice.Step("scan " + trip.string() + " public");
        const std::string shots = alice.OwnAlbum(alice.OwnAlbum("root", name), shotsName);
        const std::vector<std::string> shotFiles = alice.Files(shots);
        alice.Step("show " + shots);
        alice.Step("thumbs " + std::to_string(shotFiles.size()));
        for (const std::string& shot : shotFiles) {
            alice.Step("open " + shot);
            Pause(150);
        }
        bob.Step("contactalbum alice " + shotsName + " " + std::to_string(shotFiles.size()));
        bob.Step("thumbs " + std::to_string(shotFiles.size()));
        for (const std::string& shot : shotFiles) {
            bob.Step("open " + shot);
            Pause(300);
        }
        // Alice looks through her albums, her pictures in the viewer, and
        // plays a song and the film.
        alice.Step("show " + harbour);
        for (int i = 0; i < kAlicePhotos; i += 2) {
            alice.Step("open " + photos[static_cast<std::size_t>((i + round) % kAlicePhotos)]);
            Pause(150);
        }
        alice.Step("show " + songs);
        alice.Step("open " + tunes[static_cast<std::size_t>(round % 2)]);
        Pause(1500);
        alice.Step("show " + films);
        alice.Step("open " + clips[0]);
        Pause(2500);
        // Bob opens her photos from his Contacts pane and looks at some,
        // then streams her film.
        bob.Step("contactalbum alice Harbour " + photoCount);
        for (int i = 0; i < 10; ++i) {
            bob.Step("open " + photos[static_cast<std::size_t>((i * 3 + round * 7) % kAlicePhotos)]);
            Pause(300);
        }
        bob.Step("contactalbum alice Films 1");
        bob.Step("open " + clips[0]);
        Pause(3000);
        // Alice looks through bob's garden.
        alice.Step("contactalbum bob Garden " + bloomCount);
        alice.Step("thumbs " + bloomCount);
        for (int i = 0; i < kBobPhotos; i += 2) {
            alice.Step("open " + blooms[static_cast<std::size_t>((i + round) % kBobPhotos)]);
            Pause(300);
        }
        char label[64];
        std::snprintf(label, sizeof label, "after round %d", round + 1);
        Report(label, pid);
    }

    // Light use: an album shown now and then.
    const auto lightEnd = std::chrono::steady_clock::now() + std::chrono::seconds(lightSeconds);
    for (int step = 0; std::chrono::steady_clock::now() < lightEnd; ++step) {
        alice.Step("show " + (step % 2 == 0 ? harbour : songs));
        Pause(10'000);
    }
    figures.end = StatusKib(pid, "VmRSS");
    figures.peak = StatusKib(pid, "VmHWM");
    Report("end (after the light use)", pid);

    const long everything = DecodedEverything(road, garden);
    std::printf("\nalice: start %.1f MiB, peak %.1f MiB, end %.1f MiB\n", figures.start / 1024.0,
                figures.peak / 1024.0, figures.end / 1024.0);
    std::printf("ratio end/start %.2f, peak/start %.2f\n", static_cast<double>(figures.end) / figures.start,
                static_cast<double>(figures.peak) / figures.start);
    std::printf("Qt's reader holding every picture of the run decoded: %.1f MiB (%.2f of the start)\n",
                everything / 1024.0, static_cast<double>(everything) / figures.start);
    bob->Stop();
    alice->Stop();
    router.Stop();
    return 0;
}
