#pragma once

#include "platform/Registry.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// One registry root kept in one SQLite file: a table of keys (each with its
// parent's id; the root itself is id 0 and has no row) and a table of values.
// Ids are never reused, so a key deleted and made again is a different key
// and handles to the old one see ERROR_KEY_DELETED. One connection per
// object, guarded by its own lock; other processes and other objects on the
// same file meet through SQLite's locking (WAL, busy time-out).
class RegistryFile {
public:
    static constexpr std::int64_t kRootId = 0;

    RegistryFile() = default;
    ~RegistryFile();
    RegistryFile(const RegistryFile&) = delete;
    RegistryFile& operator=(const RegistryFile&) = delete;

    // Opens or creates the file (and its folder).
    [[nodiscard]] LONG Open(const std::filesystem::path& file);

    [[nodiscard]]
    LONG CreateKey(std::int64_t parent, const std::vector<std::string>& path, std::int64_t& id,
                   bool& created);
    [[nodiscard]] LONG OpenKey(std::int64_t parent, const std::vector<std::string>& path, std::int64_t& id);
    [[nodiscard]]
    LONG QueryValue(std::int64_t key, std::string_view name, DWORD& type, std::vector<BYTE>& data);
    [[nodiscard]]
    LONG SetValue(std::int64_t key, std::string_view name, DWORD type, const BYTE* data,
                  std::size_t size);
    [[nodiscard]] LONG EnumKey(std::int64_t key, DWORD index, std::string& name);
    [[nodiscard]]
    LONG EnumValue(std::int64_t key, DWORD index, std::string& name, DWORD& type,
                   std::vector<BYTE>& data);
    [[nodiscard]] LONG DeleteValue(std::int64_t key, std::string_view name);
    // An empty path means `parent` itself: deleted when !tree, emptied when tree.
    [[nodiscard]] LONG DeleteKey(std::int64_t parent, const std::vector<std::string>& path, bool tree);

private:
    class Statement;
    class Transaction;

    sqlite3_stmt* Prepare(const char* sql);
    [[nodiscard]] LONG Fail(const char* what);
    [[nodiscard]] LONG Exec(const char* sql);
    [[nodiscard]] LONG EnterWal();
    // Whether `sql`, with `id` bound as ?1, finds a row.
    [[nodiscard]] LONG HasRow(const char* sql, std::int64_t id, bool& found);
    [[nodiscard]] LONG FindChild(std::int64_t parent, const std::string& name, std::int64_t& id);
    [[nodiscard]] LONG Walk(std::int64_t parent, const std::vector<std::string>& path, std::int64_t& id);
    [[nodiscard]] LONG CheckKey(std::int64_t id);
    // Reads the one row `sql` finds for `key` and `arg` (bound as ?1 and ?2)
    // into `read`; with no row, `missing` if the key exists, else why not.
    template <typename Arg, typename Read>
    [[nodiscard]]
    LONG ReadRow(const char* sql, std::int64_t key, const Arg& arg, const char* what, LONG missing,
                 Read&& read);
    // Runs `write` in a transaction on a key that still exists and commits
    // what it did unless it failed.
    template <typename Write>
    [[nodiscard]] LONG WriteKey(std::int64_t key, Write&& write);

    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;
};

} // namespace platform
