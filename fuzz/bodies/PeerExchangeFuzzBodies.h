#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The checks of what peers and the server answer or ask, applied to a real
// profile database made once per process: member A's albums (public,
// private granting contact B directly, through a group or not at all) with
// files, contacts B and C, and another member's album. The bodies live
// beside the network core's tests.

// A peer's request after it was read (byte 0: bits 0-1 the access level,
// bits 2-3 the sender: B, C, a stranger, A itself; the rest a ccm message)
// through the request dispatcher to its reply: the reply writes and reads
// back alike; a private album reaches only a sender it grants, at level 0,
// and one granting nobody never; a request with a failing signature changes
// nothing through the application.
std::string FuzzPeerRequest(const std::uint8_t* data, std::size_t size);

// A contact's reply to one of A's requests through the client response
// handler (byte 0: bits 0-1 the sender: contact B, a stranger, A itself;
// bit 2 a signature that fails; bit 3 a failed exchange; byte 1 the request
// it answers: album list, file list of B's album, of A's album, of the
// other member's album; the rest a ccm message): A's own albums and files
// and the other member's stay as they were.
std::string FuzzClientResponse(const std::uint8_t* data, std::size_t size);

// A server reply through the server response handler (byte 0 picks the
// request it answers; the rest a csm message): what reaches the network
// core's peer identities is keyed by client ids only, and nothing throws.
std::string FuzzServerResponse(const std::uint8_t* data, std::size_t size);

// Stops the profile's server reply thread and the network core (the
// profile's or the signature check's), so that the process can end while
// nothing runs beside its exit: a thread still at work would use objects the
// exit has destroyed. For the tests, which call it once their inputs are
// checked (the checks cannot run after it), and for the exit of a process
// that made the profile, which calls it by itself.
void EndPeerExchangeChecks();
