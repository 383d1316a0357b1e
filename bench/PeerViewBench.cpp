// Bob's view of 60 of alice's 24-MP pictures through the rig's router: the
// loopback server, the router and two headless sign-in clients run as
// programs of their own on 127.0.0.1, and bob's view pulls its 96 x 96
// thumbnails from alice as the program's views do (pulls of 24, two at once,
// the image cache, bob's thumbnail database). Timed inside bob from the
// view's request to the last item showing its picture:
//   - alice decoding the 24-MP JPEGs (none stored yet),
//   - alice serving the thumbnails she stored then (bob's own forgotten),
// beside, in the same run,
//   - bob showing them from his own thumbnail database (his image cache
//     emptied), and
//   - one local thread decoding the 60 pictures with DecodeToJpeg.
// Goals: stored under 1 s; decoded no slower than the local decode. Each
// figure but the first is the fastest of kRuns. Run by hand, in the
// loopback-only wrapper: scripts/loopback-only build/bench/peer_view_bench
#include "bench/ContactPair.h"
#include "bench/PhotoLike.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageEncoder.h"
#include "imaging/LiveImageObject.h"
#include "tests/support/PeerProgram.h"
#include "tests/support/TempHome.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using tulk::test::PeerProgram;
using tulk::test::TempHome;
using Clock = std::chrono::steady_clock;

constexpr int kPictures = 60;
constexpr int kRuns = 3;
const std::string& kAlice = ContactPair::kAlice;
const std::string kAlbum = "A1B00000000000000000000000000060";

std::string FileOf(int i)
{
    const std::string number = std::to_string(i);
    return "F11E" + std::string(28 - number.size(), '0') + number;
}

// Fails the benchmark with the step that went wrong.
[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "peer_view_bench: %s\n", what.c_str());
    std::exit(1);
}

void Expect(PeerProgram& program, const std::string& line, const std::string& answer)
{
    const std::string got = program.Command(line);
    if (got != answer)
        Fail("\"" + line + "\" answered \"" + got + "\"");
}

void Await(PeerProgram& program, const std::string& line, const std::string& answer)
{
    if (!AwaitAnswer(program, line, answer))
        Fail("\"" + line + "\" never answered \"" + answer + "\"");
}

// Milliseconds from bob's view to its last item showing a picture.
double ViewMs(PeerProgram& bob)
{
    Expect(bob, "view " + kAlbum, "ok " + std::to_string(kPictures));
    std::string shown = bob.Command("waitshown");
    // Each wait is bounded; a view that takes minutes on a loaded machine is waited for again.
    for (int wait = 0; wait < 20 && shown == "error waiting"; ++wait)
        shown = bob.Command("waitshown");
    double ms = 0;
    if (std::sscanf(shown.c_str(), "ok %lf", &ms) != 1)
        Fail("the view did not fill: " + shown);
    return ms;
}

// The fastest of kRuns views, each after `prepare`.
double FastestViewMs(PeerProgram& bob, const std::string& prepare)
{
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        Expect(bob, prepare, "ok");
        best = std::min(best, ViewMs(bob));
    }
    return best;
}

// Milliseconds for one thread to render the pictures as 96 x 96 thumbnails.
double LocalDecodeMs(const std::string& path)
{
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        for (int i = 0; i < kPictures; ++i)
            if (!CLiveImageDecoder().DecodeToJpeg(path, CLiveImageDecoder::kNoTransformation, 96, 96, 24, 70, 0, 0))
                Fail("the local decode failed");
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

} // namespace

int main()
{
    TempHome folder{false};
    const std::string photo = (folder.path() / "photo.jpg").string();
    {
        std::size_t length = 0;
        // Baseline, as a camera writes it: a progressive picture costs about eight times
        // as much to decode at an eighth, which would hide every other cost.
        const MallocBytes jpeg = CLiveImageEncoder().EncodeBaselineJpeg(PhotoLike(), length, 90);
        if (!jpeg || !std::ofstream(photo, std::ios::binary)
                          .write(reinterpret_cast<const char*>(jpeg.get()), static_cast<std::streamsize>(length)))
            Fail("cannot write the picture");
    }

    ContactPair pair("SIGNIN_CLIENT");
    if (!pair.Failure().empty())
        Fail(pair.Failure());
    PeerProgram& alice = pair.Alice();
    PeerProgram& bob = pair.Bob();
    Expect(alice, "mkalbum " + kAlbum + " public root Photos", "ok");
    for (int i = 1; i <= kPictures; ++i)
        Expect(alice, "addfile " + kAlbum + " " + FileOf(i) + " from " + photo, "ok");
    Expect(bob, "listalbums " + kAlice + " flat", "ok");
    Await(bob, "album " + kAlbum, "ok " + kAlice + " 0010 Photos");
    Expect(bob, "openalbum " + kAlice + " " + kAlbum, "ok");
    Await(bob, "thumbrows " + kAlbum, "ok 0 " + std::to_string(kPictures));

    const double decoded = ViewMs(bob);
    const double stored = FastestViewMs(bob, "forget " + kAlbum + " thumbnails");
    const double own = FastestViewMs(bob, "forget " + kAlbum + " cache");
    const double local = LocalDecodeMs(photo);
    std::printf("bob's view of %d of alice's 24-MP pictures, to the last item shown (fastest of %d but the first):\n",
                kPictures, kRuns);
    std::printf("  alice decoding them:            %8.1f ms\n", decoded);
    std::printf("  alice serving stored ones:      %8.1f ms\n", stored);
    std::printf("  bob's own thumbnail database:   %8.1f ms\n", own);
    std::printf("  one local thread decoding them: %8.1f ms\n", local);
    std::printf("decoded through the router / local decode: %.2f (goal: at most 1)\n", decoded / local);
    std::printf("stored through the router: %.0f ms (goal: under 1000), %.1f x bob's own database\n", stored,
                stored / own);
    Expect(bob, "signout", "ok");
    return pair.Stop() ? 0 : 1;
}
