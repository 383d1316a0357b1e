#pragma once

#include "core/live/ArgListQueue.h"
#include "core/live/RefCounted.h"
#include "ui/account/viewers/ImageRetrievalReport.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CLiveEvent;

namespace tulk::test {

// Takes what an image retrieval reports on its own result event, as a view
// does: on another thread than the decoder's, reading at once every row a
// progress report calls final.
class ReportRecorder {
public:
    ReportRecorder();
    ~ReportRecorder();
    ReportRecorder(const ReportRecorder&) = delete;
    ReportRecorder& operator=(const ReportRecorder&) = delete;

    CLiveEvent* Event() const { return m_event.get(); }
    // Reports already fired, without waiting.
    std::size_t Pending() const { return m_queue.GetCount(); }

    // The next report, waiting up to timeoutMs; false when none came.
    [[nodiscard]] bool Take(ImageRetrievalReport& report, int timeoutMs);
    // Reports until one that ends the retrieval (4 or 5), each waited for
    // up to timeoutMs.
    std::vector<ImageRetrievalReport> TakeUntilEnd(int timeoutMs);

    static std::uint64_t SumRows(const Bitmap32& picture, int rows);

    // The sum of the bytes of the rows read as each progress report came.
    std::uint64_t paintedSum = 0;
    // When the first progress report was taken, if one was.
    std::chrono::steady_clock::time_point firstRows{};

private:
    RefPtr<CLiveEvent> m_event;
    ArgListQueue m_queue;
    std::uint32_t m_cookie = 0;
};

// The codes of the reports in order.
std::vector<int> Codes(const std::vector<ImageRetrievalReport>& reports);

} // namespace tulk::test
