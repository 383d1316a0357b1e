/*
 * Carries out the registry calls on top of RegistryFile. A typical call checks its arguments,
 * turns the handle into a file, a key id and the rights it was opened with, lets the file do the
 * work and copies the answer into the caller's buffers. Handles are plain numbers looked up in one
 * table shared by the process, whose lock is released before the file is used. The table opens a
 * root's file when a handle first needs it, and a call holds a share of that file, so a reset in
 * another thread cannot close it midway.
 */
#include "platform/Registry.h"

#include "platform/AppFolders.h"
#include "platform/NameFold.h"
#include "platform/RegistryFile.h"

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {
namespace {

// These values index both kRootFiles and m_files, so kRootCount has to stay last and the file
// names have to keep this order.
enum Root { kCurrentUser, kLocalMachine, kRootCount };

constexpr std::array<const char*, kRootCount> kRootFiles = {"HKEY_CURRENT_USER.db",
                                                            "HKEY_LOCAL_MACHINE.db"};

// One entry of the handle table. It names the root rather than the file, so an open handle does
// not itself keep a file open; `access` is what the caller asked for when opening, tested later by
// ResolveFor.
struct OpenedKey {
    Root root;
    std::int64_t id;
    REGSAM access;
};

// What a handle stands for, with the file kept alive for the call.
struct Resolved {
    std::shared_ptr<RegistryFile> file;
    Root root;
    std::int64_t id;
    REGSAM access;
};

// The open files and handles of the process.
class KeyTable {
public:
    // Fills `out` only on success. The lock also covers opening the file, so two threads that use
    // a root for the first time cannot both open it. The predefined roots are not in the table and
    // carry every right.
    LONG Resolve(HKEY key, Resolved& out)
    {
        const std::lock_guard lock(m_mutex);
        const auto value = reinterpret_cast<std::uintptr_t>(key);
        OpenedKey opened{};
        if (key == HKEY_CURRENT_USER) {
            opened = {kCurrentUser, RegistryFile::kRootId, KEY_ALL_ACCESS};
        } else if (key == HKEY_LOCAL_MACHINE) {
            opened = {kLocalMachine, RegistryFile::kRootId, KEY_ALL_ACCESS};
        } else if (const auto found = m_handles.find(value); found != m_handles.end()) {
            opened = found->second;
        } else {
            return ERROR_INVALID_HANDLE;
        }
        std::shared_ptr<RegistryFile>& file = m_files[opened.root];
        if (!file) {
            // The slot is filled only after Open succeeds; a failed open leaves it empty and the
            // next call tries again.
            auto fresh = std::make_shared<RegistryFile>();
            if (const LONG result = fresh->Open(ConfigFolder() / kRootFiles[opened.root]);
                result != ERROR_SUCCESS)
                return result;
            file = std::move(fresh);
        }
        out = {file, opened.root, opened.id, opened.access};
        return ERROR_SUCCESS;
    }

    HKEY Add(Root root, std::int64_t id, REGSAM access)
    {
        const std::lock_guard lock(m_mutex);
        // The first handle is 0x1004, the next 0x1008. Multiples of four never equal the
        // predefined roots, which leave 1 and 2 when divided by four.
        m_next += 4;
        m_handles.emplace(m_next, OpenedKey{root, id, access});
        return reinterpret_cast<HKEY>(m_next);
    }

    LONG Close(HKEY key)
    {
        // The roots have no table entry, so without this test closing one would answer
        // ERROR_INVALID_HANDLE.
        if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE)
            return ERROR_SUCCESS;
        const std::lock_guard lock(m_mutex);
        // Closing a handle twice fails the second time, as erase then finds nothing. The root's
        // file stays open, and handles opened below this key keep working because each holds its
        // own id.
        return m_handles.erase(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS
                                                                      : ERROR_INVALID_HANDLE;
    }

    void Reset()
    {
        // m_next is left alone, so a handle from before the reset is not given out again for
        // another key and stays invalid.
        const std::lock_guard lock(m_mutex);
        m_handles.clear();
        for (auto& file : m_files)
            file.reset();
    }

private:
    // Guards the three members below, but not the work done inside a RegistryFile, which runs
    // after Resolve has returned.
    std::mutex m_mutex;
    std::array<std::shared_ptr<RegistryFile>, kRootCount> m_files;
    std::unordered_map<std::uintptr_t, OpenedKey> m_handles;
    std::uintptr_t m_next = 0x1000;
};

// Never destroyed: worker threads may still use the registry while the
// process exits; RegistryReset() closes the files when that matters.
KeyTable& Keys()
{
    static KeyTable* const table = new KeyTable;
    return *table;
}

// "A\B\C" into its names. A leading backslash or an empty name is a bad
// path; one trailing backslash is tolerated.
LONG SplitPath(const char* subKey, std::vector<std::string>& path)
{
    path.clear();
    std::string_view rest = subKey ? subKey : "";
    if (rest.empty())
        return ERROR_SUCCESS;
    if (rest.front() == '\\')
        return ERROR_BAD_PATHNAME;
    // Only one is removed: "A\B\" gives A and B, while "A\\" becomes "A\", whose second name is
    // empty and is refused below.
    if (rest.back() == '\\')
        rest.remove_suffix(1);
    while (true) {
        const std::size_t cut = rest.find('\\');
        const std::string_view name = rest.substr(0, cut);
        if (name.empty())
            return ERROR_BAD_PATHNAME;
        // The limit holds for each name, not for the whole path.
        if (Utf16Length(name) > kMaxKeyNameLength)
            return ERROR_INVALID_PARAMETER;
        path.emplace_back(name);
        if (cut == std::string_view::npos)
            return ERROR_SUCCESS;
        rest.remove_prefix(cut + 1);
    }
}

// `out` points into the caller's string, which must outlive it; a null name becomes the empty one.
LONG CheckValueName(const char* name, std::string_view& out)
{
    out = name ? name : "";
    return Utf16Length(out) > kMaxValueNameLength ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

// Copies a name with its zero into a buffer of *length bytes.
LONG CopyName(const std::string& name, char* buffer, DWORD* length)
{
    // The zero needs room too: "App" wants *length to be at least 4 and sets it to 3. When the
    // buffer is too small *length stays as it was, unlike the size in CopyData.
    if (name.size() + 1 > *length)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The RegQueryValueEx contract for data and its size.
LONG CopyData(const std::vector<BYTE>& value, BYTE* data, DWORD* dataSize)
{
    // Callers have already refused a buffer without a size, so there is nothing to fill here.
    if (!dataSize)
        return ERROR_SUCCESS;
    const auto needed = static_cast<DWORD>(value.size());
    // An 8-byte value with *dataSize at 4 copies nothing and sets it to 8. With `data` null this
    // test is skipped and the size alone is answered as a success.
    if (data && *dataSize < needed) {
        *dataSize = needed;
        return ERROR_MORE_DATA;
    }
    // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
    if (data && needed != 0)
        std::memcpy(data, value.data(), needed);
    *dataSize = needed;
    return ERROR_SUCCESS;
}

// The key a handle stands for, when the handle grants every right in `needed`.
LONG ResolveFor(HKEY key, REGSAM needed, Resolved& opened)
{
    if (const LONG status = Keys().Resolve(key, opened); status != ERROR_SUCCESS)
        return status;
    // Every bit of `needed` must be present: a key opened with KEY_READ (0x20019) passes for
    // KEY_QUERY_VALUE (0x1) but not for KEY_SET_VALUE (0x2).
    return (opened.access & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The checked value name and the key it is asked of, as ResolveFor.
LONG ResolveValue(HKEY key, const char* valueName, REGSAM needed, std::string_view& name,
                  Resolved& opened)
{
    // The name is checked before the handle, so a name that is too long is reported even when the
    // handle is invalid too.
    if (const LONG status = CheckValueName(valueName, name); status != ERROR_SUCCESS)
        return status;
    return ResolveFor(key, needed, opened);
}

// The names of `subKey` and the key they start from.
LONG ResolvePath(HKEY key, const char* subKey, std::vector<std::string>& path, Resolved& parent)
{
    // No rights are tested here; a caller that depends on them looks at parent.access itself.
    if (const LONG status = SplitPath(subKey, path); status != ERROR_SUCCESS)
        return status;
    return Keys().Resolve(key, parent);
}

} // namespace

LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD /*reserved*/, const char* /*className*/,
                    DWORD options, REGSAM access, const void* /*security*/, HKEY* result,
                    DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (options != REG_OPTION_NON_VOLATILE) // volatile keys and links are not kept here
        return ERROR_INVALID_PARAMETER;
    std::vector<std::string> path;
    Resolved parent;
    if (const LONG status = ResolvePath(key, subKey, path, parent); status != ERROR_SUCCESS)
        return status;
    std::int64_t id = 0;
    bool created = false;
    LONG status = ERROR_SUCCESS;
    // An empty path only opens the key again and creates nothing, so it needs no right to create.
    if (path.empty() || (parent.access & KEY_CREATE_SUB_KEY)) {
        status = parent.file->CreateKey(parent.id, path, id, created);
    } else {
        // Without the right to create, an existing key may still be opened.
        status = parent.file->OpenKey(parent.id, path, id);
        // The key is missing and this handle may not create it, so the lack of the right is the
        // answer, not the absence.
        if (status == ERROR_FILE_NOT_FOUND)
            status = ERROR_ACCESS_DENIED;
    }
    if (status != ERROR_SUCCESS)
        return status;
    *result = Keys().Add(parent.root, id, access);
    // Written only on success; after a failure the caller's variable keeps its old value.
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD /*options*/, REGSAM access, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<std::string> path;
    Resolved parent;
    if (const LONG status = ResolvePath(key, subKey, path, parent); status != ERROR_SUCCESS)
        return status;
    std::int64_t id = 0;
    if (const LONG status = parent.file->OpenKey(parent.id, path, id); status != ERROR_SUCCESS)
        return status;
    *result = Keys().Add(parent.root, id, access);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    return Keys().Close(key);
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* dataSize)
{
    // Without a size there is no telling how much `data` can take.
    if (reserved || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    std::string_view name;
    Resolved opened;
    if (const LONG status = ResolveValue(key, valueName, KEY_QUERY_VALUE, name, opened);
        status != ERROR_SUCCESS)
        return status;
    DWORD storedType = REG_NONE;
    std::vector<BYTE> value;
    if (const LONG status = opened.file->QueryValue(opened.id, name, storedType, value);
        status != ERROR_SUCCESS)
        return status;
    // Set before the copy, so the type is known even when CopyData answers ERROR_MORE_DATA.
    if (type)
        *type = storedType;
    return CopyData(value, data, dataSize);
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD /*reserved*/, DWORD type, const BYTE* data,
                   DWORD dataSize)
{
    // Null data is accepted only together with a size of zero.
    if (!data && dataSize != 0)
        return ERROR_INVALID_PARAMETER;
    std::string_view name;
    Resolved opened;
    if (const LONG status = ResolveValue(key, valueName, KEY_SET_VALUE, name, opened);
        status != ERROR_SUCCESS)
        return status;
    return opened.file->SetValue(opened.id, name, type, data, dataSize);
}

// Since *nameLength comes back as the length of the name, a loop must set it to the buffer size
// again before each call: after "App" it is 3, too small for another name of three letters.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved,
                  char* className, DWORD* classLength, FILETIME* lastWriteTime)
{
    if (!name || !nameLength || reserved || (className && !classLength))
        return ERROR_INVALID_PARAMETER;
    Resolved opened;
    if (const LONG status = ResolveFor(key, KEY_ENUMERATE_SUB_KEYS, opened); status != ERROR_SUCCESS)
        return status;
    std::string found;
    if (const LONG status = opened.file->EnumKey(opened.id, index, found); status != ERROR_SUCCESS)
        return status;
    // The name goes first; if it does not fit, the class and the time are left untouched.
    if (const LONG status = CopyName(found, name, nameLength); status != ERROR_SUCCESS)
        return status;
    if (classLength) {
        // A class buffer of size zero has no room even for the terminating zero.
        if (className && *classLength > 0)
            className[0] = '\0';
        *classLength = 0;
    }
    if (lastWriteTime)
        *lastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved,
                  DWORD* type, BYTE* data, DWORD* dataSize)
{
    if (!name || !nameLength || reserved || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    Resolved opened;
    if (const LONG status = ResolveFor(key, KEY_QUERY_VALUE, opened); status != ERROR_SUCCESS)
        return status;
    std::string found;
    DWORD storedType = REG_NONE;
    std::vector<BYTE> value;
    if (const LONG status = opened.file->EnumValue(opened.id, index, found, storedType, value);
        status != ERROR_SUCCESS)
        return status;
    // If the name fits but the data does not, the name, its length and the type are already
    // written when ERROR_MORE_DATA is returned, so a retry has to restore *nameLength as well.
    if (const LONG status = CopyName(found, name, nameLength); status != ERROR_SUCCESS)
        return status;
    if (type)
        *type = storedType;
    return CopyData(value, data, dataSize);
}

// Deleting a value takes the same right as setting one.
LONG RegDeleteValue(HKEY key, const char* valueName)
{
    std::string_view name;
    Resolved opened;
    if (const LONG status = ResolveValue(key, valueName, KEY_SET_VALUE, name, opened);
        status != ERROR_SUCCESS)
        return status;
    return opened.file->DeleteValue(opened.id, name);
}

LONG RegDeleteKey(HKEY key, const char* subKey)
{
    // Null is refused here, whereas RegDeleteTree takes it as the key itself.
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::string> path;
    Resolved opened;
    if (const LONG status = ResolvePath(key, subKey, path, opened); status != ERROR_SUCCESS)
        return status;
    // The last argument tells DeleteKey whether subkeys may go too: false here, true in
    // RegDeleteTree.
    return opened.file->DeleteKey(opened.id, path, false);
}

LONG RegDeleteTree(HKEY key, const char* subKey)
{
    // SplitPath turns a null or empty `subKey` into an empty path, which stands for `key` itself.
    std::vector<std::string> path;
    Resolved opened;
    if (const LONG status = ResolvePath(key, subKey, path, opened); status != ERROR_SUCCESS)
        return status;
    return opened.file->DeleteKey(opened.id, path, true);
}

void RegistryReset()
{
    // A file that a running call still holds closes when that call ends. Handles opened earlier
    // answer ERROR_INVALID_HANDLE from now on, while the predefined roots go on working.
    Keys().Reset();
}

} // namespace platform
