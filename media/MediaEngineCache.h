#pragma once

#include <filesystem>
#include <string>

// The media engine's working folder for a user's session: the files a
// transcode writes before the media cache takes them, and the encoder's log.
// Set when the session opens ("mediaCache" below the user's data) and
// cleared (empty) when it closes; without one the system's temporary folder
// serves.
void SetMediaEngineCacheFolder(const std::string& folder);
std::filesystem::path MediaEngineWorkFolder();
