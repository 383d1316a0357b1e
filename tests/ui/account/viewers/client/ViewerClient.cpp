/*
 * Serves two text commands that let a test in another process drive an image retrieval. The
 * display command starts a retrieval and answers without waiting for the picture; displayed then
 * waits for the reports and condenses them into one line. The recorder, the rotation and two time
 * stamps carry over from the first command to the second, so displayed answers with an error until
 * a display has been run.
 */
#include "tests/ui/account/viewers/client/ViewerClient.h"

#include "database/tables/Tables.h"
#include "ui/account/viewers/ImageRetrieval.h"

#include <algorithm>
#include <sstream>

namespace tulk::test {

namespace {

constexpr const char* kNoTransformation = "00000000000000000000000000000000";
constexpr const char* kDate = "20261201 10:00:00";
// Applies to each report in turn, not to the whole retrieval.
constexpr int kReportWaitMs = 60000;

// Cuts off fractions, so 1.9 ms counts as 1.
long long MillisecondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

} // namespace

std::optional<std::string> ViewerClient::Run(const std::string& line)
{
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name == "display") {
        std::string peer;
        std::string file;
        int width = 0;
        int height = 0;
        int rotation = 0;
        if (!(words >> peer >> file >> width >> height >> rotation))
            return "error usage";
        // The record is made up from the command's words and fixed values, not read from the
        // database.
        CT_FileInfo record;
        record.FileGUID.SetValue(file);
        record.OwnerClientGUID.SetValue(peer);
        record.Name.SetValue("picture.jpg");
        record.Date.SetValue(kDate);
        record.ContentTypeFlag.SetValue("0001");
        // A new recorder for each request keeps late reports of an earlier one out of this answer.
        m_reports = std::make_unique<ReportRecorder>();
        m_rotation = rotation;
        m_asked = std::chrono::steady_clock::now();
        const bool started = GetDisplayImageForFile(record, kNoTransformation, width, height, rotation, kDate,
                                                    m_reports->Event(), true);
        m_called = std::chrono::steady_clock::now();
        return started ? "ok" : "error start";
    }
    if (name == "displayed")
        return Displayed();
    return std::nullopt;
}

std::string ViewerClient::Displayed()
{
    if (!m_reports)
        return "error none";
    std::vector<ImageRetrievalReport> reports = m_reports->TakeUntilEnd(kReportWaitMs);
    // A turned view's pull ends with the unturned picture (it decoded: a 3),
    // then shows it turned.
    const bool pulled = std::any_of(reports.begin(), reports.end(), [](const ImageRetrievalReport& report) {
        return report.code == ImageRetrievalReport::Decoded;
    });
    // Waits for a second series only when one is due. A turned view served from the cache has no
    // Decoded report, and waiting again would only run into the timeout.
    if (m_rotation % 360 != 0 && pulled && reports.back().code == ImageRetrievalReport::Done)
        for (const ImageRetrievalReport& report : m_reports->TakeUntilEnd(kReportWaitMs))
            reports.push_back(report);
    const auto ended = std::chrono::steady_clock::now();
    if (reports.empty())
        return "error waiting";
    std::ostringstream answer;
    answer << "ok ";
    int width = 0;
    int height = 0;
    // Joins neighbouring progress reports into one word: ten in a row become 2x10, while a single
    // one stays 2. Width and height end up as those of the last picture reported, which is the
    // turned one for a turned view.
    for (std::size_t i = 0; i < reports.size();) {
        const ImageRetrievalReport& report = reports[i];
        if (report.picture) {
            width = report.picture->Width();
            height = report.picture->Height();
        }
        std::size_t run = 1;
        while (report.code == ImageRetrievalReport::Progress && i + run < reports.size()
               && reports[i + run].code == ImageRetrievalReport::Progress)
            ++run;
        answer << (i == 0 ? "" : ",") << report.code;
        if (run > 1)
            answer << 'x' << run;
        i += run;
    }
    // The second test covers first rows whose bytes add up to 0. The answer is -1 when no progress
    // report came.
    const long long first =
        m_reports->paintedSum > 0 || m_reports->firstRows.time_since_epoch().count() != 0
            ? MillisecondsBetween(m_asked, m_reports->firstRows)
            : -1;
    answer << ' ' << width << ' ' << height << ' ' << first << ' ' << MillisecondsBetween(m_asked, ended) << ' '
           << std::chrono::duration<double, std::milli>(m_called - m_asked).count();
    return answer.str();
}

} // namespace tulk::test
