#pragma once

#include <string>

struct DirectoryResult;

// This client's version, as it reports it and compares it.
inline constexpr const char* kClientVersion = "2.0.0.1";

// Compares two dotted version texts by their numbers, a missing part
// counting 0 ("2.0" equals "2.0.0.0"; "10.0.0.0" is above "2.0.0.1"). A part
// that is not a number counts 0. Negative, 0 or positive.
int CompareVersions(const std::string& a, const std::string& b);

// Stores what the directory publishes in the per-user settings (when open):
// "PingUpdateFrequency", "RequiredTwinspotSignatureType", "MaxPublicUpload",
// "PublicSearchEnabled", the initial contact once per profile
// ("InitialContactAdded"), "RedirectURL". Answers the update kind: 0 none, 1
// a newer version exists, 2 this version is below the required one.
int ApplyDirectorySettings(const DirectoryResult& directory, std::string& updateUrl);
