/*
 * These tests save a connection speed and a slot count through CConnectionSpeed and check what a
 * real change sets off. That is the stored settings, the decode state of local audio and video,
 * the date stamps of the albums concerned, one notice and one restart of the transcoder. The
 * fixture puts every file in twice, as a database row and as an object in the pane, and its
 * helpers read the two sides separately, because a change has to reach both. Saving the values
 * already stored must set off nothing.
 */
#include "ui/account/options/ConnectionSpeed.h"

#include "core/live/BaseCollection.h"
#include "core/settings/LiveOption.h"
#include "core/threads/Dispatcher.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/GenericCmds.h"
#include "database/media/MediaTranscodeMgr.h"
#include "imaging/LiveThumbObject.h"
#include "media/graphs/StreamProfile.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace tulk::test;

const std::string kAudio(32, 'E');
const std::string kVideo(32, 'F');
const std::string kPicture(32, '6');
const std::string kContactVideo(32, '7');

// Counts the transcode manager's restarts.
class CountingTranscoder : public ITranscodeControl {
public:
    bool Stop() override
    {
        ++stops;
        return false;
    }
    int Start(int /*notify*/) override
    {
        ++starts;
        return 1;
    }
    // The stub never reports itself as running, yet the tests still expect one Stop and one Start
    // for each effective change.
    bool IsRunning() const override { return false; }
    int stops = 0;
    int starts = 0;
};

// The member's albums with an audio file in the public top, a picture in the
// private top, a video in its sub-album and a contact's video in the
// sub-sub-album; the album pane shows all four files.
class ConnectionSpeedTest : public OwnAlbumsFixture {
protected:
    void SetUp() override
    {
        OwnAlbumsFixture::SetUp();
        // Speed 1 with 1 slot is the starting point, which is why Save(1, 1) counts as no change
        // in the tests below.
        m_settings.RegisterDWORD("ConnectionType", "Network", 1, false);
        m_settings.RegisterDWORD("TotalSlots", "Network", 1, false);
        m_settings.RegisterDWORD("HasAskedForConnectionType", "Network", 0, false);
        // The type strings tell audio, picture and video apart, and only the contact's video is
        // not local. Marking depends on both, so each file stands for a different outcome.
        AddFile(kAudio, "0002", true, kPublicTop);
        AddFile(kPicture, "0001", true, kPrivateTop);
        AddFile(kVideo, "0003", true, kSub);
        AddFile(kContactVideo, "0003", false, kSubSub);
        MediaTranscodeMgr::GetInstance()->SetControl(&m_transcoder);
    }

    void TearDown() override
    {
        // The manager is a singleton that outlives the test while m_transcoder is a member of the
        // fixture, so the pointer must be taken back before the fixture goes.
        MediaTranscodeMgr::GetInstance()->SetControl(nullptr);
        OwnAlbumsFixture::TearDown();
    }

    void AddFile(const std::string& guid, const std::string& type, bool local, const std::string& album)
    {
        auto file = std::make_unique<CT_FileInfo>();
        file->FileGUID.SetValue(guid);
        file->Name.SetValue(guid.substr(0, 1));
        file->ContentTypeFlag.SetValue(type);
        file->IsLocalFile.Set(local);
        file->DecodeState.SetValue(2);
        // A failed ASSERT leaves only this helper, not SetUp, and the unique_ptr then frees the
        // record. After a success the record goes to the pane's object.
        ASSERT_EQ(DB_AddRecord(file.get()), 1);
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(album);
        link.FileGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&link), 1);
        auto* shown = new CLiveThumbObject(guid.c_str());
        shown->SetFileRecord(file.release());
        m_pane->AddObject(shown);
    }

    static int StoredDecodeState(const std::string& guid)
    {
        // A fresh record filled from the database, so the answer cannot come from the pane's copy.
        CT_FileInfo row;
        CSimpleSelectCmd read(&row, &row.FileGUID, guid);
        EXPECT_TRUE(RunDbCommandNow(read));
        return row.DecodeState.GetValue();
    }

    int ShownDecodeState(const std::string& guid)
    {
        CLiveObject* object = nullptr;
        if (!m_pane->GetObjectByKey(guid.c_str(), &object))
            return -1;
        // The state is read before Release, since the lookup hands out a reference that has to be
        // given back. A file the pane does not show gives -1, which matches no decode state used
        // here.
        const int state = static_cast<CLiveThumbObject*>(object)->GetFileRecord()->DecodeState.GetValue();
        object->Release();
        return state;
    }

    std::uint32_t Stored(const char* name)
    {
        // No test expects 99, so a read that leaves the value alone cannot pass for a stored
        // setting.
        std::uint32_t value = 99;
        EXPECT_TRUE(m_settings.GetDWORD(name, value));
        return value;
    }

    // Each album's stored stamp is moved on, and so is its object's.
    bool Stamped(const std::string& album)
    {
        const std::string stored = Row(album)->AlbumLastUpdateDate.GetValue();
        CLiveAlbumObject* const object = GetLocalAlbumManager()->FindAlbum(album);
        const std::string shown = object->GetTableRecord()->AlbumLastUpdateDate.GetValue();
        object->Release();
        EXPECT_EQ(stored, shown) << album;
        // The literal is the stamp that counts as untouched, so any other value means the album
        // was moved on.
        return stored != "20200101 00:00:00";
    }

    void ExpectUntouched()
    {
        EXPECT_EQ(StoredDecodeState(kAudio), 2);
        EXPECT_EQ(StoredDecodeState(kVideo), 2);
        EXPECT_EQ(ShownDecodeState(kVideo), 2);
        EXPECT_FALSE(Stamped(kPublicTop));
        EXPECT_EQ(m_notifier.notices, 0);
        EXPECT_EQ(m_transcoder.starts, 0);
    }

    CLiveOption m_settings;
    const std::unique_ptr<CSelfManagedCollection> m_pane{CSelfManagedCollection::Create("PaneFiles")};
    // Declared after m_settings and m_pane because its initializer uses both.
    CConnectionSpeed m_speed{m_settings, m_pane.get()};
    CountingTranscoder m_transcoder;
};

TEST_F(ConnectionSpeedTest, ModemStoresNoSlotsAndMarksTheLocalMediaOnce)
{
    EXPECT_EQ(CConnectionSpeed::MaxSlots(0), 0u);
    EXPECT_EQ(CConnectionSpeed::SlotSelection(1, CConnectionSpeed::MaxSlots(0)), 0u) << "only \"0\" to choose";
    EXPECT_TRUE(m_speed.Save(0, 0));
    EXPECT_EQ(Stored("ConnectionType"), 0u);
    EXPECT_EQ(Stored("TotalSlots"), 0u);

    // Marking turns state 2 into 1, for local audio and video only. The picture and the contact's
    // video keep 2 in the row and in the pane.
    EXPECT_EQ(StoredDecodeState(kAudio), 1);
    EXPECT_EQ(StoredDecodeState(kVideo), 1);
    EXPECT_EQ(StoredDecodeState(kPicture), 2);
    EXPECT_EQ(StoredDecodeState(kContactVideo), 2);
    EXPECT_EQ(ShownDecodeState(kAudio), 1);
    EXPECT_EQ(ShownDecodeState(kVideo), 1);
    EXPECT_EQ(ShownDecodeState(kPicture), 2);
    EXPECT_EQ(ShownDecodeState(kContactVideo), 2);

    // Stamping reaches further than marking: the sub-sub-album holds just the contact's video,
    // whose state stays 2, and is stamped all the same.
    EXPECT_TRUE(Stamped(kPublicTop));
    EXPECT_FALSE(Stamped(kPrivateTop)) << "a picture only";
    EXPECT_TRUE(Stamped(kSub));
    EXPECT_TRUE(Stamped(kSubSub)) << "any video counts, also a contact's";
    // Three albums were stamped, but there is one notice and one restart for the whole save.
    EXPECT_EQ(m_notifier.notices, 1);
    EXPECT_EQ(m_transcoder.stops, 1);
    EXPECT_EQ(m_transcoder.starts, 1);
}

TEST_F(ConnectionSpeedTest, SlotsAboveTheSpeedsMaximumAreLoweredToIt)
{
    // Starting from speed 2 with 7 slots makes both values change: the speed goes to 1 and the
    // requested 7 slots are cut to 2.
    m_settings.SetDWORD("ConnectionType", 2, true);
    m_settings.SetDWORD("TotalSlots", 7, true);
    EXPECT_EQ(CConnectionSpeed::SlotSelection(7, CConnectionSpeed::MaxSlots(1)), 2u);
    EXPECT_TRUE(m_speed.Save(1, 7));
    EXPECT_EQ(Stored("ConnectionType"), 1u);
    EXPECT_EQ(Stored("TotalSlots"), 2u);
    EXPECT_EQ(m_transcoder.starts, 1) << "both changed, one restart";

    // A stored pair whose slots exceed the speed's maximum opens on that
    // maximum and saves it, never the list's "no selection".
    m_settings.SetDWORD("TotalSlots", 9, true);
    const unsigned shown = CConnectionSpeed::SlotSelection(9, CConnectionSpeed::MaxSlots(1));
    EXPECT_EQ(shown, 2u);
    EXPECT_TRUE(m_speed.Save(1, shown));
    EXPECT_EQ(Stored("TotalSlots"), 2u);
    // The cap comes before the comparison: 0xFFFFFFFF becomes 2, which equals the stored 2, so
    // Save reports no change.
    EXPECT_FALSE(m_speed.Save(1, 0xFFFFFFFFu)) << "-1 is capped too: nothing changes";
    EXPECT_EQ(Stored("TotalSlots"), 2u);
}

TEST_F(ConnectionSpeedTest, OkWithoutAChangeMarksNothing)
{
    EXPECT_FALSE(m_speed.Save(1, 1));
    ExpectUntouched();
}

TEST_F(ConnectionSpeedTest, TheNoticesAnswerStoresTheSpeedWithoutMarking)
{
    EXPECT_FALSE(IsConnectionTypeSet(m_settings));
    // Speed 1 is already stored, so the first call returns false and the second, with 2, returns
    // true. Unlike Save, this path leaves the slots, the files and the transcoder alone.
    EXPECT_FALSE(m_speed.SetConnectionType(1));
    EXPECT_TRUE(m_speed.SetConnectionType(2));
    EXPECT_EQ(Stored("ConnectionType"), 2u);
    EXPECT_EQ(Stored("TotalSlots"), 1u);
    EXPECT_TRUE(IsConnectionTypeSet(m_settings));
    ExpectUntouched();
}

TEST_F(ConnectionSpeedTest, AStoppedDatabaseKeepsTheSettingAndStillRestarts)
{
    // With the dispatcher stopped no row can be marked, so the count is 0 and no notice goes out.
    // Save must still return true, store both values and restart the transcoder.
    DispatchStop(GetDBDispatch());
    EXPECT_EQ(m_speed.MarkAllMediaForTranscode(1), 0);
    EXPECT_EQ(m_notifier.notices, 0);
    EXPECT_TRUE(m_speed.Save(2, 5));
    EXPECT_EQ(Stored("ConnectionType"), 2u);
    EXPECT_EQ(Stored("TotalSlots"), 5u);
    EXPECT_EQ(m_transcoder.starts, 1);
    EXPECT_EQ(m_notifier.notices, 0);
    EXPECT_EQ(ShownDecodeState(kAudio), 2);
}

} // namespace
