#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class XBaseCursor;
class XBaseTable;

// Our stand-in for the driver of the old product's database: the tables of
// one folder of xBase files, read only, through the few statements the
// conversion sends. It runs
//   USE <folder>
//   SELECT * FROM <table> [WHERE <column> = <value> [AND <column> = <value>]...]
//   SELECT <column> FROM <table> WHERE <column> = <value>
// (values: 'quoted text' with '' for a quote, or a whole number) and refuses
// every other statement. Table files are found by "<table>.dbf" ignoring
// case and read once; lookups keep an index of the column they search.
class XBaseConnection {
public:
    XBaseConnection();
    ~XBaseConnection();
    XBaseConnection(const XBaseConnection&) = delete;
    XBaseConnection& operator=(const XBaseConnection&) = delete;

    // A second file name (without ".dbf") under which a table may be kept.
    void AddTableAlias(std::string_view table, std::string_view fileStem);
    // USE selects the folder (no cursor); SELECT opens a cursor. False, with
    // the reason in error, for a statement of any other form, an unknown
    // table or column, or a table file that cannot be read.
    [[nodiscard]] bool Execute(std::string_view sql, std::unique_ptr<XBaseCursor>& cursor, std::string& error);

private:
    struct Condition {
        std::string column;
        std::string text;
        bool number = false;
    };

    bool Use(std::string_view folder, std::string& error);
    std::shared_ptr<const XBaseTable> OpenTable(const std::string& name, std::string& error);
    using RowList = std::shared_ptr<const std::vector<std::uint32_t>>;
    using ColumnIndex = std::unordered_map<std::string, std::vector<std::uint32_t>>;

    // The live rows matching every condition, in file order.
    bool FindRows(const std::string& tableName, const XBaseTable& table, const std::vector<Condition>& conditions,
                  RowList& rows, std::string& error);
    // The live rows holding each text value of the field, read once.
    std::shared_ptr<const ColumnIndex> Index(const std::string& tableName, const XBaseTable& table, int field);

    std::filesystem::path m_folder;
    bool m_hasFolder = false;
    // Keys are lower-case table names.
    std::map<std::string, std::vector<std::string>> m_aliases;
    std::map<std::string, std::shared_ptr<const XBaseTable>> m_tables;
    std::map<std::pair<std::string, int>, std::shared_ptr<const ColumnIndex>> m_indexes;
};
