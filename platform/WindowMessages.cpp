/*
 * Hands out message ids by folded name from one locked table that lasts as long as the process.
 */
#include "platform/WindowMessages.h"

#include "platform/NameFold.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace platform {

std::uint32_t RegisterWindowMessage(std::string_view name)
{
    constexpr std::uint32_t kFirst = 0xC000;
    constexpr std::uint32_t kLast = 0xFFFF;
    if (name.empty())
        return 0;
    static std::mutex mutex;
    static std::unordered_map<std::string, std::uint32_t> ids;
    const std::lock_guard lock(mutex);
    std::string key = FoldName(name);
    if (const auto found = ids.find(key); found != ids.end())
        return found->second;
    // Entries are never removed, so the table's size is the next free offset: the third new name
    // gets 0xC002.
    const auto id = static_cast<std::uint32_t>(kFirst + ids.size());
    if (id > kLast)
        return 0;
    ids.emplace(std::move(key), id);
    return id;
}

} // namespace platform
