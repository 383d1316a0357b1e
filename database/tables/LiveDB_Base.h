#pragma once

#include "database/sqlite/SQLiteWrapper.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDBField;
class CDBQuery;
class CDBTable;

// The folder with one path separator at its end ('/' on this platform; an
// empty folder becomes "/").
std::string AppendBackslash(const std::string& path);

// One database file: its connection, the table records that are its schema,
// and the record operations every command uses. Each record operation makes
// a fresh query on the connection (on the stack), runs it and drops it.
class CLiveDB_Base {
public:
    static constexpr int MaxTables = 100;

    CLiveDB_Base();
    virtual ~CLiveDB_Base();
    CLiveDB_Base(const CLiveDB_Base&) = delete;
    CLiveDB_Base& operator=(const CLiveDB_Base&) = delete;

    virtual bool RegisterTables() = 0;
    virtual std::string GetFileName() const = 0;
    virtual bool CreateIndexes() = 0;
    virtual bool BeforeClose() { return true; }
    virtual bool AfterOpen() { return true; }
    virtual bool BeginTransaction();
    virtual bool CommitTransaction();
    virtual bool CommitAll();

    void SetFolder(const std::string& folder);
    std::string GetFolder() const;
    std::string GetFilePath() const;
    bool IsOpen() const;

    bool Open();
    // Opens the file at the path; a connection that is open is committed and
    // closed first.
    bool OpenFile(const std::string& path);
    bool OpenForUse();
    // BeforeClose, then commits what is open and closes the connection.
    void Close();

    // Opens the file, lays down every table and index that is missing (the
    // statements for those that exist fail and are ignored) and closes it.
    bool CreateSchema();
    bool CreateTable(const CDBTable& table);
    bool CreateAllTables();
    // Runs each text of a null-terminated list, ignoring the results.
    bool RunStatements(const char* const* statements);
    bool AddTable(CDBTable* table);
    bool Reset();
    int GetTableCount() const { return static_cast<int>(m_tables.size()); }
    CDBTable* GetTable(int index) const;

    std::unique_ptr<CDBQuery> NewQuery();
    SQLiteWrapper& GetConnection() { return m_db; }
    const SQLiteWrapper& GetConnection() const { return m_db; }

    bool Insert(const CDBTable& record);
    bool Update(const CDBTable& record, const CDBField* keyField, std::string_view keyValue);
    bool SelectOne(CDBTable& record, const CDBField* keyField, std::string_view keyValue);
    bool SelectOne2(CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                    std::string_view value1, std::string_view value2);
    bool SelectOne3(CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                    const CDBField* keyField3, std::string_view value1, std::string_view value2,
                    std::string_view value3);
    // A null key field is refused; DeleteAll empties a table.
    bool Delete(const CDBTable& record, const CDBField* keyField, std::string_view keyValue);
    bool Delete2(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                 std::string_view value1, std::string_view value2);
    bool DeleteAll(const CDBTable& record);
    // -1 on failure or a null key field; CountAll counts every row.
    int Count(const CDBTable& record, const CDBField* keyField, std::string_view keyValue);
    int Count3(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
               const CDBField* keyField3, std::string_view value1, std::string_view value2,
               std::string_view value3);
    int Count4(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
               const CDBField* keyField3, const CDBField* keyField4, std::string_view value1,
               std::string_view value2, std::string_view value3, std::string_view value4);
    int CountAll(const CDBTable& record);
    bool SetBlob(const void* data, int length, const CDBTable& record, const CDBField* blobField,
                 const CDBField* keyField, std::string_view keyValue);
    bool GetBlob(const CDBTable& record, const CDBField* blobField, const CDBField* keyField,
                 std::string_view keyValue, void** data, int* length);
    bool ExecSQL(const std::string& sql);
    bool Reindex();
    bool Vacuum();

private:
    std::vector<CDBTable*> m_tables;
    std::string m_folder;
    bool m_open = false;
    SQLiteWrapper m_db;
};
