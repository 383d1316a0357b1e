#pragma once

#include "core/threads/RankedMutex.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;
class SQLiteWrapper;

// One prepared statement; made by SQLiteWrapper::Prepare (or PrepareCached),
// finalized by SQLiteWrapper::Finalize or on destruction, under the
// connection's lock (so, like a query, it must not outlive the SQLiteWrapper
// object). A statement taken from the connection's cache goes back to it,
// reset, instead.
class SQLiteStatement {
public:
    explicit SQLiteStatement(sqlite3_stmt* handle) : m_handle(handle) {}
    ~SQLiteStatement();
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    sqlite3_stmt* Handle() const { return m_handle; }

private:
    friend class SQLiteWrapper;
    sqlite3_stmt* m_handle;
    // The connection that made it; for a cached statement also its place in
    // the cache and the cache's epoch that place belongs to.
    SQLiteWrapper* m_owner = nullptr;
    sqlite3_stmt** m_slot = nullptr;
    std::uint64_t m_epoch = 0;
};

// One SQLite connection with a nesting counter for transactions. Several
// threads reach the main connection, so the handle and the counter are
// guarded by the connection's own re-entrant lock; Lock() holds it across a
// sequence of calls that must not interleave with another thread's. The
// lock guards every call into SQLite on the connection and its statements
// too, so the connection is opened without SQLite's own per-call lock.
class SQLiteWrapper {
public:
    // Outcome of one step of a statement that returns rows.
    enum class StepResult { Row, Done, Failed };

    // How long a statement waits for another connection's lock on the file
    // before it fails with SQLITE_BUSY.
    static constexpr int kBusyTimeoutMs = 5000;

    SQLiteWrapper();
    ~SQLiteWrapper();
    SQLiteWrapper(const SQLiteWrapper&) = delete;
    SQLiteWrapper& operator=(const SQLiteWrapper&) = delete;

    std::unique_lock<RankedRecursiveMutex> Lock() const { return std::unique_lock(m_mutex); }

    // Opens the file (UTF-8 path), creating a missing one readable by its
    // owner only, sets the busy time-out and the connection's PRAGMAs; false
    // at the first failure, with the handle closed again.
    bool Open(const std::string& path);
    // Commits what is still open, then closes; the SQLite result code.
    int Close();
    bool IsOpen() const;
    // The raw connection, for tests and tracing: a thread that calls SQLite
    // on it while others may use the connection must hold Lock().
    sqlite3* Handle() const;

    bool DirectStatement(const std::string& sql);

    // Nested transactions: only the outermost level reaches the file.
    bool Begin();
    bool Commit();
    bool CommitAll();
    int GetDepth() const;
    // Rows inserted, changed or deleted on this connection since it opened:
    // whether a stretch of work wrote anything.
    std::int64_t TotalChanges() const;

    // The outcome of a prepare: the statement, or none with SQLite's result
    // code and error text.
    struct [[nodiscard]] PrepareResult {
        std::unique_ptr<SQLiteStatement> statement;
        int code = 0;
        std::string error;

        explicit operator bool() const { return statement != nullptr; }
    };

    // No statement when the text does not prepare (SQLite's code and text),
    // when the connection is closed (SQLITE_MISUSE, "database is not open")
    // or when the text holds no statement (SQLITE_MISUSE, "stmt_ is 0").
    // persistent: the statement is kept for many runs (SQLite then keeps it
    // out of its short-lived lookaside memory).
    [[nodiscard]] PrepareResult Prepare(const std::string& sql, bool persistent = false);
    // As Prepare, for texts that are run again and again with other bound
    // values: an idle statement of the same text is reused when the cache
    // holds one. Finalize (or destruction) resets it, clears its parameters
    // and returns it to the cache. SQLite prepares a statement anew by itself
    // when the schema has changed since.
    [[nodiscard]] PrepareResult PrepareCached(const std::string& sql);
    // The INSERT text kept for a table on this connection, so that a bulk
    // insert builds it once instead of for every row; empty until its caller
    // stores one. Only under Lock(), which guards the text too.
    std::string& TableInsertText(const std::string& table);

    // Parameter index is 0-based. The data is not copied: it must stay valid
    // until the statement has been stepped.
    bool BindBlob(SQLiteStatement& statement, int index, int length, const void* data);
    // The text up to its first zero byte, as an SQL text literal reads. Not
    // copied unless asked: it must then stay valid until the statement has
    // been stepped for the last time.
    bool BindText(SQLiteStatement& statement, int index, std::string_view text, bool copy);
    // A value of BindAll: an integer, or a text bound as BindText binds it.
    using BindValue = std::variant<int, std::string_view>;
    // Binds the values to the statement's parameters in order, taking the
    // lock once for the row; false at the first that does not bind.
    bool BindAll(SQLiteStatement& statement, std::span<const BindValue> values, bool copy);
    // For statements without rows: true when the statement ran to its end.
    bool Step(SQLiteStatement& statement);
    // For statements with rows: true when a row is there; false at the end
    // and on failure (StepRow tells the two apart).
    bool NextRow(SQLiteStatement& statement);
    StepResult StepRow(SQLiteStatement& statement);
    // One step, then rewinds the statement; true when the step gave a row.
    bool StepAndReset(SQLiteStatement& statement);

    int ColumnType(SQLiteStatement& statement, int column);
    int ColumnInt(SQLiteStatement& statement, int column);
    double ColumnDouble(SQLiteStatement& statement, int column);
    // An empty text for NULL.
    std::string ColumnText(SQLiteStatement& statement, int column);
    // The same without a copy: valid until the statement is stepped again,
    // reset or finalized.
    std::string_view ColumnTextView(SQLiteStatement& statement, int column);
    const void* ColumnBlob(SQLiteStatement& statement, int column);
    int ColumnBytes(SQLiteStatement& statement, int column);

    void Finalize(SQLiteStatement& statement);

private:
    friend class SQLiteStatement;

    // Runs "commit" with the mutex held. When it fails, rolls back what
    // SQLite still holds open and takes the depth from the connection's real
    // state.
    bool CommitOpenTransaction();
    int CloseHandle();
    // Takes back a cached statement: reset, parameters cleared, and kept
    // idle in its place unless that place was dropped meanwhile.
    void Recycle(SQLiteStatement& statement);
    // BindText with the lock held already.
    bool BindTextHeld(SQLiteStatement& statement, int index, std::string_view text, bool copy);

    struct StatementCache;

    mutable RankedRecursiveMutex m_mutex {LockRanks::kDbConnection};
    sqlite3* m_db = nullptr;
    int m_depth = 0;
    const std::unique_ptr<StatementCache> m_cache;
};
