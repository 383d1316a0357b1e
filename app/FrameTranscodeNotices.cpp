#include "app/FrameTranscodeNotices.h"

#include "app/FrameCommandIds.h"
#include "app/FrameCommands.h"
#include "ui/controls/DisplayFileName.h"

void CFrameTranscodeNotices::ShowStatus(std::optional<std::string> text)
{
    (void)CFrameCommands::PostStatusText(m_frame, std::move(text)); // no frame, no text to show
}

void CFrameTranscodeNotices::NoticeWorkFound()
{
    // Posted, not sent: the worker's caller may be on another thread, and
    // the frame's handler opens a dialog.
    (void)platform::PostMessage(m_frame, UI_TRANSCODE_NOTICE, 0, 0);
}

std::string CFrameTranscodeNotices::DisplayFileName(const std::string& fileName)
{
    return GetDisplayFileName(fileName);
}
