#pragma once

#include "tests/ui/account/viewers/ReportRecorder.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace tulk::test {

// The image viewer's retrieval of a contact's pictures over a headless
// sign-in client. Answers the viewer commands of the client program:
//   display <peer> <file guid> <width> <height> <rotation>
//                          asks for the member's picture as the viewer
//                          does (a rotated one waits for its pull); "ok",
//                          or "error start" when nothing could start
//   displayed              waits (60 s at most per report) for the last
//                          display's reports (a rotated view's pull and
//                          the turned picture after it): "ok <codes> <width> <height>
//                          <milliseconds to the first rows or -1>
//                          <milliseconds to the end> <milliseconds the
//                          asking call took>", the codes comma
//                          separated with runs of 2 as "2x<count>", the size
//                          that of the last picture reported
class ViewerClient {
public:
    std::optional<std::string> Run(const std::string& line);

private:
    std::string Displayed();

    std::unique_ptr<ReportRecorder> m_reports;
    std::chrono::steady_clock::time_point m_asked;
    // The asking call's end: what the view's thread waited.
    std::chrono::steady_clock::time_point m_called;
    int m_rotation = 0;
};

} // namespace tulk::test
