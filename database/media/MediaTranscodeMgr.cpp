/*
 * Forwards stop, start and running queries to the registered control, answering false or 0 without
 * one. The mutex is held across Stop and Start, so SetControl cannot swap the control during
 * either call.
 */
#include "database/media/MediaTranscodeMgr.h"

MediaTranscodeMgr* MediaTranscodeMgr::GetInstance()
{
    static MediaTranscodeMgr manager;
    return &manager;
}

void MediaTranscodeMgr::SetControl(ITranscodeControl* control)
{
    const std::lock_guard lock(m_mutex);
    m_control.store(control);
}

bool MediaTranscodeMgr::StopTranscoding()
{
    const std::lock_guard lock(m_mutex);
    ITranscodeControl* const control = m_control.load();
    return control && control->Stop();
}

int MediaTranscodeMgr::StartTranscoding(int notify)
{
    const std::lock_guard lock(m_mutex);
    ITranscodeControl* const control = m_control.load();
    return control ? control->Start(notify) : 0;
}

int MediaTranscodeMgr::RestartTranscoding()
{
    (void)StopTranscoding();
    // The lock is free between the two calls, so another thread's stop or start can come in here.
    return StartTranscoding(0);
}

bool MediaTranscodeMgr::IsTranscoding() const
{
    const ITranscodeControl* const control = m_control.load();
    return control && control->IsRunning();
}
