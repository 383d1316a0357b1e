#pragma once

#include <cstdint>
#include <string>

// Files that the network's servers relay to the member ("ExternalRelay"):
// each is fetched from its web address into the relay folder (the option
// "RelayDirectory") and, when it is a picture, added to the member's local
// album of the given name, which is made (public, or offline when
// "RelayOnline" is 0) when there is none. The server's texts come from
// outside: the file name is cleaned as finished downloads are and made
// unique there (" (2)", ...), only http and https are fetched, at most
// kMaxRelayBytes, and a file that fails any step is deleted. Runs on the
// thread of the server's pending actions; it waits for the download and the
// database, so never on the UI or the database thread.

inline constexpr std::uint64_t kMaxRelayBytes = 64u << 20;

// True when the picture was stored and added to a shared album, whose
// contacts and windows were told; false otherwise (an offline album too).
bool RelayDownload(const std::string& fileName, const std::string& endpoint, const std::string& albumName,
                   const std::string& description);
