/*
 * Drives CSearchService end to end on a SearchProfile and checks the albums it leaves in a shared
 * collection, the hits inside them and the messages sent to the thumbnail view. A search creates
 * its album first and fills it later, so a test waits for the closing message before it reads
 * hits. Other tests fill albums directly and reach the service through CurrentInstance, the way a
 * cancelled download or the player's lookup does. Album records and their files are tied together
 * by the album's GUID key.
 */
#include "app/services/SearchResultLookup.h"
#include "app/services/TransferHost.h"
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveEvent.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/text/Guid.h"
#include "core/threads/PPL_Event.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"
#include "platform/Registry.h"
#include "protocol/PublicShareMessages.h"
#include "tests/support/WaitFor.h"
#include "tests/ui/account/search/SearchProfile.h"
#include "tests/ui/account/search/ShareHostRecorder.h"
#include "transfers/TransferManager.h"
#include "ui/account/search/SearchService.h"
#include "ui/controls/UiEvents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace search_service_test {

constexpr const char* kDate = "20261201 10:00:00";

// The messages the thumbnail view gets, as (key, text).
class CollectionMessages {
public:
    // Subscribing in the constructor means that an object made before StartSearch also gets the
    // first "Searching..." message.
    CollectionMessages() : m_cookie(EV_UI_SET_COLLECTION_MESSAGE.Event()->SubscribeEvent(m_signal.get())) {}
    ~CollectionMessages() { EV_UI_SET_COLLECTION_MESSAGE.Event()->Unsubscribe(m_cookie); }

    // The next message, waiting for it; empty texts when none came.
    std::pair<std::string, std::string> Next()
    {
        // The signal may stand for a message taken already: look again after
        // each wake until the bound.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        // PopArgs is tried before each wait, so a message queued before the call is returned
        // without sleeping. The deadline is tested only between waits, so a call can last longer
        // than kWaitMs.
        while (std::chrono::steady_clock::now() < deadline) {
            if (ArgList* args = EV_UI_SET_COLLECTION_MESSAGE.Event()->PopArgs(m_cookie)) {
                const auto values = EV_UI_SET_COLLECTION_MESSAGE.Read(*args).value();
                std::pair<std::string, std::string> message{std::get<0>(values), std::get<1>(values)};
                // The pair already holds its own copies of both texts, so args can be released
                // before the return.
                args->Release();
                return message;
            }
            (void)m_signal->Wait(kWaitMs);
        }
        return {};
    }

private:
    // Must stay declared above m_cookie: members are initialised in declaration order, and the
    // constructor passes this event to SubscribeEvent while it sets m_cookie.
    std::unique_ptr<PPL_Event> m_signal{PPL_CreateEvent(false, false)};
    std::uint32_t m_cookie;
};

// Gives each test an open profile, fresh settings, a recording host and an empty album collection.
// Tests build CSearchService as a local variable, so it is destroyed before TearDown closes the
// settings it refers to, and before the members it uses.
class SearchServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(m_profile.IsOpen());
        // Resetting before Open keeps values written by an earlier test out of this one; TearDown
        // resets again for the next.
        platform::RegistryReset();
        ASSERT_TRUE(m_settings.Open("Software\\Test\\User", nullptr));
        m_settings.RegisterString("ClientGUID", "Network", SearchProfile::kClient, true);
        m_settings.RegisterDWORD("ShowAdultContent", "Images", 0, true);
    }
    void TearDown() override
    {
        m_settings.Close();
        platform::RegistryReset();
    }

    SearchProfile m_profile;
    CLiveOption m_settings;
    ShareHostRecorder m_host;
    std::unique_ptr<CSelfManagedCollection> m_albums{CSelfManagedCollection::Create()};
};

// A search of the own albums finds file names, album names and album
// descriptions, and says "No results were found" once the database has answered,
// whatever it found.
TEST_F(SearchServiceTest, LocalSearchMatchesNamesDescriptionsAndAlbumsThenSaysDone)
{
    // "SEA" can match only the album name Seaside, ignoring case, and so finds dunes.jpg.
    // "harbour" occurs only in Town's description, and so finds beach.jpg and market.jpg. No file
    // name contains either text.
    m_profile.AddAlbum("A0000000000000000000000000000001", "0002", "0001", "Seaside", "");
    m_profile.AddAlbum("A0000000000000000000000000000002", "0003", "0001", "Town", "old harbour");
    const std::string byName = m_profile.AddFile("F0000000000000000000000000000001", "beach.jpg", "0001", 2, kDate);
    const std::string byAlbum = m_profile.AddFile("F0000000000000000000000000000002", "dunes.jpg", "0001", 2, kDate);
    const std::string other = m_profile.AddFile("F0000000000000000000000000000003", "market.jpg", "0001", 2, kDate);
    m_profile.Link("A0000000000000000000000000000002", byName);
    m_profile.Link("A0000000000000000000000000000001", byAlbum);
    m_profile.Link("A0000000000000000000000000000002", other);

    CollectionMessages messages;
    CSearchService search(*m_albums, m_host, m_settings);
    search.StartSearch(true, "SEA");
    std::vector<CLiveObject*> albums;
    m_albums->GetObjects(albums);
    ASSERT_EQ(albums.size(), 1u);
    const CT_AlbumInfo* album = dynamic_cast<CLiveAlbumObject*>(albums[0])->GetTableRecord();
    // The album is named after the search text as typed, followed by " - My Albums", and is in the
    // collection as soon as StartSearch returns.
    EXPECT_EQ(album->AlbumName.GetValue(), "SEA - My Albums");
    EXPECT_EQ(album->AlbumTypeFlag.GetValue(), "0006");
    // Copied out because the record is reached through the album object, which is released on the
    // next line.
    const std::string key = album->AlbumGUID.GetValue();
    ReleaseLiveObjects(albums);

    EXPECT_EQ(messages.Next(), std::make_pair(key, std::string("Searching...")));
    // Also the point of synchronisation: the hits are read below only after this message has come.
    // The text is the same although one file was found.
    EXPECT_EQ(messages.Next(), std::make_pair(key, std::string("Search complete.  No results were found.")));
    const auto files = search.Albums().FindFiles(key);
    ASSERT_NE(files, nullptr);
    std::vector<std::string> keys;
    files->GetKeyList(keys);
    EXPECT_EQ(keys, (std::vector<std::string>{byAlbum}));

    search.StartSearch(true, "harbour");
    m_albums->GetObjects(albums);
    // A second search adds an album and leaves the first in place, so the new one is at index 1.
    ASSERT_EQ(albums.size(), 2u);
    const std::string second = dynamic_cast<CLiveAlbumObject*>(albums[1])->GetTableRecord()->AlbumGUID.GetValue();
    ReleaseLiveObjects(albums);
    EXPECT_EQ(messages.Next().second, "Searching...");
    EXPECT_EQ(messages.Next(), std::make_pair(second, std::string("Search complete.  No results were found.")));
    search.Albums().FindFiles(second)->GetKeyList(keys);
    EXPECT_EQ(keys, (std::vector<std::string>{byName, other})) << "by their album's description";
}

// A picture without a signature makes no find-alike album.
TEST_F(SearchServiceTest, FindAlikeWithoutSignatureMakesNoAlbum)
{
    CSearchService search(*m_albums, m_host, m_settings);
    // This GUID is never added to the profile, so there is neither a stored signature nor a
    // picture to make one from.
    auto record = std::make_unique<CT_FileInfo>();
    record->FileGUID.SetValue("F0000000000000000000000000000009");
    record->Date.SetValue(kDate);
    CLiveObjectPtr<CLiveThumbObject> picture(
        std::make_unique<CLiveThumbObject>("F0000000000000000000000000000009").release());
    // release() hands the record over, so the picture owns it from here on.
    picture->SetFileRecord(record.release());
    search.StartVuvuRarevSearch(*picture);
    EXPECT_EQ(m_albums->GetCount(), 0);
}

// A cancelled download is named by its transfer's key; its file's hit leaves
// every search album, the other hits stay.
TEST_F(SearchServiceTest, ACancelledDownloadsHitLeavesEverySearchAlbum)
{
    CSearchService search(*m_albums, m_host, m_settings);
    // The transfer manager below is given no search service, so the cancel reaches these albums
    // through the current instance. Declared after search, the scope ends before the service is
    // destroyed.
    const CurrentInstance<ISearchService>::Scope current(search);
    const std::string cancelled = "F0000000000000000000000000000011";
    const std::string kept = "F0000000000000000000000000000012";
    std::vector<std::shared_ptr<CSelfManagedCollection>> albums;
    // One network album and one local album, each holding both files: of the four hits, the cancel
    // must remove two.
    for (const bool local : {false, true}) {
        albums.push_back(search.Albums().CreateSearchAlbum(local, "beach"));
        ASSERT_NE(albums.back(), nullptr);
        for (const std::string& file : {cancelled, kept})
            ASSERT_GE(albums.back()->AddObject(new CLiveThumbObject(file.c_str())), 0);
    }

    CTransferHost host;
    CTransferManager transfers(host);
    std::string id;
    std::string other;
    transfers.AddDownload(cancelled, SearchProfile::kClient, "a.jpg", TransferPicture, SinkPicturePipe, id);
    transfers.AddDownload(kept, SearchProfile::kClient, "b.jpg", TransferPicture, SinkPicturePipe, other);
    // Guards the premise of the test: if the transfer's key equalled the file's GUID, a cancel
    // that looked for hits by the wrong one of the two would still pass.
    ASSERT_NE(id, cancelled);
    transfers.CancelDownload(id);
    for (const auto& files : albums) {
        EXPECT_FALSE(files->ContainsKey(cancelled.c_str()));
        EXPECT_TRUE(files->ContainsKey(kept.c_str())) << "another file's download goes on";
    }
    CT_FileInfo record;
    EXPECT_FALSE(search.Albums().FindSearchResultRecord(cancelled, record));
    EXPECT_EQ(m_albums->GetCount(), 2) << "the albums stay";
    // Ends the remaining download before the manager and its host go out of scope.
    transfers.CancelDownload(other);
}

// The media player reaches the session's hits through its own interface: a
// contact's file is found by its GUID with its owner, in whichever album
// holds it, until that album is removed or the albums are cleared.
TEST_F(SearchServiceTest, ThePlayerFindsAHitsRecordUntilItsAlbumGoes)
{
    CSearchService search(*m_albums, m_host, m_settings);
    const CurrentInstance<ISearchResultLookup>::Scope current(search);
    // Taken from CurrentInstance instead of from search, so the calls below go the way a caller
    // without access to CSearchService goes.
    const ISearchResultLookup& lookup = *CurrentInstance<ISearchResultLookup>::Get();
    const std::string peer = "B0000000000000000000000000000001";
    const std::vector<std::string> files = {"F0000000000000000000000000000021", "F0000000000000000000000000000022"};
    // Each pass makes a new album although the name is the same, so each file is in an album of
    // its own.
    for (const std::string& file : files) {
        const auto album = search.Albums().CreateSearchAlbum(false, "harbour - Project Tulk Network");
        ASSERT_NE(album, nullptr);
        GuidKey key;
        // Replies are stored by album key, not by name, which would be ambiguous here.
        ASSERT_TRUE(album->GetKey(&key));
        csm::PublicSearchResponse reply;
        auto result = std::make_unique<csm::SearchResult>();
        result->PeerGUID = peer;
        result->FileGUID = file;
        // The last two characters of the 32-character GUID make the name unique: "...21" gives
        // "quay21.mp3" and "...22" gives "quay22.mp3".
        result->Name = "quay" + file.substr(30) + ".mp3";
        result->RatingFlag = "0001";
        reply.Results.push_back(std::move(result));
        // The return value is the number of hits stored, one for each reply here.
        ASSERT_EQ(search.StorePublicSearchResults(key.c_str(), reply), 1);
    }

    CT_FileInfo record;
    // files[1] is only in the second album, so the lookup has to search beyond the first.
    ASSERT_TRUE(lookup.FindSearchResultRecord(files[1], record));
    EXPECT_EQ(record.FileGUID.GetValue(), files[1]);
    EXPECT_EQ(record.Name.GetValue(), "quay22.mp3");
    EXPECT_EQ(record.OwnerClientGUID.GetValue(), peer);
    EXPECT_FALSE(lookup.FindSearchResultRecord("F0000000000000000000000000000099", record));

    std::vector<int> ids;
    m_albums->GetIds(ids);
    ASSERT_EQ(ids.size(), 2u);
    // Removal goes by the collection's id, not by the album's key. ids[1] is the second album, the
    // one with files[1].
    ASSERT_TRUE(search.RemoveSearchAlbum(ids[1]));
    EXPECT_FALSE(lookup.FindSearchResultRecord(files[1], record));
    EXPECT_TRUE(lookup.FindSearchResultRecord(files[0], record)) << "the other album stays";
    search.ClearSearchResults();
    EXPECT_FALSE(lookup.FindSearchResultRecord(files[0], record));
}

} // namespace search_service_test
