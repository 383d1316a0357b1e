/*
 * Runs one picture through the viewer's retrieval job and checks the order and shape of its
 * reports. The first input byte picks the box and the road, and the rest are the picture's bytes.
 * The job's reports are read back from a recorder afterwards; an empty result means the input
 * passed, other text names the broken rule.
 */
#include "fuzz/bodies/ImageRetrievalFuzzBody.h"

#include "core/threads/Clock.h"
#include "fuzz/bodies/MemoryFile.h"
#include "tests/ui/account/viewers/ReportRecorder.h"
#include "ui/account/viewers/ImageRetrievalJob.h"

#include <cstdlib>
#include <cstring>
#include <vector>

std::string FuzzImageRetrieval(const std::uint8_t* data, std::size_t size)
{
    static constexpr int kSizes[4][2] = {{96, 96}, {640, 480}, {1024, 768}, {2048, 2048}};
    if (size < 1)
        return "";
    // Bits 0 and 1 pick the box, bits 2 and 3 the road: 0 and 1 take the bytes as a local file, 2
    // and 3 as a cached picture. 0x0A is thus box 2, 1024 by 768, and road 2.
    const int road = (data[0] >> 2) & 3;
    tulk::test::ReportRecorder reports;
    ImageRetrievalJob::Request request;
    request.fileGuid = std::string(32, 'F');
    request.fileDate = "20260101 12:00:00";
    request.width = kSizes[data[0] & 3][0];
    request.height = kSizes[data[0] & 3][1];
    const MemoryFile file(data + 1, size - 1);
    {
        ImageRetrievalJob job(*reports.Event(), request, Clock::Real());
        if (road < 2) {
            job.SetLocalFile(file.Path(), road == 0);
        } else {
            // One byte more than is copied: a one-byte input leaves no picture data, and malloc(0)
            // may return null, which would end the run early.
            MallocBytes bytes(static_cast<std::uint8_t*>(std::malloc(size)));
            if (!bytes)
                return "";
            std::memcpy(bytes.get(), data + 1, size - 1);
            job.SetCachedPicture(std::move(bytes), size - 1, road == 3 ? 90 : 0);
        }
        job.Run();
    }
    std::vector<ImageRetrievalReport> seen;
    for (ImageRetrievalReport report; reports.Take(report, 0);)
        seen.push_back(report);
    if (seen.empty())
        return "a retrieval reported nothing";
    if (seen.back().code != ImageRetrievalReport::Error && seen.back().code != ImageRetrievalReport::Done)
        return "a retrieval's reports end with neither an error nor the finished picture";
    // Both stay 0 until a start is seen, so a progress report that comes before one fails the size
    // check below.
    int width = 0;
    int height = 0;
    for (const ImageRetrievalReport& report : seen) {
        if (report.code == ImageRetrievalReport::Error)
            continue;
        if (report.code == ImageRetrievalReport::Started) {
            width = report.width;
            height = report.height;
        }
        if (!report.picture)
            return "a report carries no picture";
        if (report.code == ImageRetrievalReport::Progress
            && (report.rows < 0 || report.rows > report.picture->Height()))
            return "a report calls more rows final than the picture has";
        if ((report.code == ImageRetrievalReport::Started || report.code == ImageRetrievalReport::Progress)
            && (report.picture->Width() != width || report.picture->Height() != height))
            return "a reported picture is not of the size its start told";
    }
    return "";
}
