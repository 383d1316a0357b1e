#include "database/albums/SetAlbumParentCmd.h"

#include "database/albums/AlbumCmds.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"

#include <set>
#include <utility>

CSetAlbumParentCmd::CSetAlbumParentCmd(std::string parentGuid, std::string childGuid, int* result)
    : m_parentGuid(std::move(parentGuid)), m_childGuid(std::move(childGuid)), m_result(result)
{
}

int CSetAlbumParentCmd::Execute(CLiveDB& database)
{
    const int moved = Move(database);
    if (m_result)
        *m_result = moved;
    return moved;
}

int CSetAlbumParentCmd::Move(CLiveDB& database) const
{
    if (m_parentGuid.empty() || m_childGuid.empty() || m_childGuid == kAlbumRootGuid)
        return 0;
    const MainNestedTransaction bracket(database);
    // Up from the parent to the top; the albums passed are remembered, so a
    // damaged tree that loops above the parent ends the walk too.
    std::set<std::string> passed;
    std::string current = m_parentGuid;
    while (current != kAlbumRootGuid && passed.insert(current).second) {
        if (current == m_childGuid)
            return 0;
        CT_AParent link;
        if (!database.SelectOne(link, &link.ChildGUID, current))
            return 0;
        if (link.ChildGUID.GetValue() != current)
            break; // no tree row: nothing above
        current = link.ParentGUID.GetValue();
    }
    CT_AParent link;
    link.ParentGUID.SetValue(m_parentGuid);
    link.ChildGUID.SetValue(m_childGuid);
    return database.Delete(link, &link.ChildGUID, m_childGuid) && database.Insert(link) ? 1 : 0;
}
