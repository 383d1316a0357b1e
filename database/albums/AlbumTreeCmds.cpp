#include "database/albums/AlbumTreeCmds.h"

#include "core/live/CacheStringToPtr.h"
#include "core/live/GlobalMemory.h"
#include "core/live/MapStringToPtr.h"
#include "core/live/Object.h"
#include "core/live/PermitEntry.h"
#include "core/text/StringList.h"
#include "database/albums/AlbumCmds.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"

#include <cstddef>
#include <memory>
#include <set>
#include <vector>

namespace {

// Calls visit with the ChildGUID of each AParent row of the parent, in row
// order; false when the select or a read fails (after the rows visited).
template <class Visit>
bool ForEachChild(CLiveDB& database, const std::string& parentGuid, Visit visit)
{
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    CT_AParent row;
    if (!query || !query->Select(row, &row.ParentGUID, parentGuid))
        return false;
    for (;;) {
        bool endOfData = false;
        if (!query->ReadRecord(row, &endOfData))
            return false;
        if (endOfData)
            return true;
        visit(row.ChildGUID.GetValue());
    }
}

// The rows of one album, in the order that leaves no tree row pointing at a
// deleted album: its own row, its file links, its link to its parent, the
// links to its children (gone already when they were deleted first). An
// album below the one asked for also loses its permissions here.
bool DeleteAlbumRows(CLiveDB& database, const std::string& albumGuid, bool withPermits)
{
    const CT_AlbumInfo album;
    const CT_AlbumToFiles files;
    const CT_AParent link;
    const CT_APermit permit;
    return database.Delete(album, &album.AlbumGUID, albumGuid) &&
           database.Delete(files, &files.AlbumGUID, albumGuid) &&
           database.Delete(link, &link.ChildGUID, albumGuid) &&
           database.Delete(link, &link.ParentGUID, albumGuid) &&
           (!withPermits || database.Delete(permit, &permit.AlbumGUID, albumGuid));
}

struct GlobalBlockFree {
    void operator()(PermitEntry* entry) const { GlobalFree(entry); }
};
using PermitEntryPtr = std::unique_ptr<PermitEntry, GlobalBlockFree>;

} // namespace

CFetchAllChildrenCmd::CFetchAllChildrenCmd(std::string parentGuid, CCacheStringToPtr* children)
    : m_children(children), m_parentGuid(std::move(parentGuid))
{
}

int CFetchAllChildrenCmd::Execute(CLiveDB& database)
{
    const MainNestedTransaction bracket(database);
    if (!m_children || m_parentGuid.empty())
        return 0;
    bool rowsRead = true;
    const bool read = ForEachChild(database, m_parentGuid, [this, &database, &rowsRead](const std::string& child) {
        auto record = std::make_unique<CT_AlbumInfo>();
        // Inline: a post and wait from the dispatcher thread would wait for itself.
        CGetAlbumInfoFromAlbumGuidCmd lookup(child, record.get());
        // A child without a row is entered with an empty record; one whose
        // row could not be read fails the fetch.
        rowsRead = lookup.Execute(database) != 0 && rowsRead;
        CObject* const value = record.get();
        (void)m_children->AddIfAbsent(child, value); // answers 1
        void* stored = nullptr;
        if (m_children->Map().Lookup(child, stored) && stored == ObjectValue(value))
            (void)record.release(); // the map's owner frees it from now on
    });
    return read && rowsRead ? 1 : 0;
}

CFetchAllChildGuidsCmd::CFetchAllChildGuidsCmd(std::string parentGuid, CFStringList* guids)
    : m_parentGuid(std::move(parentGuid)), m_guids(guids)
{
}

int CFetchAllChildGuidsCmd::Execute(CLiveDB& database)
{
    const MainNestedTransaction bracket(database);
    if (!m_guids || m_parentGuid.empty())
        return 0;
    const bool read = ForEachChild(database, m_parentGuid, [this](const std::string& child) {
        if (!child.empty())
            (void)m_guids->Add(child); // answers 1
    });
    return read ? 1 : 0;
}

CFetchAlbumPermissionsCmd::CFetchAlbumPermissionsCmd(std::string albumGuid, CMapStringToPtr* permits)
    : m_albumGuid(std::move(albumGuid)), m_permits(permits)
{
}

int CFetchAlbumPermissionsCmd::Execute(CLiveDB& database)
{
    const MainNestedTransaction bracket(database);
    if (!m_permits)
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    CT_APermit row;
    if (!query || !query->Select(row, &row.AlbumGUID, m_albumGuid))
        return 0;
    for (;;) {
        PermitEntryPtr entry(PermitEntry::Allocate());
        if (!entry)
            return 0;
        bool endOfData = false;
        // A failed read ends the list like its end: what was read stays.
        if (!query->ReadRecord(row, &endOfData) || endOfData)
            return 1;
        const std::string permitGuid = row.PermitGUID.GetValue();
        // A GUID is 32 characters: one that does not fit is cut, never overrun.
        (void)entry->SetPermitGuid(permitGuid);
        entry->isGroup = row.IsGroup.IsSet() ? 1 : 0;
        void* replaced = nullptr;
        if (m_permits->Lookup(permitGuid, replaced))
            GlobalFree(replaced); // nobody else can reach an entry the map let go of
        m_permits->SetAt(permitGuid, entry.release());
    }
}

CDeleteAlbumCmd::CDeleteAlbumCmd(std::string albumGuid) : m_albumGuid(std::move(albumGuid))
{
}

int CDeleteAlbumCmd::Execute(CLiveDB& database)
{
    if (m_albumGuid.empty() || m_albumGuid == kAlbumRootGuid)
        return 0;
    const MainNestedTransaction bracket(database);
    // The album and everything below it, each after its parent; the set
    // stops a damaged tree that loops from being walked for ever.
    std::vector<std::string> albums{m_albumGuid};
    std::set<std::string> seen{m_albumGuid};
    for (std::size_t i = 0; i < albums.size(); ++i) {
        const std::string parent = albums[i];
        const bool read = ForEachChild(database, parent, [&](const std::string& child) {
            if (!child.empty() && seen.insert(child).second)
                albums.push_back(child);
        });
        if (!read)
            return 0; // nothing deleted yet
    }
    for (auto album = albums.rbegin(); album != albums.rend(); ++album) {
        const bool below = *album != m_albumGuid;
        if (!DeleteAlbumRows(database, *album, below))
            return 0;
    }
    return 1;
}
