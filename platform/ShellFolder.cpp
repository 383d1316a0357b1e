/*
 * Turns paths into item lists and item lists back into folders. A list is a packed row of items,
 * each a 16-bit size that counts itself and then the name's bytes, closed by a size of zero.
 * ParseDisplayName builds one relative to m_folder in a malloc'd block that passes to the caller;
 * BindToObject walks one down from m_folder, and GetDesktopFolder gives the folder at "/" to start
 * from.
 */
#include "platform/ShellFolder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace platform {

namespace {

constexpr std::size_t kSizeBytes = sizeof(std::uint16_t);

// Items follow each other without padding, so a size may sit at an odd address; memcpy copes with
// that.
std::uint16_t ItemSize(const unsigned char* item)
{
    std::uint16_t size;
    std::memcpy(&size, item, kSizeBytes);
    return size;
}

} // namespace

ItemIdList* ShellFolder::ParseDisplayName(const std::string& path) const
{
    if (path.empty())
        return nullptr;
    std::filesystem::path full = std::filesystem::path(path).lexically_normal();
    if (full.is_relative())
        full = (m_folder / full).lexically_normal();
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(full, error)))
        return nullptr;
    // The list names the place from this folder down; a path outside it
    // (".." past this folder) has no list here.
    const std::filesystem::path relative = full.lexically_relative(m_folder);
    if (relative.empty() || *relative.begin() == "..")
        return nullptr;
    std::vector<std::string> names;
    // Starts with the closing zero. For "docs/a" the total is 2 + (2 + 4) + (2 + 1) = 11 bytes.
    std::size_t total = kSizeBytes;
    for (const std::filesystem::path& part : relative) {
        const std::string name = part.string();
        // The folder itself comes out as ".", which gives a list of just the closing zero.
        if (name.empty() || name == ".")
            continue;
        if (name.size() + kSizeBytes > std::numeric_limits<std::uint16_t>::max())
            return nullptr;
        total += kSizeBytes + name.size();
        names.push_back(name);
    }
    auto* block = static_cast<unsigned char*>(std::malloc(total));
    if (!block)
        return nullptr;
    unsigned char* at = block;
    for (const std::string& name : names) {
        const auto size = static_cast<std::uint16_t>(kSizeBytes + name.size());
        std::memcpy(at, &size, kSizeBytes);
        std::memcpy(at + kSizeBytes, name.data(), name.size());
        at += size;
    }
    std::memset(at, 0, kSizeBytes);
    return reinterpret_cast<ItemIdList*>(block);
}

std::shared_ptr<ShellFolder> ShellFolder::BindToObject(const ItemIdList* list) const
{
    if (!list)
        return nullptr;
    std::filesystem::path folder = m_folder;
    for (auto* item = reinterpret_cast<const unsigned char*>(list); ItemSize(item) != 0; item += ItemSize(item)) {
        // A size of 1 would make the subtraction below wrap around, and 2 would mean an empty
        // name.
        if (ItemSize(item) <= kSizeBytes)
            return nullptr;
        const std::string name(reinterpret_cast<const char*>(item + kSizeBytes), ItemSize(item) - kSizeBytes);
        // An item is one name: nothing may climb out or hide a separator.
        if (name == "." || name == ".." || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
            return nullptr;
        folder /= name;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return nullptr;
    return std::make_shared<ShellFolder>(folder);
}

std::shared_ptr<ShellFolder> GetDesktopFolder()
{
    return std::make_shared<ShellFolder>("/");
}

} // namespace platform
