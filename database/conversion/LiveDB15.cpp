/*
 * Ties the old database's table records to a connection on its folder and checks whether a folder
 * holds such a database. Tables are registered on construction; SetFolder and then Open must
 * follow before queries give rows. Each lookup makes its own short-lived query on the shared
 * connection.
 */
#include "database/conversion/LiveDB15.h"

#include "database/conversion/DBQuery15.h"
#include "database/conversion/XBaseConnection.h"
#include "database/conversion/XBaseTable.h"

#include <initializer_list>

namespace {

// The files that make a folder an old database; each entry lists the names
// one file may have. The signature table's file has two names in the old
// product's own records.
const std::initializer_list<std::initializer_list<const char*>> kOldDatabaseFiles = {
    {"AlbToFile.cdx"}, {"ALBTOFILE.dbf"}, {"AlbumInfo.cdx"}, {"ALBUMINFO.dbf"},
    {"DistribGrp.cdx"}, {"DISTRIBGRP.dbf"}, {"GrpToCont.cdx"}, {"GRPTOCONT.dbf"},
    {"FileInfo.cdx"}, {"FILEINFO.dbf"}, {"LocalFile.cdx"}, {"LOCALFILE.dbf"},
    {"Twinspot.cdx"}, {"VUVURAREV.dbf", "TWINSPOT.dbf"}, {"IgnoredPa.cdx"}, {"IGNOREDPA.dbf"},
    {"KillCntct.cdx"}, {"KILLCNTCT.dbf"}, {"LocalPath.cdx"}, {"LOCALPATH.dbf"},
    {"PROCACT.dbf"}, {"WatchPath.cdx"}, {"WATCHPATH.dbf"}, {"CONTCTBAS.DBF"},
    {"CONTCTBAS.CDX"},
};

} // namespace

// During construction the virtual call runs this class's RegisterTables, not an override in a
// derived class.
CLiveDB15::CLiveDB15()
{
    (void)RegisterTables(); // 18 tables always fit
}

CLiveDB15::~CLiveDB15()
{
    Reset();
}

bool CLiveDB15::RegisterTables()
{
    bool all = true;
    // AddTable stands before the && so that one refusal does not keep the later tables from being
    // added.
    for (CDBTable15* table : std::initializer_list<CDBTable15*>{
             &m_AlbumToFiles, &m_AlbumInfo, &m_ContactBaseInfo, &m_BlockedContacts, &m_VuvuRarevSignatures,
             &m_FileInfo, &m_GroupToContainedContacts, &m_DistributionGroupList, &m_IgnoredLocaLFolderList,
             &m_LocalFiles, &m_LocalPaths, &m_WatchedLocalFolderList, &m_Email, &m_Msg, &m_InviteBatch,
             &m_InviteRecord, &m_Activity, &m_InBox})
        all = AddTable(table) && all;
    return all;
}

bool CLiveDB15::AddTable(CDBTable15* table)
{
    if (!table || GetTableCount() >= MaxTables)
        return false;
    // Only the pointer is kept: the record must live as long as it is listed.
    m_tables.push_back(table);
    return true;
}

void CLiveDB15::SetFolder(const std::string& folder)
{
    m_folder = folder;
}

bool CLiveDB15::Connect()
{
    // Queries hold a plain pointer to the connection, so those made before this call must not be
    // used after it. The alias is set again because it was given to the connection now replaced.
    m_connection = std::make_unique<XBaseConnection>();
    m_connection->AddTableAlias(m_VuvuRarevSignatures.GetName(), "VUVURAREV");
    return true;
}

bool CLiveDB15::Open()
{
    if (!Connect())
        return false;
    // The length test keeps a lone "/" as the root. "/old/" becomes "/old"; just one separator is
    // removed.
    if (m_folder.size() > 1 && (m_folder.back() == '/' || m_folder.back() == '\\'))
        m_folder.pop_back();
    return UseFolder(m_folder);
}

bool CLiveDB15::UseFolder(const std::string& folder)
{
    CDBQuery15 query(m_connection.get());
    return query.Execute("USE " + folder);
}

void CLiveDB15::Close()
{
    m_connection.reset();
}

void CLiveDB15::Reset()
{
    Close();
    // Opening again after this needs SetFolder, and RegisterTables if the table list is wanted.
    m_tables.clear();
    m_folder.clear();
}

std::unique_ptr<CDBQuery15> CLiveDB15::NewQuery()
{
    // Null before Connect and after Close, which SelectOne and GetBlob turn into false.
    return m_connection ? std::make_unique<CDBQuery15>(m_connection.get()) : nullptr;
}

bool CLiveDB15::SelectOne(CDBTable15& record, const CDBField15* keyField, const std::string& keyValue)
{
    const std::unique_ptr<CDBQuery15> query = NewQuery();
    return query && query->SelectOne(record, keyField, keyValue);
}

bool CLiveDB15::GetBlob(const CDBTable15& record, const CDBField15& blobField, const CDBField15& keyField,
                        const std::string& keyValue, std::string& data, bool& hasValue)
{
    const std::unique_ptr<CDBQuery15> query = NewQuery();
    return query && query->GetBlob(record, blobField, keyField, keyValue, data, hasValue);
}

bool OldDatabaseFilesExist(const std::string& folder)
{
    for (const auto& names : kOldDatabaseFiles) {
        // One name per entry is enough, but each entry needs one: TWINSPOT.dbf alone satisfies the
        // signature entry, while a folder without FILEINFO.dbf fails there and the remaining
        // entries are not looked up.
        bool found = false;
        for (const char* name : names)
            found = found || FindFileIgnoringCase(folder, name).has_value();
        if (!found)
            return false;
    }
    return true;
}
