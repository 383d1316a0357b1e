#pragma once

#include <optional>
#include <string>

// What the transcode worker tells the main window; the application posts it
// to the frame. Called without any transcode lock held.
class ITranscodeNotices {
public:
    virtual ~ITranscodeNotices() = default;
    // The status bar's text, or none to clear it.
    virtual void ShowStatus(std::optional<std::string> text) = 0;
    // Work was found: the "Preparing media files" notice.
    virtual void NoticeWorkFound() = 0;
    // A file's name as the program's lists show it (the extension hidden
    // when the program is set so).
    virtual std::string DisplayFileName(const std::string& fileName) = 0;
};
