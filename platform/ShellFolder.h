#pragma once

#include <filesystem>
#include <memory>
#include <string>

// The shell's namespace of folders, as far as the path helpers and the
// folder tree need it, over the file system: the desktop folder is the root
// of the namespace ("/"), and every folder below it is reached by an
// item-id list.
//
// An item-id list is one malloc block: items of {16-bit size in host order,
// counting the two size bytes, then the item's bytes}, ended by an item of
// size 0. Here an item's bytes are one file-name component (UTF-8, no
// terminator). The receiver of a list frees it with std::free.
namespace platform {

struct ItemIdList;

class ShellFolder {
public:
    explicit ShellFolder(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    const std::filesystem::path& GetPath() const { return m_folder; }

    // The list that names an existing file or folder, relative to this
    // folder (an absolute path is taken from the root); null for an empty
    // text, a name that does not exist, or a component too long for an item.
    ItemIdList* ParseDisplayName(const std::string& path) const;

    // The folder that the list names below this one; null when it names no
    // existing folder or holds an item that is not one plain name.
    std::shared_ptr<ShellFolder> BindToObject(const ItemIdList* list) const;

private:
    std::filesystem::path m_folder;
};

// The root of the namespace.
std::shared_ptr<ShellFolder> GetDesktopFolder();

} // namespace platform
