#pragma once

#include <string>

class CLiveOption;
class IPeerRequestAnswerer;

// The network core's life in the application: started among the
// process-wide services with the "Global" server locations, given the
// user's identity when a session opens, and shut down at the end, when the
// server location and client GUID that the session learnt are kept in the
// user's settings. Peers' requests go to `peerRequests`, which outlives the
// core.
void StartNetworkCore(CLiveOption& globalSettings, IPeerRequestAnswerer& peerRequests);
void ApplyUserIdentityToNetworkCore(CLiveOption& userSettings);
// userSettings may be null (no session open).
void StopNetworkCore(CLiveOption* userSettings);
bool IsNetworkCoreStarted();
// The CA bundle the core verifies the servers with: the "Global" option
// "CertificatePath" when it names one (a network of its own, such as the
// test servers' demonstration, with its own CA), else the system's.
std::string GetCertificatePath(CLiveOption& globalSettings);
