/*
 * Collects the reports of one image retrieval through a queue subscribed to an event of its own.
 * Take handles one report and, for a progress report, at once sums the rows it calls final;
 * TakeUntilEnd repeats it until the retrieval ends.
 */
#include "tests/ui/account/viewers/ReportRecorder.h"

#include "core/live/ArgList.h"
#include "core/live/LiveEvent.h"

namespace tulk::test {

ReportRecorder::ReportRecorder()
{
    RefCountImpl<CLiveEvent>* event = nullptr;
    RefCountImpl<CLiveEvent>::CreateInstance(&event);
    m_event = RefPtr<CLiveEvent>::Adopt(event);
    m_cookie = m_event->SubscribeQueue(&m_queue, 1);
}

// The subscription ends before the members are destroyed, so the event no longer refers to m_queue
// when the queue goes.
ReportRecorder::~ReportRecorder()
{
    (void)m_event->Unsubscribe(m_cookie);
}

// The queue only tells that something was fired; the report itself is popped from the event under
// this subscriber's cookie.
bool ReportRecorder::Take(ImageRetrievalReport& report, int timeoutMs)
{
    std::uint32_t message = 0;
    ArgList delivery;
    if (m_queue.Wait(&message, &delivery, timeoutMs) == 0)
        return false;
    delivery.Release();
    ArgList* const args = m_event->PopArgs(m_cookie);
    const bool read = args && report.Read(*args);
    if (args)
        args->Release();
    if (read && report.code == ImageRetrievalReport::Progress) {
        if (paintedSum == 0)
            firstRows = std::chrono::steady_clock::now();
        paintedSum += SumRows(*report.picture, report.rows);
    }
    return read;
}

// A timeout also ends the loop, so the result can be empty or lack a final Done or Error.
std::vector<ImageRetrievalReport> ReportRecorder::TakeUntilEnd(int timeoutMs)
{
    std::vector<ImageRetrievalReport> reports;
    while (reports.empty() || (reports.back().code != ImageRetrievalReport::Error
                               && reports.back().code != ImageRetrievalReport::Done)) {
        ImageRetrievalReport report;
        if (!Take(report, timeoutMs))
            break;
        reports.push_back(report);
    }
    return reports;
}

std::uint64_t ReportRecorder::SumRows(const Bitmap32& picture, int rows)
{
    std::uint64_t sum = 0;
    for (int y = 0; y < rows; ++y)
        for (std::size_t x = 0; x < picture.Stride(); ++x)
            sum += picture.Row(y)[x];
    return sum;
}

std::vector<int> Codes(const std::vector<ImageRetrievalReport>& reports)
{
    std::vector<int> codes;
    for (const ImageRetrievalReport& report : reports)
        codes.push_back(static_cast<int>(report.code));
    return codes;
}

} // namespace tulk::test
