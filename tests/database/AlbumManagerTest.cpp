/*
 * Checks which stored albums the manager counts as the session's own, and how it finds a live
 * album by GUID. The first test writes album and tree rows and asks twice, before and after a host
 * with the machine and client GUIDs is made current. The second needs no rows: it puts two
 * collections into global pointers, one for each manager, and takes them out again before the
 * collections are destroyed.
 */
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/threads/ThreadRole.h"
#include "database/albums/AlbumManager.h"
#include "database/watched/CacheWatched.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderHost.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/UserSettingsScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace album_manager_test {

const std::string kMachine(32, '9');
const std::string kClient(32, '8');
const std::string kRoot(32, '0');

// Gives the manager the identity it compares albums with. The member order matters: identity is
// built from options, so options must be declared before it and is destroyed after it.
class SessionHost : public IWatchedFolderHost {
public:
    SessionHost()
    {
        options.RegisterString("MachineGUID", "Network", kMachine, false);
        options.RegisterString("LocalClientGUID", "Network", kClient, false);
    }
    CCacheWatched& WatchedFolders() override { return watched; }
    CBaseCollection* LocalAlbums() override { return nullptr; }
    CLiveOption& Options() override { return options; }

    CCacheWatched watched;
    CLiveOption options;
    tulk::test::UserSettingsScope identity{options};
};

class AlbumManagerTest : public DispatchFixture {
protected:
    // User and machine are separate arguments so that a test can make an album miss just one of
    // the conditions.
    static void Album(const std::string& guid, const std::string& parent, const std::string& user,
                      const std::string& machine)
    {
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(guid);
        album.AlbumUserGUID.SetValue(user);
        album.AlbumMachineGUID.SetValue(machine);
        ASSERT_EQ(DB_AddRecord(&album), 1);
        CT_AParent link;
        link.ParentGUID.SetValue(parent);
        link.ChildGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&link), 1);
    }
};

TEST_F(AlbumManagerTest, OwnAlbumsAreTheTopLevelOnesOfThisClientAndMachine)
{
    // Two albums meet all conditions. The other three each miss one: C has the wrong parent, D the
    // wrong user and F the wrong machine.
    const std::string top1(32, 'A');
    const std::string top2(32, 'B');
    Album(top1, kRoot, kClient, kMachine);
    Album(top2, kRoot, kClient, kMachine);
    Album(std::string(32, 'C'), top1, kClient, kMachine);        // a sub-album
    Album(std::string(32, 'D'), kRoot, std::string(32, 'E'), kMachine); // a contact's
    Album(std::string(32, 'F'), kRoot, kClient, std::string(32, '7'));  // another machine's

    std::vector<std::string> own;
    GetLocalAlbumManager()->GetOwnAlbumGuids(own);
    EXPECT_TRUE(own.empty()) << "without the session's identity nothing is ours";

    SessionHost host;
    // Declared after the host, so it ends first and the current instance does not outlive the
    // object it points to.
    const CurrentInstance<IWatchedFolderHost>::Scope scope(host);
    {
        const ThreadRoleScope ui(ThreadRole::Ui); // the album tree asks: one command, no queue wait
        GetLocalAlbumManager()->GetOwnAlbumGuids(own);
    }
    // Sorted because the test does not depend on the order in which the albums are listed.
    std::sort(own.begin(), own.end());
    EXPECT_EQ(own, (std::vector<std::string>{top1, top2}));
}

TEST_F(AlbumManagerTest, FindAlbumLooksInItsOwnCollectionByTheFirst32Characters)
{
    const std::string guid(32, 'A');
    EXPECT_EQ(GetLocalAlbumManager()->FindAlbum(guid), nullptr) << "outside a session";

    const std::unique_ptr<CSelfManagedCollection> local(CSelfManagedCollection::Create("local"));
    const std::unique_ptr<CSelfManagedCollection> remote(CSelfManagedCollection::Create("remote"));
    // The globals hold plain pointers, while the unique_ptrs above keep the ownership.
    LocalAlbumCollection.store(local.get());
    RemoteAlbumCollection.store(remote.get());
    auto* album = new CLiveAlbumObject(guid.c_str());
    album->AttachRecord(new CT_AlbumInfo);
    local->AddObject(album);

    // The key is 40 characters long, but its first 32 equal the album's GUID, so the same object
    // must come back. The caller gets a reference of its own and has to release it.
    CLiveAlbumObject* found = GetLocalAlbumManager()->FindAlbum(guid + "TRAILING");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, album);
    found->Release();
    EXPECT_EQ(GetRemoteAlbumManager()->FindAlbum(guid), nullptr) << "the contacts' albums are apart";
    EXPECT_EQ(GetLocalAlbumManager()->FindAlbum(""), nullptr);

    // Cleared while the collections still exist; otherwise the globals would point to freed
    // collections once the test returns.
    LocalAlbumCollection.store(nullptr);
    RemoteAlbumCollection.store(nullptr);
}

} // namespace album_manager_test
