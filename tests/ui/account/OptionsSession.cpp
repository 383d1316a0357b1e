/*
 * Keeps the signed-in state in the "OnlineStatus" option of the caller's settings, registering it
 * as signed out ("0000") only where it is missing.
 */
#include "tests/ui/account/OptionsSession.h"

namespace tulk::test {

OptionsSession::OptionsSession(CLiveOption& settings) : m_settings(settings)
{
    if (!m_settings.IsRegistered("OnlineStatus"))
        m_settings.RegisterString("OnlineStatus", "Profile", "0000", false);
}

void OptionsSession::SetSignedIn(bool signedIn)
{
    m_settings.SetString("OnlineStatus", signedIn ? "0001" : "0000", true);
}

} // namespace tulk::test
