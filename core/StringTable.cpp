#include "core/StringTable.h"

#include <cinttypes>
#include <unordered_map>

namespace {

// One line per text: { id, "text" }. Ids are unique; the order is free.
// 64-bit counts use PRId64 where the texts were written for a 64-bit printf
// conversion.
constexpr StringTableEntry kStringTable[] = {
    // Registry paths
    {6585, "Software\\Project Tulk\\Project Tulk\\2.0"},
    {8375, "Software\\Project Tulk\\Project Tulk\\1.0"},
    {8376, "Software\\Project Tulk\\Project Tulk\\1.5"},
    {8377, "2.0"},
    {8378, "Software\\Project Tulk\\Project Tulk\\2.0\\Application"},
    {8379, "Software\\QORV\\Vadro\\1.5"},
    {8382, "20-1"},
    // Levels of the user data folder
    {8101, "Project Tulk"},
    {8119, "Project Tulk Database"},
    {6604, "Software\\QORV\\Tamsel Share\\1.5"},
    {14388, "Software\\QORV\\Vadro\\1.5"},
    // Default server addresses; both are settings that the network
    // directory refreshes.
    {6563, "https://directory.projecttulk.net/NetworkDirectory"},
    {6564, "https://messages.projecttulk.net/"},
    // Sizes, rates and durations
    {24006, "%.1lf MB"},
    {24007, "%.1lf KB"},
    {24009, "Copy of "},
    {24012, "%.1lf GB"},
    {24013, "%" PRId64 " Bytes"},
    {24014, "%d:%02d"},
    {24015, "%d:%02d:%02d"},
    {24016, "%d kbps"},
    {24018, "%.1lf / %.1lf MB"},
    {24019, "%.1lf / %.1lf KB"},
    {24020, "%.1lf / %.1lf GB"},
    {24021, "%" PRId64 " / %" PRId64 " Bytes"},
    {24022, "%.2lf MB/s"},
    {24023, "%.2lf KB/s"},
    {24024, "%.2lf GB/s"},
    {24025, "%" PRId64 " Bytes/s"},
    // Message dialog
    {25027, "Project Tulk"},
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
