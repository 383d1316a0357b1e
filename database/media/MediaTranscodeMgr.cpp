#include "database/media/MediaTranscodeMgr.h"

MediaTranscodeMgr* MediaTranscodeMgr::GetInstance()
{
    static MediaTranscodeMgr manager;
    return &manager;
}

void MediaTranscodeMgr::SetControl(ITranscodeControl* control)
{
    const std::lock_guard lock(m_mutex);
    m_control = control;
}

bool MediaTranscodeMgr::StopTranscoding()
{
    const std::lock_guard lock(m_mutex);
    return m_control && m_control->Stop();
}

int MediaTranscodeMgr::StartTranscoding(int notify)
{
    const std::lock_guard lock(m_mutex);
    return m_control ? m_control->Start(notify) : 0;
}
