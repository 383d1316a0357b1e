/*
 * Gives album tests a tree of four albums, stored as database rows and mirrored by live objects.
 * Construction creates the collection and makes the identity and notifier current; SetUp then
 * prepares the database, publishes the collection and fills both sides through AddAlbum. The
 * static helpers read the stored rows back, so a test can check what reached the database apart
 * from the live objects.
 */
#pragma once

#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumContactNotifier.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/watched/CacheWatched.h"
#include "database/watched/WatchedFolderHost.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/RecordingTranscoder.h"
#include "tests/support/UserSettingsScope.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tulk::test {

// Each GUID repeats one character 32 times, so the default album names tell them apart: kSub
// becomes "album C". kRoot serves as parent of the top-level albums and gets no row from SetUp.
inline const std::string kRoot(32, '0');
inline const std::string kPublicTop(32, 'A');
inline const std::string kPrivateTop(32, 'B');
inline const std::string kSub(32, 'C');    // below the private top
inline const std::string kSubSub(32, 'D'); // below kSub
inline const std::string kContact1(32, '1');
inline const std::string kContact2(32, '2');
inline const std::string kGroup(32, '3');
inline const std::string kMachine(32, '9');
inline const std::string kClient(32, '8');

class RecordingNotifier : public IAlbumContactNotifier {
public:
    void NotifyContactsIfOnline() override { ++notices; }
    int notices = 0;
};

// The session's identity, as the album manager reads it.
class SessionIdentity : public IWatchedFolderHost {
public:
    SessionIdentity()
    {
        options.RegisterString("MachineGUID", "Network", kMachine, false);
        options.RegisterString("LocalClientGUID", "Network", kClient, false);
    }
    CCacheWatched& WatchedFolders() override { return watched; }
    CBaseCollection* LocalAlbums() override { return nullptr; }
    CLiveOption& Options() override { return options; }

    CCacheWatched watched;
    CLiveOption options;
    // Must stay below options, which it is built from, because members are initialised in
    // declaration order. The constructor body registers the two GUIDs after this scope exists.
    tulk::test::UserSettingsScope identity{options};
};

// The member's albums on a real main database, mirrored by live objects in
// the session's collection of own albums: a public adult-free top, and a
// private adult top with a sub-album that has its own sub-album.
class OwnAlbumsFixture : public DispatchFixture {
protected:
    void SetUp() override
    {
        // AddAlbum and Permit write to the database, so they wait for the base SetUp.
        DispatchFixture::SetUp();
        LocalAlbumCollection.store(m_albums.get());
        AddAlbum(kPublicTop, kRoot, "0002", "0001");
        AddAlbum(kPrivateTop, kRoot, "0003", "9999");
        AddAlbum(kSub, kPrivateTop, "0003", "9999");
        AddAlbum(kSubSub, kSub, "0003", "9999");
        Permit(kPrivateTop, kContact1, 0);
        Permit(kPrivateTop, kGroup, 1);
    }

    void TearDown() override
    {
        // The collection dies with the fixture, so the global pointer to it is cleared first.
        LocalAlbumCollection.store(nullptr);
        DispatchFixture::TearDown();
    }

    // Named "album X" after the GUID's first character unless named.
    void AddAlbum(const std::string& guid, const std::string& parent, const std::string& kind,
                  const std::string& rating, const std::string& name = {})
    {
        auto record = std::make_unique<CT_AlbumInfo>();
        record->AlbumGUID.SetValue(guid);
        record->AlbumName.SetValue(name.empty() ? "album " + guid.substr(0, 1) : name);
        record->AlbumTypeFlag.SetValue(kind);
        record->AlbumRatingFlag.SetValue(rating);
        record->AlbumLastUpdateDate.SetValue("20200101 00:00:00");
        record->AlbumUserGUID.SetValue(kClient);
        record->AlbumMachineGUID.SetValue(kMachine);
        record->AlbumIsLocal.Set(true);
        // A failed ASSERT_EQ leaves only this helper, not the calling test; the unique_ptr still
        // frees the record then, as release() comes after both inserts.
        ASSERT_EQ(DB_AddRecord(record.get()), 1);
        // The place in the tree is a separate row: for kSub it pairs kPrivateTop with kSub.
        CT_AParent link;
        link.ParentGUID.SetValue(parent);
        link.ChildGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&link), 1);
        auto* album = new CLiveAlbumObject(guid.c_str());
        album->AttachRecord(record.release());
        m_albums->AddObject(album);
    }

    static void Permit(const std::string& album, const std::string& member, int isGroup)
    {
        ASSERT_EQ(DB_AddAlbumPermit(isGroup, album, member), 1);
    }

    // The album's row as stored.
    static std::unique_ptr<CT_AlbumInfo> Row(const std::string& guid)
    {
        auto row = std::make_unique<CT_AlbumInfo>();
        CGetAlbumInfoFromAlbumGuidCmd read(guid, row.get());
        // EXPECT is used because ASSERT cannot return a value; after a failed read the row is
        // still non-null, so Kind and Rating can dereference it.
        EXPECT_TRUE(RunDbCommandNow(read));
        EXPECT_EQ(row->AlbumGUID.GetValue(), guid);
        return row;
    }

    static std::string Kind(const std::string& guid) { return Row(guid)->AlbumTypeFlag.GetValue(); }
    static std::string Rating(const std::string& guid) { return Row(guid)->AlbumRatingFlag.GetValue(); }

    static std::string Parent(const std::string& guid)
    {
        std::string parent;
        EXPECT_EQ(DB_GetParentAlbumGuid(guid, &parent), 1);
        return parent;
    }

    static int Permits(const std::string& album)
    {
        // The blank row only names the table and column to match; SetUp leaves kPrivateTop with
        // two matches, one contact and one group.
        const CT_APermit row;
        return DB_CountDBMatches(&row, &row.AlbumGUID, album);
    }

    const std::unique_ptr<CSelfManagedCollection> m_albums{CSelfManagedCollection::Create("OwnAlbums")};
    RecordingNotifier m_notifier;
    SessionIdentity m_identity;
    // Declared after m_identity so that it is destroyed before it; the notifier and its scope
    // follow the same order.
    CurrentInstance<IWatchedFolderHost>::Scope m_identityScope{m_identity};
    CurrentInstance<IAlbumContactNotifier>::Scope m_notifierScope{m_notifier};
    RecordingTranscoder m_transcoder;
};

} // namespace tulk::test
