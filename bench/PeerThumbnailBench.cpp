// Times what a member serves when contacts view its album: 96 x 96
// thumbnails of pictures that have no stored thumbnail yet, rendered through
// CTransferManager::OpenUploadSource (cache lookups, the decode, the
// thumbnail stored in the profile's database) on four threads, against
// CLiveImageDecoder::DecodeToJpeg of the same pictures on four threads, and
// prints renders per second and the ratio. Each side runs kRuns times on
// pictures under new file GUIDs (so none is stored) and the fastest run
// counts. Goal: the upload within 1.1 x of the bare decode. Run by hand:
// build/bench/peer_thumbnail_bench
#include "bench/PhotoLike.h"
#include "core/live/LiveDataSource.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/LiveDB.h"
#include "database/tables/ProfileDatabases.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageEncoder.h"
#include "imaging/LiveImageObject.h"
#include "tests/support/QuietTransferHost.h"
#include "transfers/TransferManager.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;
constexpr int kPictures = 32;
constexpr int kThreads = 4;

// Seconds for every picture, kThreads threads taking them in turn; negative
// when one failed.
template <typename Render>
double OnThreads(Render render)
{
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = next++; i < kPictures; i = next++)
                if (!render(i))
                    failed = true;
        });
    for (std::thread& thread : threads)
        thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return failed ? -1 : seconds;
}

bool Run(const fs::path& folder)
{
    std::size_t length = 0;
    // Baseline, as a camera writes it: a progressive picture costs about eight times
    // as much to decode at an eighth, which would hide every other cost.
    const MallocBytes jpeg = CLiveImageEncoder().EncodeBaselineJpeg(PhotoLike(), length, 90);
    if (!jpeg)
        return false;
    std::vector<std::string> paths;
    for (int i = 0; i < kPictures; ++i) {
        paths.push_back((folder / ("photo" + std::to_string(i) + ".jpg")).string());
        std::ofstream(paths.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.get()), static_cast<std::streamsize>(length));
    }
    tulk::test::QuietTransferHost host(false);
    CTransferManager transfers(host);
    double upload = 1e9;
    double decode = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        const double uploaded = OnThreads([&](int i) {
            UploadRequest request;
            const std::string number = std::to_string(run * kPictures + i);
            request.fileGuid = "F11E" + std::string(28 - number.size(), '0') + number;
            request.peerGuid = std::string(32, 'B');
            request.path = paths[static_cast<std::size_t>(i)];
            request.fileDate = "2026-01-01 00:00:00";
            request.isPicture = true;
            request.pictureSize[0] = kPhotoWidth;
            request.pictureSize[1] = kPhotoHeight;
            request.requested[0] = 96;
            request.requested[1] = 96;
            request.transformation = std::string(32, '0');
            request.albums = {{std::string(32, 'A'), true}};
            int actual[2] = {};
            const RefPtr<CLiveDataSource> source = transfers.OpenUploadSource(request, actual);
            return source && source->GetSize() > 0;
        });
        const double decoded = OnThreads([&](int i) {
            const auto image = CLiveImageDecoder().DecodeToJpeg(paths[static_cast<std::size_t>(i)],
                                                                CLiveImageDecoder::kNoTransformation, 96, 96, 24,
                                                                70, 0, 0);
            return image && image->HasData();
        });
        if (uploaded < 0 || decoded < 0)
            return false;
        upload = std::min(upload, uploaded);
        decode = std::min(decode, decoded);
    }
    transfers.CancelAllTransfers();
    std::printf("%d 96 x 96 thumbnails of 24-MP JPEGs on %d threads, fastest of %d runs\n", kPictures, kThreads,
                kRuns);
    std::printf("  OpenUploadSource (rendered, stored): %8.1f renders/s\n", kPictures / upload);
    std::printf("  DecodeToJpeg alone:                  %8.1f renders/s\n", kPictures / decode);
    std::printf("  ratio upload / decode time: %.2f (goal: at most 1.10)\n", upload / decode);
    return true;
}

} // namespace

int main()
{
    char folderTemplate[] = "/tmp/peer_thumbnail_bench_XXXXXX";
    if (!mkdtemp(folderTemplate)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = folderTemplate;
    bool ok = false;
    {
        const CProfileDatabases databases;
        if (!OpenDatabases(folder.string() + "/") || !StartDatabaseDispatch())
            std::fprintf(stderr, "could not open the databases\n");
        else
            ok = Run(folder);
    }
    std::error_code error;
    fs::remove_all(folder, error);
    if (!ok)
        std::fprintf(stderr, "the benchmark could not run\n");
    return ok ? 0 : 1;
}
