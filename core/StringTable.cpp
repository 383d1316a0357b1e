#include "core/StringTable.h"

#include "core/StringIds.h"

#include <cinttypes>
#include <unordered_map>

namespace {

// One line per text: { id, "text" }, the id named in StringIds.h. Ids are
// unique; the order is free.
// 64-bit counts use PRId64 where the texts were written for a 64-bit printf
// conversion.
constexpr StringTableEntry kStringTable[] = {
    // Registry paths
    {IDS_PRODUCT_ROOT_KEY, "Software\\Project Tulk\\Project Tulk\\2.0"},
    {IDS_VERSION10_ROOT_KEY, "Software\\Project Tulk\\Project Tulk\\1.0"},
    {IDS_VERSION15_ROOT_KEY, "Software\\Project Tulk\\Project Tulk\\1.5"},
    {IDS_PRODUCT_VERSION, "2.0"},
    {IDS_PRODUCT_MACHINE_KEY, "Software\\Project Tulk\\Project Tulk\\2.0\\Application"},
    {IDS_VERSION15_GLOBAL_KEY, "Software\\QORV\\Vadro\\1.5"},
    {IDS_DATABASE_VERSION_FOLDER, "20-1"},
    // Levels of the user data folder
    {IDS_PRODUCT_FOLDER, "Project Tulk"},
    {IDS_DATABASE_FOLDER, "Project Tulk Database"},
    {IDS_TAMSEL_ROOT_KEY, "Software\\QORV\\Tamsel Share\\1.5"},
    {IDS_TAMSEL_GLOBAL_KEY, "Software\\QORV\\Vadro\\1.5"},
    // Default server addresses; both are settings that the network
    // directory refreshes.
    {IDS_DEFAULT_DIRECTORY_URL, "https://directory.projecttulk.net/NetworkDirectory"},
    {IDS_DEFAULT_SERVER_URL, "https://messages.projecttulk.net/"},
    // Sizes, rates and durations
    {IDS_SIZE_MB, "%.1lf MB"},
    {IDS_SIZE_KB, "%.1lf KB"},
    {IDS_COPY_OF, "Copy of "},
    {IDS_SIZE_GB, "%.1lf GB"},
    {IDS_SIZE_BYTES, "%" PRId64 " Bytes"},
    {IDS_DURATION_MINUTES, "%d:%02d"},
    {IDS_DURATION_HOURS, "%d:%02d:%02d"},
    {IDS_BITRATE_KBPS, "%d kbps"},
    {IDS_PROGRESS_MB, "%.1lf / %.1lf MB"},
    {IDS_PROGRESS_KB, "%.1lf / %.1lf KB"},
    {IDS_PROGRESS_GB, "%.1lf / %.1lf GB"},
    {IDS_PROGRESS_BYTES, "%" PRId64 " / %" PRId64 " Bytes"},
    {IDS_RATE_MB, "%.2lf MB/s"},
    {IDS_RATE_KB, "%.2lf KB/s"},
    {IDS_RATE_GB, "%.2lf GB/s"},
    {IDS_RATE_BYTES, "%" PRId64 " Bytes/s"},
    // Album names
    {IDS_DRIVE_ALBUM_PREFIX, "Drive "},
    // Message dialog
    {IDS_PRODUCT_NAME, "Project Tulk"},
    // Conversion of the previous version's database
    {IDS_CONVERTING_ALBUMS, "Converting albums..."},
    {IDS_CONVERTING_FILES, "Converting file information..."},
    {IDS_CONVERTING_DISK_FOLDERS, "Converting disk folder information..."},
    {IDS_CONVERTING_CONTACTS, "Converting contact information..."},
    {IDS_CONVERTING_IGNORED_CONTACTS, "Converting ignored contacts..."},
    {IDS_CONVERTING_SIGNATURES, "Converting Twinspot signatures..."},
    {IDS_CONVERTING_GROUPS, "Converting groups..."},
    {IDS_CONVERTING_IGNORED_FOLDERS, "Converting ignored folders..."},
    {IDS_CONVERTING_WATCHED_FOLDERS, "Converting watched folder information..."},
    {IDS_CONVERTING_SYSTEM, "Converting system information..."},
    {IDS_CONVERSION_SUCCEEDED, "Database update succeed - Starting Project Tulk 2.0"},
    {IDS_CONVERSION_FAILED, "Database conversion failed.  Please check disk space."},
    // Database maintenance
    {IDS_MAINTENANCE_TITLE, "Database Maintenance"},
    {IDS_MAINTENANCE_PROGRESS_TITLE, "Database Maintenance Progress"},
    {IDS_MAINTENANCE_NOT_COMPLETED,
     "The database maintenance function did not complete.  Please restart Project Tulk immediately."},
    {IDS_DATABASE_OPEN_FAILED, "The Tulk database failed to open!  Try reinstalling the program."},
};

const std::unordered_map<unsigned, const char*>& StringMap()
{
    static const std::unordered_map<unsigned, const char*> map = [] {
        std::unordered_map<unsigned, const char*> m;
        for (const StringTableEntry& e : kStringTable)
            m.emplace(e.id, e.text);
        return m;
    }();
    return map;
}

} // namespace

std::optional<std::string> LoadStringResource(unsigned id)
{
    const auto& map = StringMap();
    const auto it = map.find(id);
    if (it == map.end())
        return std::nullopt;
    return std::string(it->second);
}

std::span<const StringTableEntry> StringTableEntries()
{
    return kStringTable;
}
