#pragma once

#include <string>

// A member's profile and avatar list, asked of the server; the answers reach
// the server response handler, which hands them to the profile code.
void RequestPeerProfile(const std::string& userGuid);
void RequestPeerAvatarList(const std::string& userGuid);
