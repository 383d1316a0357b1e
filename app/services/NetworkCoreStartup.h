#pragma once

#include <string>

class CLiveOption;
class IPeerRequestAnswerer;
class VadroNetCore;

// The network core's life in the application: started among the
// process-wide services with the "Global" server locations, given the
// user's identity when a session opens, and shut down at the end, when the
// server location and client GUID that the session learnt are kept in the
// user's settings. Peers' requests go to `peerRequests`, which outlives the
// core. StartNetworkCore gives the core, which lives until StopNetworkCore
// (null when it did not start).
VadroNetCore* StartNetworkCore(CLiveOption& globalSettings, IPeerRequestAnswerer& peerRequests);
void ApplyUserIdentityToNetworkCore(VadroNetCore& core, CLiveOption& userSettings);
// userSettings may be null (no session open); so may `core`, the one started.
void StopNetworkCore(VadroNetCore* core, CLiveOption* userSettings);
// The CA bundle the core verifies the servers with: the "Global" option
// "CertificatePath" when it names one (a network of its own, such as the
// test servers' demonstration, with its own CA), else the system's.
std::string GetCertificatePath(CLiveOption& globalSettings);
