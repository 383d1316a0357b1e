/*
 * Checks how replies to a network search become entries in search albums and contacts in memory.
 * Except for the last test, which looks at the albums alone, each test creates an album, takes the
 * key of its file collection, builds a reply from Result() and File(), and hands it to a
 * CSearchReplyProcessor made for that key. The processor gets the key, not the collection, so the
 * album can be gone by the time a reply arrives. Contacts are reached through the global
 * ContactCollection, which the fixture points at its own collection for the length of one test.
 */
#include "core/live/BaseCollection.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/SearchResultObject.h"
#include "protocol/PublicShareMessages.h"
#include "tests/support/ChangeRecorder.h"
#include "tests/ui/account/search/SearchProfile.h"
#include "ui/account/search/SearchAlbums.h"
#include "ui/account/search/SearchReplyProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

constexpr const char* kAnn = "B0000000000000000000000000000001";
constexpr const char* kBen = "B0000000000000000000000000000002";
constexpr const char* kBlocked = "B0000000000000000000000000000003";

// Builds a complete result that passes the filters unless the caller picks a peer, file or rating
// that should not. The peer must be a full GUID, since its last digit becomes the user name: kAnn
// gives "user1" and "Alias 1". Addresses and ports all differ, so a value copied into the wrong
// contact field shows up.
std::unique_ptr<csm::SearchResult> Result(const std::string& peer, const std::string& file,
                                          const std::string& rating = "0001")
{
    auto result = std::make_unique<csm::SearchResult>();
    result->PeerGUID = peer;
    result->PeerMachineGUID = "E" + peer.substr(1);
    result->Username = "user" + peer.substr(31);
    result->Alias = "Alias " + peer.substr(31);
    result->ExternalIPAddress = "127.0.0.2";
    result->ExternalPort = 4100;
    result->InternalIPAddress = "127.0.0.3";
    result->InternalPort = 4200;
    result->HomeProxyNodeID = "7";
    result->HomeProxyHostname = "127.0.0.4";
    result->HomeProxyPort = 4300;
    result->IsFirewalled = true;
    result->AlbumDescriptions = {"Beach (summer)"};
    result->FileGUID = file;
    // A full GUID gives its last two digits, so File(5) is named "pic05.jpg". A shorter string is
    // used whole, because substr(30) would throw on the malformed "not a guid".
    const std::string tail = file.size() == 32 ? file.substr(30) : file;
    result->Name = "pic" + tail + ".jpg";
    result->ContentTypeFlag = "0001";
    result->RatingFlag = rating;
    result->FileDescription = "found " + tail;
    result->Ranking = 0.5;
    return result;
}

std::string File(int n)
{
    // One letter, 31 zero-padded digits and the closing null make exactly 33 characters.
    char guid[33];
    std::snprintf(guid, sizeof guid, "F%031d", n);
    return guid;
}

// Member order matters: m_albums refers to the collection declared just before it, and m_profile
// comes first so that it is destroyed last, after the collections. GoogleTest makes a new fixture
// for each test, so no album or contact carries over.
class SearchReplies : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_profile.IsOpen());
        ContactCollection = m_contacts.get();
    }
    // Runs before the members are destroyed, so the global never points at a deleted collection.
    void TearDown() override { ContactCollection = nullptr; }

    std::vector<std::string> Keys(CLiveCollection& collection) const
    {
        std::vector<std::string> keys;
        collection.GetKeyList(keys);
        return keys;
    }
    // Answers null when the member is unknown or the object found is not a contact. The record
    // belongs to the object that holder keeps, so the caller must keep holder alive while reading
    // it.
    CT_ContactBaseInfo* Contact(const std::string& guid, CLiveObjectPtr<CLiveObject>& holder) const
    {
        holder.Attach(FindContactObject(guid.c_str()));
        auto* contact = dynamic_cast<CLiveContactObject*>(holder.get());
        return contact ? contact->GetTableRecord() : nullptr;
    }

    SearchProfile m_profile;
    std::unique_ptr<CSelfManagedCollection> m_contacts{CSelfManagedCollection::Create()};
    std::unique_ptr<CSelfManagedCollection> m_albumCollection{CSelfManagedCollection::Create()};
    CSearchAlbums m_albums{*m_albumCollection};
    SearchReplySettings m_settings{SearchProfile::kClient, false};
};

} // namespace

// One reply: own, adult, blocked, malformed and repeated results are
// dropped; the rest arrive in one change with their match details, and
// their member is entered once as a contact in memory.
TEST_F(SearchReplies, ReplyKeepsWhatTheMemberMaySeeInOneChange)
{
    ASSERT_EQ(DB_AddBlockedContact(kBlocked, "pest"), 1);
    const auto files = m_albums.CreateSearchAlbum(false, "beach - Project Tulk Network");
    ASSERT_NE(files, nullptr);
    GuidKey key;
    ASSERT_TRUE(files->GetKey(&key));
    // Attached after the album is made and before the reply, so that it records only what the
    // reply changes.
    ChangeRecorder recorder(*files);

    std::vector<std::unique_ptr<csm::SearchResult>> reply;
    reply.push_back(Result(kAnn, File(1)));
    reply.push_back(Result(SearchProfile::kClient, File(2)));
    reply.push_back(Result(kAnn, File(3), "9999"));
    reply.push_back(Result(kBlocked, File(4)));
    // The same file as the first result but from another member: the file GUID alone decides what
    // is a repeat. Ben has no other result here, so the single contact counted below also shows
    // that a dropped result enters nobody.
    reply.push_back(Result(kBen, File(1)));
    reply.push_back(Result(kAnn, "not a guid"));
    reply.push_back(Result(kAnn, File(5)));
    // This result has no ranking but is still kept; its relevance is then expected to be 0.0.
    reply.back()->Ranking.reset();

    CSearchReplyProcessor processor(m_albums, key.c_str(), m_settings);
    // Of the seven results only File(1) and File(5) are left, both from kAnn.
    EXPECT_EQ(processor.ProcessReply(reply), 2);
    EXPECT_EQ(Keys(*files), (std::vector<std::string>{File(1), File(5)}));
    const auto changes = recorder.Take();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0][0], 0u); // added
    EXPECT_EQ(changes[0][1], 2u);

    CLiveObject* raw = nullptr;
    ASSERT_TRUE(files->GetObjectByKey(File(5).c_str(), &raw));
    CLiveObjectPtr<CLiveObject> hit;
    hit.Attach(raw);
    const auto* result = dynamic_cast<CSearchResultObject*>(hit.get());
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result->GetResultInfo(), nullptr);
    EXPECT_EQ(result->GetResultInfo()->relevance, 0.0);
    EXPECT_EQ(result->GetResultInfo()->texts, (std::vector<std::string>{"Beach (summer)"}));
    const CT_FileInfo* record = result->GetFileRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->OwnerClientGUID.GetValue(), kAnn);
    EXPECT_EQ(record->Name.GetValue(), "pic05.jpg");
    EXPECT_EQ(record->PathGUID.GetValue(), "00000000000000000000000000000000");
    EXPECT_EQ(record->IsLocalFile.GetValue(), 0);
    EXPECT_EQ(record->DecodeState.GetValue(), 2);
    // Result() sends no date, so the processor has to supply one; 17 is the length of a date such
    // as "20261201 10:00:00".
    EXPECT_EQ(record->Date.GetValue().size(), 17u);

    EXPECT_EQ(m_contacts->GetCount(), 1);
    CLiveObjectPtr<CLiveObject> holder;
    const CT_ContactBaseInfo* ann = Contact(kAnn, holder);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->Username.GetValue(), "user1");
    EXPECT_EQ(ann->ExternalHostname.GetValue(), "127.0.0.2");
    EXPECT_EQ(ann->HomeProxyPort.GetValue(), 4300);
    EXPECT_EQ(ann->StatusFlag.GetValue(), "0001");
    EXPECT_EQ(ann->ThemToMeTypeFlag.GetValue(), "0001");

    // All of a second reply filtered: nothing to show, so the answer is 0
    // and the album gets "No results were found".
    std::vector<std::unique_ptr<csm::SearchResult>> filtered;
    // One result falls to the own-file rule and one to the adult rule. The answer is 0 although
    // the first reply put two files in this same album.
    filtered.push_back(Result(SearchProfile::kClient, File(6)));
    filtered.push_back(Result(kAnn, File(7), "9999"));
    CSearchReplyProcessor second(m_albums, key.c_str(), m_settings);
    EXPECT_EQ(second.ProcessReply(filtered), 0);
}

// A member already known is updated in place, shown online, not doubled.
TEST_F(SearchReplies, KnownContactIsUpdatedOnce)
{
    auto known = std::make_unique<CT_ContactBaseInfo>();
    known->UserGUID.SetValue(kAnn);
    known->Username.SetValue("old");
    known->StatusFlag.SetValue("0000");
    // Differs from the "0001" that a newly entered contact gets in the test above, so finding
    // "0002" afterwards proves that the update left this field alone while it replaced the name
    // and status.
    known->ThemToMeTypeFlag.SetValue("0002");
    ASSERT_GT(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(known)), 0);

    const auto files = m_albums.CreateSearchAlbum(false, "x - Project Tulk Network");
    GuidKey key;
    ASSERT_TRUE(files->GetKey(&key));
    std::vector<std::unique_ptr<csm::SearchResult>> reply;
    // Two hits from one member, so the contact count would show an entry made per result.
    reply.push_back(Result(kAnn, File(1)));
    reply.push_back(Result(kAnn, File(2)));
    CSearchReplyProcessor processor(m_albums, key.c_str(), m_settings);
    EXPECT_EQ(processor.ProcessReply(reply), 2);

    EXPECT_EQ(m_contacts->GetCount(), 1);
    CLiveObjectPtr<CLiveObject> holder;
    const CT_ContactBaseInfo* ann = Contact(kAnn, holder);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->Username.GetValue(), "user1");
    EXPECT_EQ(ann->StatusFlag.GetValue(), "0001");
    EXPECT_EQ(ann->ThemToMeTypeFlag.GetValue(), "0002");
}

// Find-alike: the source first at -1000, its other copies never, own
// files allowed.
TEST_F(SearchReplies, FindAlikeListsTheSourceFirstAndOnce)
{
    const std::string sourceKey = File(9);
    // Not in a collection: the holder's reference is its only one.
    CLiveObjectPtr<CSearchResultObject> source(std::make_unique<CSearchResultObject>(sourceKey.c_str()).release());
    auto sourceRecord = std::make_unique<CT_FileInfo>();
    sourceRecord->FileGUID.SetValue(sourceKey);
    sourceRecord->Name.SetValue("source.jpg");
    // The released pointer passes to the source object, which owns the record from here on.
    source->SetFileRecord(sourceRecord.release());
    auto sourceInfo = std::make_unique<SearchMatchInfo>();
    // The text and the name "source.jpg" differ from what Result() gives ("Beach (summer)" and
    // "pic09.jpg"), so the checks at the end can tell the source's own entry from the copy in the
    // reply.
    sourceInfo->texts = {"Origin"};
    source->SetMatchInfo(std::move(sourceInfo));

    const auto files = m_albums.CreateSearchAlbum(false, "source.jpg - Twinspot", source.get());
    GuidKey key;
    ASSERT_TRUE(files->GetKey(&key));
    std::vector<std::unique_ptr<csm::SearchResult>> reply;
    reply.push_back(Result(kAnn, sourceKey));
    // The same settings dropped an own file in the first test; here it stays, because the album
    // was created with a source.
    reply.push_back(Result(SearchProfile::kClient, File(2)));
    reply.push_back(Result(kAnn, File(3)));
    CSearchReplyProcessor processor(m_albums, key.c_str(), m_settings);
    // The three are the source, File(2) and File(3); kAnn's copy of the source is the one left
    // out.
    EXPECT_EQ(processor.ProcessReply(reply), 3);
    EXPECT_EQ(Keys(*files), (std::vector<std::string>{sourceKey, File(2), File(3)}));

    CLiveObject* raw = nullptr;
    ASSERT_TRUE(files->GetObjectByKey(sourceKey.c_str(), &raw));
    CLiveObjectPtr<CLiveObject> first;
    first.Attach(raw);
    const auto* hit = dynamic_cast<CSearchResultObject*>(first.get());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetResultInfo()->relevance, -1000.0);
    EXPECT_EQ(hit->GetResultInfo()->texts, (std::vector<std::string>{"Origin"}));
    EXPECT_EQ(hit->GetFileRecord()->Name.GetValue(), "source.jpg");
}

// Removal by the ids the collection holds: after one album went, clearing
// takes all the others, and a late reply for a cleared album adds nothing.
TEST_F(SearchReplies, ClearAfterRemovalTakesEveryAlbumAndIgnoresLateReplies)
{
    std::vector<std::string> keys;
    for (int i = 0; i < 3; ++i) {
        // The first album is of the other kind, so clearing is tested on a mix of both.
        const auto files = m_albums.CreateSearchAlbum(i == 0, "search " + std::to_string(i));
        ASSERT_NE(files, nullptr);
        GuidKey key;
        ASSERT_TRUE(files->GetKey(&key));
        // Copied to a string because the GuidKey ends with this pass of the loop, while the keys
        // are needed after the albums are gone.
        keys.emplace_back(key.c_str());
        std::vector<std::unique_ptr<csm::SearchResult>> reply;
        reply.push_back(Result(kAnn, File(10 + i)));
        CSearchReplyProcessor processor(m_albums, keys.back(), m_settings);
        ASSERT_EQ(processor.ProcessReply(reply), 1);
    }
    std::vector<int> ids;
    m_albumCollection->GetIds(ids);
    ASSERT_EQ(ids.size(), 3u);

    CT_FileInfo found;
    // File(11) is in the second album only (the loop stored 10, 11 and 12), so the lookup has to
    // go past the first album.
    EXPECT_TRUE(m_albums.FindSearchResultRecord(File(11), found));
    EXPECT_EQ(found.Name.GetValue(), "pic11.jpg");
    m_albums.RemoveFromSearchResults(File(11));
    EXPECT_FALSE(m_albums.FindSearchResultRecord(File(11), found));

    // Ids are taken before any removal and name an album directly, so they do not shift as a
    // position in the list would.
    EXPECT_TRUE(m_albums.RemoveSearchAlbum(ids[0]));
    m_albums.ClearSearchResults();
    EXPECT_EQ(m_albumCollection->GetCount(), 0);
    for (const std::string& key : keys)
        EXPECT_EQ(m_albums.FindFiles(key), nullptr);

    std::vector<std::unique_ptr<csm::SearchResult>> late;
    // Ben appears nowhere earlier in this test, so his absence from the contacts shows that the
    // late reply was dropped before any member was entered; kAnn is already there and would prove
    // nothing.
    late.push_back(Result(kBen, File(20)));
    CSearchReplyProcessor processor(m_albums, keys[2], m_settings);
    EXPECT_EQ(processor.ProcessReply(late), 0);
    CLiveObjectPtr<CLiveObject> holder;
    EXPECT_EQ(Contact(kBen, holder), nullptr);
}

// Albums carry the kind and name of their search under a fresh GUID each.
TEST_F(SearchReplies, AlbumsAreNamedAndTypedPerSearch)
{
    // Kind and name are the same on purpose, which leaves the GUID as the only thing that can tell
    // the two albums apart.
    const auto a = m_albums.CreateSearchAlbum(true, "beach - My Albums");
    const auto b = m_albums.CreateSearchAlbum(true, "beach - My Albums");
    GuidKey ka;
    GuidKey kb;
    ASSERT_TRUE(a->GetKey(&ka));
    ASSERT_TRUE(b->GetKey(&kb));
    EXPECT_STRNE(ka.c_str(), kb.c_str());
    std::vector<CLiveObject*> albums;
    m_albumCollection->GetObjects(albums);
    ASSERT_EQ(albums.size(), 2u);
    const auto* record = dynamic_cast<CLiveAlbumObject*>(albums[0])->GetTableRecord();
    // The key of the returned file collection is the album's own GUID; that link lets a processor
    // find the album from the key alone.
    EXPECT_EQ(record->AlbumGUID.GetValue(), ka.c_str());
    EXPECT_EQ(record->AlbumName.GetValue(), "beach - My Albums");
    EXPECT_EQ(record->AlbumTypeFlag.GetValue(), "0006");
    // GetObjects hands out references with the pointers, and they are given back here once the
    // record has been read.
    ReleaseLiveObjects(albums);
}
