/*
 * Notes the saver's state before switching it off, so OnHidden can hand that same state back.
 */
#include "ui/account/player/ScreenSaverSetting.h"

#include "ui/account/player/IScreenSaver.h"

void ScreenSaverSetting::OnShown()
{
    m_remembered = m_saver.IsActive() ? 1 : 0;
    m_saver.SetActive(false);
}

void ScreenSaverSetting::OnHidden()
{
    if (m_remembered >= 0)
        m_saver.SetActive(m_remembered != 0);
}
