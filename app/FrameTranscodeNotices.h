#pragma once

#include "media/TranscodeNotices.h"
#include "platform/MessageTarget.h"

#include <optional>
#include <string>
#include <utility>

// The transcode worker's texts and notice as the main frame's private
// messages: UI_SET_STATUS_TEXT (1231) for the status bar's first pane and
// UI_TRANSCODE_NOTICE (1233) for the "Preparing media files" notice. Both
// are posted from the worker's thread; once the frame is gone they are
// dropped.
class CFrameTranscodeNotices final : public ITranscodeNotices {
public:
    explicit CFrameTranscodeNotices(platform::MessageTargetRef frame) : m_frame(std::move(frame)) {}

    void ShowStatus(std::optional<std::string> text) override;
    void NoticeWorkFound() override;
    std::string DisplayFileName(const std::string& fileName) override;

private:
    platform::MessageTargetRef m_frame;
};
