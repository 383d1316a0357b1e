/*
 * Manages one database file through the connection m_db and leaves the file name, tables, indexes
 * and open and close hooks to the subclass. Reset collects the tables, SetFolder fixes the path,
 * CreateSchema completes the file and closes it, and OpenForUse opens it for work. The folder and
 * the open flag are guarded by the connection's own lock, which must be re-entrant because methods
 * holding it call others that take it. Row operations pass straight to a temporary CDBQuery on the
 * same connection.
 */
#include "database/tables/LiveDB_Base.h"

#include "database/sqlite/DBQuery.h"
#include "database/tables/DBTable.h"

// Appends a forward slash unless one is there: "/a" becomes "/a/" and "/a/" stays. An empty path
// becomes "/", so without SetFolder the file path points at the root directory.
std::string AppendBackslash(const std::string& path)
{
    if (!path.empty() && path.back() == '/')
        return path;
    return path + '/';
}

CLiveDB_Base::CLiveDB_Base() = default;

CLiveDB_Base::~CLiveDB_Base() = default;

bool CLiveDB_Base::BeginTransaction()
{
    return m_db.Begin();
}

bool CLiveDB_Base::CommitTransaction()
{
    return m_db.Commit();
}

bool CLiveDB_Base::CommitAll()
{
    return m_db.CommitAll();
}

void CLiveDB_Base::SetFolder(const std::string& folder)
{
    const auto lock = m_db.Lock();
    m_folder = folder;
}

std::string CLiveDB_Base::GetFolder() const
{
    const auto lock = m_db.Lock();
    return m_folder;
}

std::string CLiveDB_Base::GetFilePath() const
{
    return AppendBackslash(GetFolder()) + GetFileName();
}

bool CLiveDB_Base::IsOpen() const
{
    const auto lock = m_db.Lock();
    return m_open;
}

bool CLiveDB_Base::Open()
{
    return OpenFile(GetFilePath());
}

bool CLiveDB_Base::OpenFile(const std::string& path)
{
    const auto lock = m_db.Lock();
    // An open file is closed first, so opening twice switches files. BeforeClose is not called on
    // this path.
    if (m_open) {
        m_db.Close();
        m_open = false;
    }
    m_open = m_db.Open(path);
    return m_open;
}

// The one place that runs AfterOpen. If that hook fails the result is false but the file stays
// open, so Close is still needed.
bool CLiveDB_Base::OpenForUse()
{
    if (!Open())
        return false;
    return AfterOpen();
}

void CLiveDB_Base::Close()
{
    const auto lock = m_db.Lock();
    // Runs even when no file is open, for instance in a destructor after CloseDatabases, so an
    // override must cope with a closed connection. Its result does not stop the close.
    BeforeClose();
    if (m_open) {
        m_db.Close();
        m_open = false;
    }
}

bool CLiveDB_Base::CreateSchema()
{
    const auto lock = m_db.Lock();
    if (!Open())
        return false;
    // The result comes from CreateIndexes alone. On a complete file each CREATE TABLE is rejected
    // because the table exists, and that must not count as a failure.
    bool result = false;
    if (BeginTransaction()) {
        CreateAllTables();
        result = CreateIndexes();
        CommitTransaction();
    }
    // Closed directly, without BeforeClose, since plain Open never ran AfterOpen. The file is left
    // closed for OpenForUse to open.
    m_db.Close();
    m_open = false;
    return result;
}

bool CLiveDB_Base::CreateTable(const CDBTable& table)
{
    return ExecSQL(table.GetCreateTableSQL());
}

bool CLiveDB_Base::CreateAllTables()
{
    for (const CDBTable* table : m_tables)
        CreateTable(*table);
    return true;
}

bool CLiveDB_Base::RunStatements(const char* const* statements)
{
    auto query = NewQuery();
    if (!query)
        return false;
    // Stops at the nullptr that ends the list; a null list runs nothing. Single failures are
    // skipped, as expected for indexes that already exist.
    for (; statements && *statements; ++statements)
        query->Execute(*statements);
    return true;
}

bool CLiveDB_Base::AddTable(CDBTable* table)
{
    // A refusal ends RegisterTables early and makes Reset return false.
    if (!table || GetTableCount() >= MaxTables)
        return false;
    m_tables.push_back(table);
    return true;
}

bool CLiveDB_Base::Reset()
{
    const auto lock = m_db.Lock();
    if (m_open) {
        m_db.Close();
        m_open = false;
    }
    // Emptied before registering, or a second Reset would list each table twice. The folder goes
    // too, so SetFolder has to follow before the next open.
    m_tables.clear();
    m_folder.clear();
    return RegisterTables();
}

CDBTable* CLiveDB_Base::GetTable(int index) const
{
    if (index < 0 || index >= GetTableCount())
        return nullptr;
    return m_tables[static_cast<size_t>(index)];
}

std::unique_ptr<CDBQuery> CLiveDB_Base::NewQuery()
{
    return std::make_unique<CDBQuery>(m_db);
}

bool CLiveDB_Base::Insert(const CDBTable& record)
{
    return CDBQuery(m_db).Insert(record);
}

bool CLiveDB_Base::Update(const CDBTable& record, const CDBField* keyField, std::string_view keyValue)
{
    return CDBQuery(m_db).Update(record, keyField, keyValue);
}

bool CLiveDB_Base::SelectOne(CDBTable& record, const CDBField* keyField, std::string_view keyValue)
{
    return CDBQuery(m_db).SelectOne(record, keyField, keyValue);
}

// Here and in the variants below the key fields come first and then the values, in the same order.
// The compiler cannot catch two swapped values, as they share one type.
bool CLiveDB_Base::SelectOne2(CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                              std::string_view value1, std::string_view value2)
{
    return CDBQuery(m_db).SelectOne2(record, keyField1, keyField2, value1, value2);
}

bool CLiveDB_Base::SelectOne3(CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                              const CDBField* keyField3, std::string_view value1,
                              std::string_view value2, std::string_view value3)
{
    return CDBQuery(m_db).SelectOne3(record, keyField1, keyField2, keyField3, value1, value2, value3);
}

bool CLiveDB_Base::Delete(const CDBTable& record, const CDBField* keyField, std::string_view keyValue)
{
    return CDBQuery(m_db).Delete(record, keyField, keyValue);
}

bool CLiveDB_Base::Delete2(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                           std::string_view value1, std::string_view value2)
{
    return CDBQuery(m_db).Delete2(record, keyField1, keyField2, value1, value2);
}

bool CLiveDB_Base::DeleteAll(const CDBTable& record)
{
    return CDBQuery(m_db).DeleteAll(record);
}

int CLiveDB_Base::Count(const CDBTable& record, const CDBField* keyField, std::string_view keyValue)
{
    return CDBQuery(m_db).Count(record, keyField, keyValue);
}

int CLiveDB_Base::Count3(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                         const CDBField* keyField3, std::string_view value1, std::string_view value2,
                         std::string_view value3)
{
    return CDBQuery(m_db).Count3(record, keyField1, keyField2, keyField3, value1, value2, value3);
}

int CLiveDB_Base::Count4(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                         const CDBField* keyField3, const CDBField* keyField4, std::string_view value1,
                         std::string_view value2, std::string_view value3, std::string_view value4)
{
    return CDBQuery(m_db).Count4(record, keyField1, keyField2, keyField3, keyField4, value1, value2,
                              value3, value4);
}

int CLiveDB_Base::CountAll(const CDBTable& record)
{
    return CDBQuery(m_db).CountAll(record);
}

bool CLiveDB_Base::SetBlob(const void* data, int length, const CDBTable& record,
                           const CDBField* blobField, const CDBField* keyField, std::string_view keyValue)
{
    return CDBQuery(m_db).SetBlob(data, length, record, blobField, keyField, keyValue);
}

bool CLiveDB_Base::GetBlob(const CDBTable& record, const CDBField* blobField, const CDBField* keyField,
                           std::string_view keyValue, void** data, int* length)
{
    return CDBQuery(m_db).GetBlob(record, blobField, keyField, keyValue, data, length);
}

bool CLiveDB_Base::ExecSQL(const std::string& sql)
{
    return CDBQuery(m_db).Execute(sql);
}

bool CLiveDB_Base::Reindex()
{
    // Rebuilds the indexes that use SQLite's default BINARY collation, which covers the index
    // lists of the subclasses, as they name no other.
    return ExecSQL("REINDEX BINARY");
}

bool CLiveDB_Base::Vacuum()
{
    // SQLite refuses VACUUM inside a transaction, so one that is open, like the thumbnail
    // database's standing one, has to be committed first.
    return ExecSQL("VACUUM");
}
