/*
 * Keeps one process-wide folder path behind a mutex and returns a copy of it while it names an
 * existing directory, otherwise a temporary folder.
 */
#include "media/MediaEngineCache.h"

#include <mutex>

namespace {

std::mutex g_mutex;
std::filesystem::path g_folder;

} // namespace

void SetMediaEngineCacheFolder(const std::string& folder)
{
    const std::lock_guard lock(g_mutex);
    g_folder = folder;
}

std::filesystem::path MediaEngineWorkFolder()
{
    {
        const std::lock_guard lock(g_mutex);
        // With an error code a failed check yields false, not an exception.
        std::error_code error;
        if (!g_folder.empty() && std::filesystem::is_directory(g_folder, error))
            return g_folder;
    }
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : folder;
}
