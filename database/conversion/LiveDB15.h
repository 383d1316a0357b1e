#pragma once

#include "database/conversion/Tables15.h"

#include <memory>
#include <string>
#include <vector>

class CDBQuery15;
class XBaseConnection;

// The previous product version's database: the folder of its table files,
// read only through our own xBase reader (the old product's driver does not
// exist here), and the records of its 18 tables. Used on one thread, by the
// conversion at start-up.
class CLiveDB15 {
public:
    static constexpr int MaxTables = 100;

    CLiveDB15();
    virtual ~CLiveDB15();
    CLiveDB15(const CLiveDB15&) = delete;
    CLiveDB15& operator=(const CLiveDB15&) = delete;

    virtual bool RegisterTables();
    bool AddTable(CDBTable15* table);
    int GetTableCount() const { return static_cast<int>(m_tables.size()); }

    void SetFolder(const std::string& folder);
    const std::string& GetFolder() const { return m_folder; }
    bool IsConnected() const { return m_connection != nullptr; }
    // A fresh connection (any previous one is dropped).
    bool Connect();
    // Connects and selects the folder (without a trailing separator, which
    // the stored folder then loses too).
    [[nodiscard]] bool Open();
    [[nodiscard]] bool UseFolder(const std::string& folder);
    void Close();
    // Close, then no tables and no folder.
    void Reset();

    // A query on the connection; null while not connected.
    std::unique_ptr<CDBQuery15> NewQuery();
    [[nodiscard]] bool SelectOne(CDBTable15& record, const CDBField15* keyField, const std::string& keyValue);
    [[nodiscard]] bool GetBlob(const CDBTable15& record, const CDBField15& blobField, const CDBField15& keyField,
                               const std::string& keyValue, std::string& data, bool& hasValue);

private:
    CT_AlbumToFiles15 m_AlbumToFiles;
    CT_AlbumInfo15 m_AlbumInfo;
    CT_ContactBaseInfo15 m_ContactBaseInfo;
    CT_BlockedContacts15 m_BlockedContacts;
    CT_VuvuRarevSignatures15 m_VuvuRarevSignatures;
    CT_FileInfo15 m_FileInfo;
    CT_GroupToContainedContacts15 m_GroupToContainedContacts;
    CT_DistributionGroupList15 m_DistributionGroupList;
    CT_IgnoredLocaLFolderList15 m_IgnoredLocaLFolderList;
    CT_LocalFiles15 m_LocalFiles;
    CT_LocalPaths15 m_LocalPaths;
    CT_WatchedLocalFolderList15 m_WatchedLocalFolderList;
    CT_Email15 m_Email;
    CT_Msg15 m_Msg;
    CT_InviteBatch15 m_InviteBatch;
    CT_InviteRecord15 m_InviteRecord;
    CT_Activity15 m_Activity;
    CT_InBox15 m_InBox;

    std::vector<CDBTable15*> m_tables;
    std::string m_folder;
    std::unique_ptr<XBaseConnection> m_connection;
};

// True when the folder holds every file of an old database (names compared
// ignoring case; the signature table may be kept as "VUVURAREV.dbf" or
// "TWINSPOT.dbf").
[[nodiscard]] bool OldDatabaseFilesExist(const std::string& folder);
