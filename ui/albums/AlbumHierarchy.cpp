/*
 * Reads the member's album trees into nodes and moves albums within them, keeping kind and rating
 * the same throughout a tree. A move writes the parent link first, then carries the sharing down
 * album by album with silent saves, and last updates the moved album with the notify and transcode
 * flags, so the contacts are told once the new settings stand. The downward walks are recursive,
 * fetch the children anew at each level and share one set of passed albums per walk.
 */
#include "ui/albums/AlbumHierarchy.h"

#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "ui/albums/AlbumAccess.h"
#include "ui/albums/AlbumPermits.h"
#include "ui/albums/OwnAlbum.h"
#include "ui/albums/PrivateAccessSelection.h"

#include <functional>
#include <set>

namespace {

std::vector<std::string> ChildGuids(const std::string& albumGuid)
{
    std::vector<std::string> children;
    if (DB_GetChildAlbumGuids(albumGuid, &children) == 0)
        children.clear();
    return children;
}

// The walks down a tree remember the albums they passed: a damaged tree
// that loops ends the walk at the album met again.
using Passed = std::set<std::string>;

void BuildAlbumNode(AlbumNode& node, Passed& passed)
{
    if (!passed.insert(node.guid).second)
        return;
    for (std::string& child : ChildGuids(node.guid)) {
        // Tested before the node is added, so an album met again does not appear as a second,
        // empty node. The insert above would only stop the descent.
        if (passed.count(child) != 0)
            continue;
        // The reference stays valid during the recursion, which grows added.children and not the
        // vector that holds added.
        AlbumNode& added = node.children.emplace_back(AlbumNode{std::move(child), {}});
        BuildAlbumNode(added, passed);
    }
}

void SetSharingBelow(const std::string& albumGuid, bool offline, bool isPrivate, bool adult, bool commit,
                     Passed& passed)
{
    if (!passed.insert(albumGuid).second)
        return;
    {
        // The block ends the COwnAlbum's life before the descent; otherwise one would stay alive
        // for each level of the tree.
        const COwnAlbum album(albumGuid);
        if (!album.record())
            return;
        SetAlbumTypeFlag(album.record(), offline, isPrivate);
        SetAlbumRatingFlag(album.record(), adult);
        if (commit)
            (void)GetLocalAlbumManager()->UpdateAlbum(album.object(), 0);
    }
    for (const std::string& child : ChildGuids(albumGuid))
        SetSharingBelow(child, offline, isPrivate, adult, commit, passed);
}

void PropagateBelow(const std::string& sourceGuid, const std::string& targetGuid, bool commitSource, Passed& passed)
{
    if (!passed.insert(targetGuid).second)
        return;
    // Saves the target itself, so commitSource concerns the source's row alone. A target that is
    // not an own album is left as it is, but the descent goes on below it, unlike in
    // SetSharingBelow.
    CopyAlbumSharing(sourceGuid, targetGuid);
    if (commitSource)
        (void)GetLocalAlbumManager()->UpdateAlbumByGuid(sourceGuid, 0);
    for (const std::string& child : ChildGuids(targetGuid))
        PropagateBelow(sourceGuid, child, commitSource, passed);
}

} // namespace

void BuildAlbumNode(AlbumNode& node)
{
    Passed passed;
    BuildAlbumNode(node, passed);
}

namespace {

// The member's top-level albums with their trees; with a test, only the
// public ones and those that pass it.
void GetOwnAlbumForestWhere(AlbumForest& out, const std::function<bool(const std::string&)>& include)
{
    out.clear();
    std::vector<std::string> tops;
    GetLocalAlbumManager()->GetOwnAlbumGuids(tops);
    for (std::string& top : tops) {
        // Public albums pass without the test being asked, and a null test lets all albums in. The
        // checks must come before the next statement, which moves the GUID out of top.
        if (include && !GetLocalAlbumManager()->IsPublicAlbum(top) && !include(top))
            continue;
        AlbumNode& node = out.emplace_back(AlbumNode{std::move(top), {}});
        BuildAlbumNode(node);
    }
}

} // namespace

void GetOwnAlbumForest(AlbumForest& out)
{
    GetOwnAlbumForestWhere(out, nullptr);
}

void GetContactAlbumForest(const std::string& contactGuid, AlbumForest& out, ContactAccessMode mode)
{
    // The mode becomes two switches: DirectOrGroups leaves both on, DirectOnly turns viaGroups off
    // and GroupsOnly turns directly off.
    const bool directly = mode != ContactAccessMode::GroupsOnly;
    const bool viaGroups = mode != ContactAccessMode::DirectOnly;
    GetOwnAlbumForestWhere(out, [&](const std::string& album) {
        return CanContactAccessAlbum(contactGuid, album, directly, viaGroups);
    });
}

void GetGroupAlbumForest(const std::string& groupGuid, AlbumForest& out)
{
    GetOwnAlbumForestWhere(out, [&](const std::string& album) { return IsAlbumSharedWithGroup(groupGuid, album); });
}

bool IsDescendantAlbum(const std::string& albumGuid, const std::string& ancestorGuid)
{
    std::set<std::string> passed{albumGuid};
    std::string current = albumGuid;
    std::string parent;
    // The root ends the climb before it is compared, so kAlbumRootGuid as the ancestor answers
    // false. For C below B below A, asking about A compares B, then A, and answers true.
    while (DB_GetParentAlbumGuid(current, &parent) != 0 && parent != kAlbumRootGuid) {
        if (parent == ancestorGuid)
            return true;
        if (!passed.insert(parent).second)
            return false; // a looped tree: every album of the loop has been seen
        current = parent;
    }
    return false;
}

bool MoveAlbumUnder(const std::string& albumGuid, const std::string& newParentGuid)
{
    std::string parent;
    if (DB_GetParentAlbumGuid(albumGuid, &parent) != 0 && parent == newParentGuid)
        return false;
    // The tree refuses a parent that is the album or lies below it.
    if (DB_SetAlbumParent(newParentGuid, albumGuid) == 0)
        return false;
    std::string top;
    // Looked up after the new link is written, so this is the top of the tree the album has
    // joined: moved from below A to below B, it takes the sharing of the album at the top of B's
    // tree.
    if (DB_GetTopLevelAlbumGuid(albumGuid, &top) != 0 && !top.empty())
        PropagateAlbumSharing(top, albumGuid, true);
    // Written again and told: the contacts' views and the transcoding follow.
    (void)GetLocalAlbumManager()->UpdateAlbumByGuid(albumGuid, kAlbumUpdateNotify | kAlbumUpdateTranscode);
    return true;
}

bool MakeTopLevelAlbum(const std::string& albumGuid, TopLevelKind kind)
{
    std::string oldTopGuid;
    // Has to be read before the parent changes, because afterwards the album is its own top and
    // the former tree can no longer be found from it.
    if (DB_GetTopLevelAlbumGuid(albumGuid, &oldTopGuid) == 0)
        oldTopGuid.clear();
    if (DB_SetAlbumParent(kAlbumRootGuid, albumGuid) == 0)
        return false;
    (void)DB_DeleteAlbumPermissions(albumGuid); // a row left over grants nothing without a private kind
    const COwnAlbum album(albumGuid);
    if (!album.object())
        return false;
    const COwnAlbum oldTop(oldTopGuid);
    // The rating comes from the former top-level album, and from the album itself when that one is
    // not found.
    const bool adult = IsAdultRatedAlbum(oldTop.record() ? oldTop.record() : album.record());
    // The first two flags passed below are offline and isPrivate: Public is false and false,
    // Private false and true, and Offline sets both.
    switch (kind) {
    case TopLevelKind::Public:
        SetAlbumSharingRecursive(albumGuid, false, false, adult, true);
        break;
    case TopLevelKind::Private:
        SetAlbumSharingRecursive(albumGuid, false, true, adult, true);
        // The list is copied after the album's old permissions were deleted above, so that the
        // copy is not wiped. The former top-level album keeps its own list, and a list that cannot
        // be loaded does not fail the call.
        if (oldTop.record() && IsPrivateAlbum(oldTop.record())) {
            CPrivateAccessSelection permits;
            if (LoadAlbumPermits(oldTopGuid, permits))
                (void)SaveAlbumPermits(albumGuid, permits);
        }
        break;
    case TopLevelKind::Offline:
        SetAlbumSharingRecursive(albumGuid, true, true, adult, true);
        break;
    }
    (void)GetLocalAlbumManager()->UpdateAlbum(album.object(), kAlbumUpdateNotify | kAlbumUpdateTranscode);
    return true;
}

void CopyAlbumSharing(const std::string& sourceGuid, const std::string& targetGuid)
{
    const COwnAlbum source(sourceGuid);
    const COwnAlbum target(targetGuid);
    if (!source.record() || !target.record())
        return;
    // The update below passes no flags, so a walk over many albums sends nothing for each; callers
    // that want the contacts told do so once at the end.
    SetAlbumTypeFlag(target.record(), IsOfflineAlbum(source.record()), IsPrivateAlbum(source.record()));
    SetAlbumRatingFlag(target.record(), IsAdultRatedAlbum(source.record()));
    (void)GetLocalAlbumManager()->UpdateAlbum(target.object(), 0);
}

void SetAlbumSharingRecursive(const std::string& albumGuid, bool offline, bool isPrivate, bool adult, bool commit)
{
    Passed passed;
    SetSharingBelow(albumGuid, offline, isPrivate, adult, commit, passed);
}

void PropagateAlbumSharing(const std::string& sourceGuid, const std::string& targetGuid, bool commitSource)
{
    Passed passed;
    PropagateBelow(sourceGuid, targetGuid, commitSource, passed);
}
