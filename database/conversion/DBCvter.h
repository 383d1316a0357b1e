#pragma once

#include <string>

class CDBTable;
class CLiveDB;
class CLiveDB15;
class IConvertProgress;

// Copies the previous version's tables, one after the other, from the open
// old database into a main database (the caller brackets it in one
// transaction). Rows are read whole (no text or binary value is cut) and a
// read error fails the table and the conversion. A row the new table holds
// already (a unique key) is left out and counted; any other failed write
// fails the conversion.
class CDBCvter {
public:
    CDBCvter(CLiveDB15& source, CLiveDB& target);
    virtual ~CDBCvter() = default;
    CDBCvter(const CDBCvter&) = delete;
    CDBCvter& operator=(const CDBCvter&) = delete;

    // Every step in order, telling progress (may be null) each step's text
    // first; false at the first step that failed (later ones do not run).
    [[nodiscard]] bool Convert(IConvertProgress* progress);

    // One old table each; false when it could not be read or written.
    [[nodiscard]] bool ConvertAlbumInfo();
    [[nodiscard]] bool ConvertAlbumToFiles();
    [[nodiscard]] bool ConvertFileInfo();
    [[nodiscard]] bool ConvertLocalFiles();
    [[nodiscard]] bool ConvertContactBaseInfo();
    [[nodiscard]] bool ConvertBlockedContacts();
    [[nodiscard]] bool ConvertVuvuRarevSignatures();
    [[nodiscard]] bool ConvertDistributionGroupList();
    [[nodiscard]] bool ConvertGroupToContainedContacts();
    [[nodiscard]] bool ConvertIgnoredFolders();
    [[nodiscard]] bool ConvertLocalPaths();
    [[nodiscard]] bool ConvertWatchedFolders();
    [[nodiscard]] bool ConvertEmail();
    [[nodiscard]] bool ConvertMsg();
    [[nodiscard]] bool ConvertInviteBatch();
    [[nodiscard]] bool ConvertInviteRecord();
    [[nodiscard]] bool ConvertInBox();

private:
    // Reads every row of the old table into old, lets rule fill the new
    // record and say whether the row is written, and writes it. An optional
    // old table that is missing reads as empty.
    template <class Old, class New, class Rule>
    bool CopyTable(Old& old, New& record, Rule rule, bool optional = false);
    // Inserts the record; a row refused by a unique key is counted and left
    // out. False for any other failure.
    bool InsertRow(const CDBTable& record);
    bool TableFileExists(const std::string& table) const;

    CLiveDB15& m_source;
    CLiveDB& m_target;
    int m_duplicates = 0;
};
