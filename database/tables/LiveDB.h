#pragma once

#include "database/tables/GuidCache.h"
#include "database/tables/LiveDB_Base.h"
#include "database/tables/Tables.h"

#include <cstdint>
#include <string>

// The main database, "QORV_20.DB": albums, files, contacts, groups, folders,
// messages, invitations, activity, inbox, watermarks, editors.
class CLiveDB : public CLiveDB_Base {
public:
    CLiveDB();
    ~CLiveDB() override;

    bool RegisterTables() override;
    std::string GetFileName() const override { return "QORV_20.DB"; }
    bool CreateIndexes() override;

    CGuidCache& GetGuidCache() { return m_guidCache; }
    bool CachePathName(const std::string& pathGuid, const std::string& folder);
    // The folder (with its trailing separator) of a PathGUID of LocalPaths,
    // from the cache or, on a miss, from the database (GetFolderOfPathName of
    // its PathName); false when the PathGUID names no folder. Callable from
    // any thread: the image dispatcher asks too.
    bool GetFolderFromPathGuid(const std::string& pathGuid, std::string& folder);

private:
    CGuidCache m_guidCache;
    CT_AlbumToFiles m_AlbumToFiles;
    CT_AlbumInfo m_AlbumInfo;
    CT_AlbumFileTrans m_AlbumFileTrans;
    CT_ContactBaseInfo m_ContactBaseInfo;
    CT_BlockedContacts m_BlockedContacts;
    CT_VuvuRarevSignatures m_TwinspotSignatures;
    CT_FileInfo m_FileInfo;
    CT_DistributionGroupList m_DistributionGroupList;
    CT_GroupToContainedContacts m_GroupToContainedContacts;
    CT_IgnoredLocaLFolderList m_IgnoredLocaLFolderList;
    CT_LocalFiles m_LocalFiles;
    CT_LocalPaths m_LocalPaths;
    CT_WatchedLocalFolderList m_WatchedLocalFolderList;
    CT_ProcessedActionList m_ProcessedActionList;
    CT_Email m_Email;
    CT_Msg m_Msg;
    CT_InviteBatch m_InviteBatch;
    CT_InviteRecord m_InviteRecord;
    CT_Activity m_Activity;
    CT_InBox m_InBox;
    CT_Watermark m_Watermark;
    CT_Editor m_Editor;
    CT_AParent m_AParent;
    CT_APermit m_APermit;
    CT_Viewed m_Viewed;
};

// The thumbnail database, "QORV_20_THM.DB". It keeps one transaction open
// from the moment it is opened and commits it every 100 thumbnail writes.
class CLiveThumbDB : public CLiveDB_Base {
public:
    CLiveThumbDB();
    ~CLiveThumbDB() override;

    bool RegisterTables() override;
    std::string GetFileName() const override { return "QORV_20_THM.DB"; }
    bool CreateIndexes() override;
    bool BeforeClose() override { return CommitTransaction(); }
    bool AfterOpen() override { return BeginTransaction(); }

    // Called once per thumbnail row written.
    bool CountWrite();
    uint64_t GetWriteCount() const;

private:
    CT_FileGUIDToThumbnail m_FileGUIDToThumbnail;
    uint64_t m_writeCount = 0;
};

// The media file cache database, "QORV_20_CHE.DB".
class CLiveCacheDB : public CLiveDB_Base {
public:
    CLiveCacheDB();
    ~CLiveCacheDB() override;

    bool RegisterTables() override;
    std::string GetFileName() const override { return "QORV_20_CHE.DB"; }
    bool CreateIndexes() override;

private:
    CT_DBFileCache m_DBFileCache;
};

// The three databases of the open profile (CProfileDatabases makes them
// current); null while no profile is open.
CLiveDB* GetLiveDB();
CLiveThumbDB* GetLiveThumbDB();
CLiveCacheDB* GetLiveCacheDB();

// Session start: completes the schema of the three files in the folder and
// opens them for use (main, thumbnail, cache); false at the first failure,
// and false while no profile's databases exist.
bool OpenDatabases(const std::string& folder);
// Session end: commits and closes the three files.
void CloseDatabases();
// Opens the three files again from the folder they were last opened from
// (OpenDatabases); false when they never were.
[[nodiscard]] bool ReopenUserDatabases();
