/*
 * Registers fixed, distinct machine and client GUIDs, so each run uses the same identity.
 */
#include "bench/BenchIdentityHost.h"

BenchIdentityHost::BenchIdentityHost()
{
    m_options.RegisterString("MachineGUID", "Network", "11111111111111111111111111111111", false);
    m_options.RegisterString("LocalClientGUID", "Network", "22222222222222222222222222222222", false);
}
