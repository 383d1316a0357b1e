/*
 * Keeps a tree of registry keys and their typed values in two SQLite tables. Open has to succeed
 * first, since the other operations run on the connection it sets up. Each public operation takes
 * m_mutex, some of them inside ReadRow or WriteKey, and the private helpers below those expect it
 * to be held already. A change to keys or values runs in a Transaction that checks the key, writes
 * and then commits; a read goes without one. Prepared statements stay in m_statements until the
 * destructor and are borrowed through Statement.
 */
#include "platform/RegistryFile.h"

#include "platform/AppFolders.h"
#include "platform/DebugSink.h"
#include "platform/NameFold.h"

#include <sqlite3.h>

#include <chrono>
#include <system_error>
#include <thread>

namespace platform {
namespace {

constexpr int kBusyTimeoutMs = 10000;


// AUTOINCREMENT keeps a deleted id from coming back: a plain INTEGER PRIMARY KEY may hand out the
// highest id again once its row is gone. The UNIQUE pairs allow one row per folded name under a
// key and also serve as the index for look-ups. No foreign key ties values to keys, so deleting a
// key has to delete its values explicitly.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS RegKeys("
    " Id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " Parent INTEGER NOT NULL,"
    " Name TEXT NOT NULL,"
    " Fold TEXT NOT NULL,"
    " UNIQUE(Parent, Fold));"
    "CREATE TABLE IF NOT EXISTS RegValues("
    " KeyId INTEGER NOT NULL,"
    " Name TEXT NOT NULL,"
    " Fold TEXT NOT NULL,"
    " Type INTEGER NOT NULL,"
    " Data BLOB NOT NULL,"
    " UNIQUE(KeyId, Fold));";

constexpr const char* kFindChild = "SELECT Id FROM RegKeys WHERE Parent = ?1 AND Fold = ?2";
constexpr const char* kKeyExists = "SELECT 1 FROM RegKeys WHERE Id = ?1";
constexpr const char* kInsertKey = "INSERT INTO RegKeys(Parent, Name, Fold) VALUES(?1, ?2, ?3)";
constexpr const char* kQueryValue = "SELECT Type, Data FROM RegValues WHERE KeyId = ?1 AND Fold = ?2";
// The existing row keeps the case of the name it was first written with.
constexpr const char* kSetValue =
    "INSERT INTO RegValues(KeyId, Name, Fold, Type, Data) VALUES(?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT(KeyId, Fold) DO UPDATE SET Type = excluded.Type, Data = excluded.Data";
constexpr const char* kEnumKey =
    "SELECT Name FROM RegKeys WHERE Parent = ?1 ORDER BY Fold LIMIT 1 OFFSET ?2";
// Rowid order is the order of first writing. An overwrite goes through the upsert, which keeps the
// row, so the value keeps its position.
constexpr const char* kEnumValue =
    "SELECT Name, Type, Data FROM RegValues WHERE KeyId = ?1 ORDER BY rowid LIMIT 1 OFFSET ?2";
constexpr const char* kDeleteValue = "DELETE FROM RegValues WHERE KeyId = ?1 AND Fold = ?2";
constexpr const char* kHasChildren = "SELECT 1 FROM RegKeys WHERE Parent = ?1 LIMIT 1";
constexpr const char* kDeleteValuesOf = "DELETE FROM RegValues WHERE KeyId = ?1";
constexpr const char* kDeleteKey = "DELETE FROM RegKeys WHERE Id = ?1";
// Sub starts with the children of ?1 and adds their children in turn, leaving ?1 itself out. With
// key 2 under 1 and key 3 under 2, ?1 = 1 gives 2 and 3.
constexpr const char* kDeleteSubtreeValues =
    "WITH RECURSIVE Sub(Id) AS (SELECT Id FROM RegKeys WHERE Parent = ?1"
    " UNION ALL SELECT RegKeys.Id FROM RegKeys JOIN Sub ON RegKeys.Parent = Sub.Id)"
    " DELETE FROM RegValues WHERE KeyId IN Sub";
constexpr const char* kDeleteSubtreeKeys =
    "WITH RECURSIVE Sub(Id) AS (SELECT Id FROM RegKeys WHERE Parent = ?1"
    " UNION ALL SELECT RegKeys.Id FROM RegKeys JOIN Sub ON RegKeys.Parent = Sub.Id)"
    " DELETE FROM RegKeys WHERE Id IN Sub";

LONG ResultOf(int rc)
{
    return rc == SQLITE_NOMEM || rc == SQLITE_TOOBIG ? ERROR_NOT_ENOUGH_MEMORY
                                                      : ERROR_REGISTRY_IO_FAILED;
}

} // namespace

// A cached statement in use: bound on the way in, reset on the way out.
class RegistryFile::Statement {
public:
    // Holds null when the file is not open or the SQL fails to prepare, so callers test Ok()
    // before they bind. Two live Statements for the same SQL would share one sqlite3_stmt.
    Statement(RegistryFile& file, const char* sql) : m_stmt(file.Prepare(sql)) {}
    ~Statement()
    {
        // Resetting ends the read a SELECT still holds open and lets the cached statement be bound
        // again; clearing frees the copies SQLITE_TRANSIENT made.
        if (m_stmt) {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return m_stmt != nullptr; }
    sqlite3_stmt* Get() const { return m_stmt; }

    void Bind(int index, std::int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as FoldName(name) may die
    // right after the call.
    void Bind(int index, std::string_view text)
    {
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void BindBlob(int index, const BYTE* data, std::size_t size)
    {
        if (size == 0)
            sqlite3_bind_zeroblob(m_stmt, index, 0); // a null pointer would bind NULL
        else
            sqlite3_bind_blob64(m_stmt, index, data, size, SQLITE_TRANSIENT);
    }

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return sqlite3_step(m_stmt); }

    std::int64_t Int(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::string Text(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
                    : std::string();
    }
    std::vector<BYTE> Blob(int column) const
    {
        const auto* data = static_cast<const BYTE*>(sqlite3_column_blob(m_stmt, column));
        const int size = sqlite3_column_bytes(m_stmt, column);
        return data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
    }

private:
    sqlite3_stmt* m_stmt;
};

// A write transaction, taken at once so that two writers never deadlock on
// an upgrade; rolled back unless committed.
class RegistryFile::Transaction {
public:
    explicit Transaction(RegistryFile& file) : m_file(file), m_result(file.Exec("BEGIN IMMEDIATE")) {}
    ~Transaction()
    {
        if (m_result == ERROR_SUCCESS && !m_done)
            sqlite3_exec(m_file.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    LONG Begun() const { return m_result; }
    // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail, hence
    // the ROLLBACK here. Exec has read the error by then, so the rollback cannot overwrite it.
    LONG Commit()
    {
        m_done = true;
        const LONG result = m_file.Exec("COMMIT");
        if (result != ERROR_SUCCESS)
            sqlite3_exec(m_file.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return result;
    }

private:
    RegistryFile& m_file;
    LONG m_result;
    bool m_done = false;
};

RegistryFile::~RegistryFile()
{
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    for (auto& [sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
    if (m_db)
        sqlite3_close(m_db);
}

LONG RegistryFile::Open(const std::filesystem::path& file)
{
    const std::lock_guard lock(m_mutex);
    if (m_db)
        return ERROR_SUCCESS;
    std::error_code error;
    if (!CreatePrivateFolder(file.parent_path(), error)) {
        OutputDebugString("Registry: cannot create " + file.parent_path().string() + ": " +
                          error.message() + "\n");
        return ERROR_REGISTRY_IO_FAILED;
    }
    // SQLite gives the -wal and -shm files the mode of the hive, so they
    // follow it.
    if (!CreatePrivateFile(file, error)) {
        OutputDebugString("Registry: cannot create " + file.string() + ": " + error.message() + "\n");
        return ERROR_REGISTRY_IO_FAILED;
    }
    // NOMUTEX leaves out SQLite's own lock on the connection; m_mutex does that job for the
    // operations here.
    const int rc = sqlite3_open_v2(file.c_str(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that has to be closed; Fail reads the
        // message from it first.
        const LONG result = Fail("open");
        sqlite3_close(m_db);
        m_db = nullptr;
        return result;
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(m_db, 1);
    // WAL lets readers in other processes go on while one writes; FULL makes
    // every commit durable before the call that made it returns.
    LONG result = EnterWal();
    if (result == ERROR_SUCCESS)
        result = Exec("PRAGMA synchronous=FULL");
    if (result == ERROR_SUCCESS) {
        // The transaction must end inside this block: its rollback needs m_db, which is closed and
        // cleared below on failure.
        Transaction transaction(*this);
        result = transaction.Begun();
        if (result == ERROR_SUCCESS)
            result = Exec(kSchema);
        if (result == ERROR_SUCCESS)
            result = transaction.Commit();
    }
    if (result != ERROR_SUCCESS) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    return result;
}

// Switching a new file to WAL needs it to itself for a moment, and SQLite
// answers "busy" for that without waiting; so wait here, within the busy
// time-out, while another process does the same.
LONG RegistryFile::EnterWal()
{
    constexpr auto kPause = std::chrono::milliseconds(5);
    // `waited` adds up the pauses, not the time spent in SQLite. At 5 ms each, the loop sleeps at
    // most 2000 times and then makes one last attempt.
    for (int waited = 0;; waited += static_cast<int>(kPause.count())) {
        const int rc = sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return ERROR_SUCCESS;
        // The low byte is the primary code: SQLITE_BUSY_RECOVERY is 261 = 256 + 5, and 261 & 0xFF
        // gives 5, SQLITE_BUSY. Any other error ends the loop at once.
        if ((rc & 0xFF) != SQLITE_BUSY || waited >= kBusyTimeoutMs)
            return Fail("PRAGMA journal_mode=WAL");
        std::this_thread::sleep_for(kPause);
    }
}

// m_statements is keyed by the pointer, not by the text, so `sql` has to be a lasting constant
// like those above. A buffer reused for other SQL would find the wrong statement.
sqlite3_stmt* RegistryFile::Prepare(const char* sql)
{
    if (!m_db)
        return nullptr;
    if (const auto found = m_statements.find(sql); found != m_statements.end())
        return found->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        (void)Fail("prepare"); // only logs: callers answer ERROR_REGISTRY_IO_FAILED for no statement
        return nullptr;
    }
    m_statements.emplace(sql, stmt);
    return stmt;
}

// Reads the connection's last error, so it has to run before another SQLite call on m_db replaces
// it.
LONG RegistryFile::Fail(const char* what)
{
    const int rc = m_db ? sqlite3_errcode(m_db) : SQLITE_CANTOPEN;
    OutputDebugString(std::string("Registry: ") + what + " failed: " +
                      (m_db ? sqlite3_errmsg(m_db) : "no database") + "\n");
    return ResultOf(rc);
}

LONG RegistryFile::Exec(const char* sql)
{
    if (!m_db)
        return ERROR_REGISTRY_IO_FAILED;
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? ERROR_SUCCESS
                                                                            : Fail(sql);
}

LONG RegistryFile::HasRow(const char* sql, std::int64_t id, bool& found)
{
    Statement query(*this, sql);
    if (!query.Ok())
        return ERROR_REGISTRY_IO_FAILED;
    query.Bind(1, id);
    const int rc = query.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return Fail("key look-up");
    found = rc == SQLITE_ROW;
    return ERROR_SUCCESS;
}

LONG RegistryFile::CheckKey(std::int64_t id)
{
    // The root has no row, so a look-up would report it as deleted.
    if (id == kRootId)
        return ERROR_SUCCESS;
    bool exists = false;
    const LONG result = HasRow(kKeyExists, id, exists);
    if (result != ERROR_SUCCESS)
        return result;
    return exists ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// UNIQUE(Parent, Fold) allows at most one match, so one step is enough. Without a match `id` keeps
// its value, and CreateKey relies on that to insert under the same parent.
LONG RegistryFile::FindChild(std::int64_t parent, const std::string& name, std::int64_t& id)
{
    Statement query(*this, kFindChild);
    if (!query.Ok())
        return ERROR_REGISTRY_IO_FAILED;
    query.Bind(1, parent);
    query.Bind(2, FoldName(name));
    const int rc = query.Step();
    if (rc == SQLITE_DONE)
        return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW)
        return Fail("key look-up");
    id = query.Int(0);
    return ERROR_SUCCESS;
}

// An empty path gives `parent` itself. A failure part-way leaves `id` at the last key reached, so
// it counts only on ERROR_SUCCESS.
LONG RegistryFile::Walk(std::int64_t parent, const std::vector<std::string>& path, std::int64_t& id)
{
    if (const LONG result = CheckKey(parent); result != ERROR_SUCCESS)
        return result;
    id = parent;
    for (const std::string& name : path) {
        if (const LONG result = FindChild(id, name, id); result != ERROR_SUCCESS)
            return result;
    }
    return ERROR_SUCCESS;
}

// Opens the keys that exist and inserts the missing ones, in one transaction so that a failure
// leaves no half-made path. Say A exists as id 4 and the path is A, B: A sets id to 4, then B is
// not found and is inserted with Parent 4. A new key has no children, so once one part is created
// the later ones are too.
LONG RegistryFile::CreateKey(std::int64_t parent, const std::vector<std::string>& path,
                             std::int64_t& id, bool& created)
{
    // Declared before the transaction, so a rollback in its destructor still runs under the lock.
    const std::lock_guard lock(m_mutex);
    created = false;
    Transaction transaction(*this);
    if (transaction.Begun() != ERROR_SUCCESS)
        return transaction.Begun();
    if (const LONG result = CheckKey(parent); result != ERROR_SUCCESS)
        return result;
    id = parent;
    for (const std::string& name : path) {
        LONG result = FindChild(id, name, id);
        if (result == ERROR_FILE_NOT_FOUND) {
            Statement insert(*this, kInsertKey);
            if (!insert.Ok())
                return ERROR_REGISTRY_IO_FAILED;
            insert.Bind(1, id);
            insert.Bind(2, name);
            insert.Bind(3, FoldName(name));
            if (insert.Step() != SQLITE_DONE)
                return Fail("key insert");
            id = sqlite3_last_insert_rowid(m_db);
            created = true;
            result = ERROR_SUCCESS;
        }
        if (result != ERROR_SUCCESS)
            return result;
    }
    if (!created)
        return ERROR_SUCCESS; // nothing written; the rollback is harmless
    const LONG result = transaction.Commit();
    if (result != ERROR_SUCCESS)
        created = false;
    return result;
}

LONG RegistryFile::OpenKey(std::int64_t parent, const std::vector<std::string>& path, std::int64_t& id)
{
    const std::lock_guard lock(m_mutex);
    return Walk(parent, path, id);
}

// Checks the key only when no row is found, so a hit costs one query. A miss is ambiguous, because
// DeleteKey removes a key's values with it; CheckKey then decides between `missing` and
// ERROR_KEY_DELETED.
template <typename Arg, typename Read>
LONG RegistryFile::ReadRow(const char* sql, std::int64_t key, const Arg& arg, const char* what,
                           LONG missing, Read&& read)
{
    const std::lock_guard lock(m_mutex);
    {
        Statement query(*this, sql);
        if (!query.Ok())
            return ERROR_REGISTRY_IO_FAILED;
        query.Bind(1, key);
        query.Bind(2, arg);
        const int rc = query.Step();
        if (rc == SQLITE_ROW) {
            // The columns are valid only until the statement is reset, so `read` has to copy what
            // it wants before this block ends.
            read(query);
            return ERROR_SUCCESS;
        }
        if (rc != SQLITE_DONE)
            return Fail(what);
    }
    const LONG result = CheckKey(key);
    return result == ERROR_SUCCESS ? missing : result;
}

// The key check and the write share one BEGIN IMMEDIATE transaction, so no other process can
// delete the key between them. `write` has to end its Statements before it returns, ahead of the
// COMMIT.
template <typename Write>
LONG RegistryFile::WriteKey(std::int64_t key, Write&& write)
{
    const std::lock_guard lock(m_mutex);
    Transaction transaction(*this);
    if (transaction.Begun() != ERROR_SUCCESS)
        return transaction.Begun();
    if (const LONG result = CheckKey(key); result != ERROR_SUCCESS)
        return result;
    if (const LONG result = write(); result != ERROR_SUCCESS)
        return result;
    return transaction.Commit();
}

LONG RegistryFile::QueryValue(std::int64_t key, std::string_view name, DWORD& type,
                              std::vector<BYTE>& data)
{
    return ReadRow(kQueryValue, key, FoldName(name), "value read", ERROR_FILE_NOT_FOUND,
                   [&](const Statement& row) {
                       type = static_cast<DWORD>(row.Int(0));
                       data = row.Blob(1);
                   });
}

LONG RegistryFile::SetValue(std::int64_t key, std::string_view name, DWORD type, const BYTE* data,
                            std::size_t size)
{
    return WriteKey(key, [&] {
        Statement set(*this, kSetValue);
        if (!set.Ok())
            return ERROR_REGISTRY_IO_FAILED;
        set.Bind(1, key);
        set.Bind(2, name);
        set.Bind(3, FoldName(name));
        set.Bind(4, static_cast<std::int64_t>(type));
        set.BindBlob(5, data, size);
        return set.Step() == SQLITE_DONE ? ERROR_SUCCESS : Fail("value write");
    });
}

LONG RegistryFile::EnumKey(std::int64_t key, DWORD index, std::string& name)
{
    // The cast selects the integer Bind, as ?2 is an offset here. With two subkeys, indexes 0 and
    // 1 give names and 2 gives ERROR_NO_MORE_ITEMS.
    return ReadRow(kEnumKey, key, static_cast<std::int64_t>(index), "key enumeration",
                   ERROR_NO_MORE_ITEMS, [&](const Statement& row) { name = row.Text(0); });
}

LONG RegistryFile::EnumValue(std::int64_t key, DWORD index, std::string& name, DWORD& type,
                             std::vector<BYTE>& data)
{
    return ReadRow(kEnumValue, key, static_cast<std::int64_t>(index), "value enumeration",
                   ERROR_NO_MORE_ITEMS, [&](const Statement& row) {
                       name = row.Text(0);
                       type = static_cast<DWORD>(row.Int(1));
                       data = row.Blob(2);
                   });
}

LONG RegistryFile::DeleteValue(std::int64_t key, std::string_view name)
{
    return WriteKey(key, [&] {
        Statement remove(*this, kDeleteValue);
        if (!remove.Ok())
            return ERROR_REGISTRY_IO_FAILED;
        remove.Bind(1, key);
        remove.Bind(2, FoldName(name));
        if (remove.Step() != SQLITE_DONE)
            return Fail("value delete");
        // A DELETE that matches nothing still ends in SQLITE_DONE, so the row count tells whether
        // the value was there.
        return sqlite3_changes(m_db) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
    });
}

LONG RegistryFile::DeleteKey(std::int64_t parent, const std::vector<std::string>& path, bool tree)
{
    const std::lock_guard lock(m_mutex);
    Transaction transaction(*this);
    if (transaction.Begun() != ERROR_SUCCESS)
        return transaction.Begun();
    std::int64_t id = 0;
    if (const LONG result = Walk(parent, path, id); result != ERROR_SUCCESS)
        return result;
    const auto run = [&](const char* sql, const char* what) {
        Statement statement(*this, sql);
        if (!statement.Ok())
            return ERROR_REGISTRY_IO_FAILED;
        statement.Bind(1, id);
        return statement.Step() == SQLITE_DONE ? ERROR_SUCCESS : Fail(what);
    };
    if (tree) {
        // Everything below the key and its values; the key itself too unless
        // it is the handle's own key (an empty path), which is only emptied.
        LONG result = run(kDeleteSubtreeValues, "subtree delete");
        // Keys go after values: the recursive query finds the subtree through RegKeys, and with
        // those rows gone the values below could no longer be found.
        if (result == ERROR_SUCCESS)
            result = run(kDeleteSubtreeKeys, "subtree delete");
        if (result == ERROR_SUCCESS)
            result = run(kDeleteValuesOf, "value delete");
        if (result == ERROR_SUCCESS && !path.empty())
            result = run(kDeleteKey, "key delete");
        if (result != ERROR_SUCCESS)
            return result;
    } else {
        // The root has no row that could be deleted; only `tree` may empty it.
        if (id == kRootId)
            return ERROR_ACCESS_DENIED;
        bool children = false;
        LONG result = HasRow(kHasChildren, id, children);
        if (result != ERROR_SUCCESS)
            return result;
        // Deleting a key with children would leave rows whose Parent no longer exists.
        if (children)
            return ERROR_ACCESS_DENIED;
        result = run(kDeleteValuesOf, "value delete");
        if (result == ERROR_SUCCESS)
            result = run(kDeleteKey, "key delete");
        if (result != ERROR_SUCCESS)
            return result;
    }
    return transaction.Commit();
}

} // namespace platform
