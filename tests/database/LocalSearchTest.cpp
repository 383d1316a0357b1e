/*
 * Checks the local file search against a small database of albums and files. Each test gets
 * freshly filled tables, plus a collection manager and a hit maker installed as current instances,
 * so that the search can turn file records into hits. A search is posted, the test waits until the
 * database is idle, and only then are the keys read from the collection. The last tests look at
 * the SQL text itself and at a search that has no collection to fill.
 */
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/live/LiveCollectionManager.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/search/LocalSearch.h"
#include "database/search/SearchHitMaker.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

// A hit as the picture side would make it, minus the picture.
class TestHit : public CLiveRecordObject<CT_FileInfo> {
public:
    explicit TestHit(const char* key) : CLiveRecordObject(key) {}
};

class TestHitMaker : public ISearchHitMaker {
public:
    std::unique_ptr<CLiveContainerObject> MakeSearchHit(const char* key,
                                                        std::unique_ptr<CT_FileInfo> record) override
    {
        // After release() the unique_ptr no longer deletes the record, so the hit is its only
        // holder from here on.
        auto hit = std::make_unique<TestHit>(key);
        hit->AttachRecord(record.release());
        return hit;
    }
};

// Albums start with A and files with F, and the files are numbered in the order the results are
// expected in, because hits come back sorted by FileGUID.
const std::string kPublic = "A0000000000000000000000000000001";
const std::string kPrivate = "A0000000000000000000000000000002";
const std::string kOffline = "A0000000000000000000000000000003";
const std::string kRemote = "A0000000000000000000000000000004";
const std::string kBeachAlbum = "A0000000000000000000000000000005";

const std::string kBeachFile = "F0000000000000000000000000000001";
const std::string kDogFile = "F0000000000000000000000000000002";
const std::string kRemoteBeach = "F0000000000000000000000000000003";
const std::string kLoneBeach = "F0000000000000000000000000000004";
const std::string kQuoteFile = "F0000000000000000000000000000005";
const std::string kPercentFile = "F0000000000000000000000000000006";
const std::string kUnderscoreFile = "F0000000000000000000000000000007";

class LocalSearchTest : public DispatchFixture {
protected:
    // The album types decide what can be found: files of types 0002, 0003 and 0000 turn up in the
    // tests below, those of type 0001 do not. Beach01.jpg and dog.jpg share the album whose
    // description holds BEACH, so one search can reach a file by two ways.
    void SetUp() override
    {
        DispatchFixture::SetUp();
        collection.reset(CSelfManagedCollection::Create("Search"));
        AddAlbum(kPublic, "0002", "Holidays", "");
        AddAlbum(kPrivate, "0003", "Pets", "");
        AddAlbum(kOffline, "0000", "Misc", "");
        AddAlbum(kRemote, "0001", "Friend's", "");
        AddAlbum(kBeachAlbum, "0002", "Summer", "Days at the BEACH");
        AddFile(kBeachFile, "Beach01.jpg", {kPublic, kBeachAlbum});
        AddFile(kDogFile, "dog.jpg", {kPrivate, kBeachAlbum});
        AddFile(kRemoteBeach, "beach-remote.jpg", {kRemote});
        AddFile(kLoneBeach, "beach-lone.jpg", {});
        AddFile(kQuoteFile, "Bob's 100% tan.jpg", {kOffline});
        AddFile(kPercentFile, "100 percent.jpg", {kOffline});
        AddFile(kUnderscoreFile, "aXb.jpg", {kOffline});
    }
    void TearDown() override
    {
        collection.reset();
        DispatchFixture::TearDown();
    }

    // Returns void because ASSERT_EQ needs that. A failed assertion leaves only this helper, and
    // SetUp goes on with the next row.
    static void AddAlbum(const std::string& guid, const std::string& type, const std::string& name,
                         const std::string& description)
    {
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(guid);
        album.AlbumTypeFlag.SetValue(type);
        album.AlbumName.SetValue(name);
        album.AlbumDescription.SetValue(description);
        ASSERT_EQ(DB_AddRecord(&album), 1);
    }

    static void AddFile(const std::string& guid, const std::string& name, const std::vector<std::string>& albums)
    {
        CT_FileInfo file;
        file.FileGUID.SetValue(guid);
        file.Name.SetValue(name);
        ASSERT_EQ(DB_AddRecord(&file), 1);
        for (const std::string& albumGuid : albums) {
            CT_AlbumToFiles link;
            link.AlbumGUID.SetValue(albumGuid);
            link.FileGUID.SetValue(guid);
            ASSERT_EQ(DB_AddRecord(&link), 1);
        }
    }

    // The keys of the hits of one search, in the collection's order.
    std::vector<std::string> Search(const std::string& text)
    {
        // One test may search several times with the same collection, so the hits of the search
        // before must go first.
        collection->RemoveAll();
        EXPECT_EQ(DB_SearchLocalDatabase(text, collection.get()), 1);
        // The 1 above only says that the search was posted. Without this wait the key list could
        // be read before the hits are in.
        EXPECT_TRUE(WaitForDatabaseIdle());
        std::vector<std::string> keys;
        collection->GetKeyList(keys);
        return keys;
    }

    CLiveCollectionManager sessionCollections;
    // Each scope is declared after the object it makes current, so it ends before that object is
    // destroyed. The collection comes last and is gone before all of them.
    CurrentInstance<CLiveCollectionManager>::Scope currentCollections{sessionCollections};
    TestHitMaker maker;
    CurrentInstance<ISearchHitMaker>::Scope currentMaker{maker};
    std::unique_ptr<CSelfManagedCollection> collection;
};

TEST_F(LocalSearchTest, FindsEachMatchingFileOfTheUsersAlbumsOnce)
{
    // Beach01.jpg by its name (and again through the BEACH album, yet once);
    // dog.jpg through its album's description; never the remote or lone file.
    EXPECT_EQ(Search("beach"), (std::vector<std::string> {kBeachFile, kDogFile}));
}

TEST_F(LocalSearchTest, HitCarriesItsFileRecord)
{
    // Only the file name holds BEACH01; the album description has BEACH without the digits, so
    // dog.jpg is no hit here.
    ASSERT_EQ(Search("beach01").size(), 1u);
    CLiveObject* object = nullptr;
    ASSERT_TRUE(collection->GetObjectByKey(kBeachFile.c_str(), &object));
    // The cast holds because TestHitMaker is the current maker and makes nothing but TestHit
    // objects.
    const auto* hit = static_cast<TestHit*>(object);
    ASSERT_NE(hit->GetTableRecord(), nullptr);
    EXPECT_EQ(hit->GetTableRecord()->Name.GetValue(), "Beach01.jpg");
    // Released after the last use of hit, which points to the same object.
    object->Release();
}

TEST_F(LocalSearchTest, EmptyTextListsEveryFileOfTheUsersAlbumsInGuidOrder)
{
    EXPECT_EQ(Search(""), (std::vector<std::string> {kBeachFile, kDogFile, kQuoteFile, kPercentFile,
                                                      kUnderscoreFile}));
}

TEST_F(LocalSearchTest, QuotesAndWildcardsInTheTextMatchLiterally)
{
    // Taken as a wildcard, 100% would also find "100 percent.jpg", and a lone % or _ would find
    // every file. The single quote also occurs in the album name "Friend's", but that album is of
    // type 0001 and adds no hit.
    const struct {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"bob's", {kQuoteFile}},
        {"'", {kQuoteFile}},
        {"100%", {kQuoteFile}},
        {"%", {kQuoteFile}},
        {"x_b", {}},
        {"_", {}},
        {"\\", {}},
        {"'; DROP TABLE FileInfo; --", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Search(c.text), c.expected) << c.text;
    EXPECT_EQ(Search("beach").size(), 2u) << "the tables are still there";
}

TEST_F(LocalSearchTest, StatementKeepsItsTabsAndUpperCasesTheText)
{
    // The quote is doubled for the SQL literal and the percent sign gets a backslash, so "it's 5%"
    // becomes IT''S 5\% between the two outer wildcards.
    const std::string statement = BuildLocalSearchStatement("it's 5%");
    EXPECT_NE(statement.find("AlbumInfo.AlbumGUID \t\t\t\t\t\tAND (AlbumInfo.AlbumTypeFlag = '0002'"),
              std::string::npos);
    EXPECT_NE(statement.find("LIKE '%IT''S 5\\%%' ESCAPE '\\' \t\t\t\t\t\tOR AlbumInfo.AlbumName"),
              std::string::npos);
    // "ORDER BY FileInfo.FileGUID" is 26 characters long, so this position means that the
    // statement ends with it.
    EXPECT_EQ(statement.rfind("ORDER BY FileInfo.FileGUID"), statement.size() - 26);
}

TEST_F(LocalSearchTest, NullCollectionFailsAndPostsStillAnswerOne)
{
    CSearchLocalDatabaseCmd nullCollection("beach", nullptr);
    // Run directly, the command reports its own failure as 0, while the posting function below
    // answers 1 for the same null collection.
    EXPECT_EQ(RunForResult(nullCollection), 0);
    EXPECT_EQ(DB_SearchLocalDatabase("beach", nullptr), 1);
    EXPECT_TRUE(WaitForDatabaseIdle());
}

} // namespace
