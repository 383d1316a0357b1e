#include "database/sqlite/SQLiteWrapper.h"

#include "platform/AppFolders.h"
#include "platform/DebugSink.h"

#include <sqlite3.h>

#include <limits>
#include <unordered_map>

namespace {

// Prepared statements kept per connection. The texts the query builder
// makes are few (one per table, operation and key columns), so this is
// plenty and bounds the memory of texts made elsewhere.
constexpr std::size_t kCachedStatements = 128;

// A database file holds the user's contacts, messages and albums: only the
// owner may read it, whatever the umask. SQLite gives the journal, -wal and
// -shm files the mode of the database file, so setting it on the file covers
// them too. Paths that name no file of their own (":memory:", a temporary
// database, URIs) are skipped; a failure is left for sqlite3_open to report.
void MakeOwnerOnly(const std::string& path)
{
    if (path.empty() || path == ":memory:" || path.starts_with("file:"))
        return;
    std::error_code error;
    (void)platform::CreatePrivateFile(path, error);
}

} // namespace

// One place per text, holding its idle statement (null while the statement
// is taken out). Places are dropped only all at once, which moves the epoch
// on, so a statement taken out can find its place again without a lookup.
struct SQLiteWrapper::StatementCache {
    std::unordered_map<std::string, sqlite3_stmt*> places;
    std::uint64_t epoch = 0;
    // By table name; kept across Clear, as they are texts only.
    std::unordered_map<std::string, std::string> insertTexts;

    void Clear()
    {
        for (const auto& [text, handle] : places)
            sqlite3_finalize(handle);
        places.clear();
        ++epoch;
    }
};

SQLiteStatement::~SQLiteStatement()
{
    if (!m_handle)
        return;
    if (m_owner)
        m_owner->Finalize(*this);
    else
        sqlite3_finalize(m_handle);
}

SQLiteWrapper::SQLiteWrapper() : m_cache(std::make_unique<StatementCache>()) {}

SQLiteWrapper::~SQLiteWrapper()
{
    Close();
}

bool SQLiteWrapper::Open(const std::string& path)
{
    const std::lock_guard lock(m_mutex);
    if (m_db)
        Close();
    MakeOwnerOnly(path);
    // SQLite's own lock on every call is left out: m_mutex guards every call
    // on the connection and its statements already.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        // SQLite hands out a handle even when the open fails; it must be closed.
        CloseHandle();
        return false;
    }
    // Another process reading the file (a backup, the sqlite3 shell) holds
    // its lock only briefly: a write waits for it instead of failing busy.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    static const char* const pragmas[] = {
        "PRAGMA default_cache_size=10000",
        "PRAGMA synchronous=OFF",
        "PRAGMA count_changes=OFF",
        "PRAGMA temp_store=MEMORY",
    };
    for (const char* pragma : pragmas) {
        if (!DirectStatement(pragma)) {
            CloseHandle();
            return false;
        }
    }
    return true;
}

int SQLiteWrapper::Close()
{
    const std::lock_guard lock(m_mutex);
    if (!m_db)
        return SQLITE_OK;
    // Closing would silently roll back an open transaction: write it first.
    if (m_depth > 0 || !sqlite3_get_autocommit(m_db))
        CommitAll();
    return CloseHandle();
}

int SQLiteWrapper::CloseHandle()
{
    // Statements still taken out are finalized when they come back.
    m_cache->Clear();
    // close_v2 defers the release while a query object still holds a
    // statement, instead of failing and leaking the connection.
    const int rc = m_db ? sqlite3_close_v2(m_db) : SQLITE_OK;
    m_db = nullptr;
    m_depth = 0;
    return rc;
}

bool SQLiteWrapper::IsOpen() const
{
    const std::lock_guard lock(m_mutex);
    return m_db != nullptr;
}

sqlite3* SQLiteWrapper::Handle() const
{
    const std::lock_guard lock(m_mutex);
    return m_db;
}

bool SQLiteWrapper::DirectStatement(const std::string& sql)
{
    const std::lock_guard lock(m_mutex);
    char* error = nullptr;
    const int rc = m_db ? sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) : SQLITE_MISUSE;
    sqlite3_free(error);
    if (rc == SQLITE_OK)
        return true;
    platform::OutputDebugString("SQLiteWrapper::DirectStatement " + sql + " FAILED" + "\n");
    return false;
}

bool SQLiteWrapper::Begin()
{
    const std::lock_guard lock(m_mutex);
    if (m_depth > 0) {
        ++m_depth;
        return true;
    }
    // The level counts even when "begin" fails, so that the caller's
    // matching Commit stays paired.
    const bool ok = DirectStatement("begin");
    m_depth = 1;
    return ok;
}

bool SQLiteWrapper::Commit()
{
    const std::lock_guard lock(m_mutex);
    if (m_depth > 1) {
        --m_depth;
        return true;
    }
    if (m_depth <= 0) {
        m_depth = 0;
        return true;
    }
    return CommitOpenTransaction();
}

bool SQLiteWrapper::CommitAll()
{
    const std::lock_guard lock(m_mutex);
    if (m_depth <= 0 && (!m_db || sqlite3_get_autocommit(m_db))) {
        m_depth = 0;
        return true;
    }
    return CommitOpenTransaction();
}

bool SQLiteWrapper::CommitOpenTransaction()
{
    if (DirectStatement("commit")) {
        m_depth = 0;
        return true;
    }
    // A failed COMMIT (busy, disk full) can leave the transaction open in
    // SQLite. Counting it as closed would let later writes pile into a
    // transaction nobody commits, so it is rolled back, and the depth follows
    // what the connection really holds.
    if (m_db && !sqlite3_get_autocommit(m_db))
        DirectStatement("rollback");
    m_depth = (m_db && !sqlite3_get_autocommit(m_db)) ? 1 : 0;
    return false;
}

int SQLiteWrapper::GetDepth() const
{
    const std::lock_guard lock(m_mutex);
    return m_depth;
}

std::int64_t SQLiteWrapper::TotalChanges() const
{
    const std::lock_guard lock(m_mutex);
    return m_db ? sqlite3_total_changes64(m_db) : 0;
}

SQLiteWrapper::PrepareResult SQLiteWrapper::Prepare(const std::string& sql, bool persistent)
{
    const std::lock_guard lock(m_mutex);
    PrepareResult result;
    if (!m_db) {
        result.code = SQLITE_MISUSE;
        result.error = "database is not open";
        return result;
    }
    sqlite3_stmt* handle = nullptr;
    result.code = sqlite3_prepare_v3(m_db, sql.c_str(), -1, persistent ? SQLITE_PREPARE_PERSISTENT : 0, &handle,
                                     nullptr);
    if (result.code != SQLITE_OK) {
        sqlite3_finalize(handle);
        result.error = sqlite3_errmsg(m_db);
        return result;
    }
    if (!handle) {
        // A text of blanks or comments only: nothing to run.
        result.code = SQLITE_MISUSE;
        result.error = "stmt_ is 0";
        return result;
    }
    result.statement = std::make_unique<SQLiteStatement>(handle);
    result.statement->m_owner = this;
    return result;
}

SQLiteWrapper::PrepareResult SQLiteWrapper::PrepareCached(const std::string& sql)
{
    const std::lock_guard lock(m_mutex);
    if (!m_db)
        return Prepare(sql);
    auto place = m_cache->places.find(sql);
    if (place == m_cache->places.end()) {
        if (m_cache->places.size() >= kCachedStatements)
            m_cache->Clear();
        place = m_cache->places.emplace(sql, nullptr).first;
    }
    PrepareResult result;
    if (place->second) {
        result.statement = std::make_unique<SQLiteStatement>(place->second);
        result.statement->m_owner = this;
        place->second = nullptr;
    } else {
        // Also when the text's statement is taken out (a cursor still open
        // on it): each user has a statement of its own, and the first to
        // come back fills the place.
        result = Prepare(sql, true);
        if (!result.statement)
            return result;
    }
    result.statement->m_slot = &place->second;
    result.statement->m_epoch = m_cache->epoch;
    return result;
}

std::string& SQLiteWrapper::TableInsertText(const std::string& table)
{
    const std::lock_guard lock(m_mutex);
    return m_cache->insertTexts[table];
}

void SQLiteWrapper::Recycle(SQLiteStatement& statement)
{
    const std::lock_guard lock(m_mutex);
    sqlite3_stmt* const handle = statement.m_handle;
    statement.m_handle = nullptr;
    // A failed step leaves its error code to reset; the statement itself can
    // run again.
    sqlite3_reset(handle);
    sqlite3_clear_bindings(handle);
    if (statement.m_epoch == m_cache->epoch && !*statement.m_slot)
        *statement.m_slot = handle;
    else
        sqlite3_finalize(handle);
}

bool SQLiteWrapper::BindBlob(SQLiteStatement& statement, int index, int length, const void* data)
{
    const std::lock_guard lock(m_mutex);
    if (!statement.m_handle || length < 0)
        return false;
    return sqlite3_bind_blob(statement.m_handle, index + 1, data, length, SQLITE_STATIC) == SQLITE_OK;
}

bool SQLiteWrapper::BindText(SQLiteStatement& statement, int index, std::string_view text, bool copy)
{
    const std::lock_guard lock(m_mutex);
    return BindTextHeld(statement, index, text, copy);
}

bool SQLiteWrapper::BindAll(SQLiteStatement& statement, std::span<const BindValue> values, bool copy)
{
    const std::lock_guard lock(m_mutex);
    if (!statement.m_handle)
        return false;
    int index = 0;
    for (const BindValue& value : values) {
        const bool bound = std::holds_alternative<int>(value)
                               ? sqlite3_bind_int(statement.m_handle, index + 1, std::get<int>(value)) == SQLITE_OK
                               : BindTextHeld(statement, index, std::get<std::string_view>(value), copy);
        if (!bound)
            return false;
        ++index;
    }
    return true;
}

bool SQLiteWrapper::BindTextHeld(SQLiteStatement& statement, int index, std::string_view text, bool copy)
{
    if (!statement.m_handle)
        return false;
    const size_t end = text.find('\0');
    if (end != std::string_view::npos)
        text = text.substr(0, end);
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;
    // A non-null pointer for the empty text: null would bind NULL.
    return sqlite3_bind_text(statement.m_handle, index + 1, text.empty() ? "" : text.data(),
                             static_cast<int>(text.size()), copy ? SQLITE_TRANSIENT : SQLITE_STATIC) ==
           SQLITE_OK;
}

bool SQLiteWrapper::Step(SQLiteStatement& statement)
{
    const std::lock_guard lock(m_mutex);
    if (!statement.m_handle)
        return false;
    const int rc = sqlite3_step(statement.m_handle);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(statement.m_handle);
        return true;
    }
    if (rc != SQLITE_ROW)
        sqlite3_reset(statement.m_handle);
    return false;
}

SQLiteWrapper::StepResult SQLiteWrapper::StepRow(SQLiteStatement& statement)
{
    const std::lock_guard lock(m_mutex);
    const int rc = statement.m_handle ? sqlite3_step(statement.m_handle) : SQLITE_MISUSE;
    if (rc == SQLITE_ROW)
        return StepResult::Row;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(statement.m_handle);
        return StepResult::Done;
    }
    platform::OutputDebugString(std::string("SQLiteWrapper::NextRow") +
                                " FAILED - SQLITE_MISUSE/SQLITE_BUSY/SQLITE_ERROR" + "\n");
    if (statement.m_handle)
        sqlite3_reset(statement.m_handle);
    return StepResult::Failed;
}

bool SQLiteWrapper::NextRow(SQLiteStatement& statement)
{
    return StepRow(statement) == StepResult::Row;
}

bool SQLiteWrapper::StepAndReset(SQLiteStatement& statement)
{
    const std::lock_guard lock(m_mutex);
    if (!statement.m_handle)
        return false;
    const int rc = sqlite3_step(statement.m_handle);
    sqlite3_reset(statement.m_handle);
    return rc == SQLITE_ROW;
}

int SQLiteWrapper::ColumnType(SQLiteStatement& statement, int column)
{
    const std::lock_guard lock(m_mutex);
    return sqlite3_column_type(statement.m_handle, column);
}

int SQLiteWrapper::ColumnInt(SQLiteStatement& statement, int column)
{
    const std::lock_guard lock(m_mutex);
    return sqlite3_column_int(statement.m_handle, column);
}

double SQLiteWrapper::ColumnDouble(SQLiteStatement& statement, int column)
{
    const std::lock_guard lock(m_mutex);
    return sqlite3_column_double(statement.m_handle, column);
}

std::string SQLiteWrapper::ColumnText(SQLiteStatement& statement, int column)
{
    return std::string(ColumnTextView(statement, column));
}

std::string_view SQLiteWrapper::ColumnTextView(SQLiteStatement& statement, int column)
{
    const std::lock_guard lock(m_mutex);
    const auto* text = sqlite3_column_text(statement.m_handle, column);
    if (!text)
        return {};
    return std::string_view(reinterpret_cast<const char*>(text),
                            static_cast<size_t>(sqlite3_column_bytes(statement.m_handle, column)));
}

const void* SQLiteWrapper::ColumnBlob(SQLiteStatement& statement, int column)
{
    const std::lock_guard lock(m_mutex);
    return sqlite3_column_blob(statement.m_handle, column);
}

int SQLiteWrapper::ColumnBytes(SQLiteStatement& statement, int column)
{
    const std::lock_guard lock(m_mutex);
    return sqlite3_column_bytes(statement.m_handle, column);
}

void SQLiteWrapper::Finalize(SQLiteStatement& statement)
{
    const std::lock_guard lock(m_mutex);
    if (!statement.m_handle)
        return;
    if (statement.m_slot) {
        Recycle(statement);
        return;
    }
    sqlite3_finalize(statement.m_handle);
    statement.m_handle = nullptr;
}
