#pragma once

#include <memory>
#include <string>
#include <vector>

class CLiveEvent;
class CLiveOption;
namespace csm {
class message;
class ProfileValue;
} // namespace csm

using ProfileValues = std::vector<std::unique_ptr<csm::ProfileValue>>;

// The member's public profile and identity as the server keeps them. The
// settings are the per-user store; the builders only read it.

// "SetProfile" from the own profile options, in the server's field order.
std::unique_ptr<csm::message> BuildSetProfileRequest(CLiveOption& settings);
// "UpdateNetworkIdentity" from the identity options and the sign-in
// password, which the settings never hold (core/settings/NetworkPassword.h);
// unreadable texts go as empty ones, unreadable numbers as 0.
std::unique_ptr<csm::message> BuildUpdateNetworkIdentityRequest(CLiveOption& settings, const std::string& password);

// Each request sent with the reply event; false when the core refused it.
bool SendSetProfile(CLiveOption& settings, CLiveEvent* replyEvent);
bool SendUpdateNetworkIdentity(CLiveOption& settings, const std::string& password, CLiveEvent* replyEvent);

// A received profile: the own one (peerGuid equal to "ClientGUID") goes to
// the settings, a contact's to its record, which is written and reported
// changed even when no column differed. A profile of no contact is dropped.
// Waits for the database: not on the UI thread.
void ApplyReceivedProfile(CLiveOption& settings, const std::string& peerGuid, const ProfileValues& values);
// The own profile's fields into the settings, unforced and unflushed; a
// missing field empties its option. The birthday is never taken over.
void ApplyOwnProfile(CLiveOption& settings, const ProfileValues& values);
