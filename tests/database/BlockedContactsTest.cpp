/*
 * Checks the list of blocked contacts, its in-memory cache and the list of ignored folders against
 * a live database. Two questions are asked throughout: DB_IsBlockedContact answers from the table,
 * and DB_IsBlockedContactCached answers from the cache once that is loaded. The cache outlives a
 * single test, so the fixture resets it each time. Its helpers can write rows or drop the table
 * past the blocking functions, which makes table and cache disagree on purpose and so shows which
 * of them gave an answer.
 */
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "database/people/BlockedContactCache.h"
#include "database/people/BlockedContactCmds.h"
#include "database/people/BlockedContactObject.h"
#include "database/people/BlockedContacts.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/GuidCache.h"
#include "database/watched/IgnoredFolderCmds.h"
#include "database/watched/IgnoredFolderFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FunctionCmd.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tulk::test;

namespace blocked_contacts_test {

// The keys must be 32 upper-case hex digits. Any looser text is refused by the blocking functions,
// and a test using one would see 0 for the wrong reason.
const std::string kAlice = "A0000000000000000000000000000001";
const std::string kBob = "B0000000000000000000000000000002";
const std::string kCarol = "C0000000000000000000000000000003";

class BlockedContactsTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        // The cache is reset after the base set-up, so that entries loaded by an earlier test
        // cannot answer for this test's table.
        DispatchFixture::SetUp();
        InitBlockedContactCache();
    }

    static int Rows()
    {
        // The record stays empty; it only tells the count which table to read.
        const CT_BlockedContacts table;
        return DB_CountAllRows(&table);
    }

    // Runs SQL on the database thread, past the blocking functions and so
    // past the cache.
    static bool RunSql(const std::string& sql)
    {
        // The lambda refers to the caller's text and the command lives on this stack frame, so the
        // helper relies on RunDbCommandNow returning only after the command has run.
        FunctionCmd command([&sql] { return GetLiveDB()->ExecSQL(sql) ? 1 : 0; });
        return RunDbCommandNow(command);
    }

    // A row written past the blocking functions, which the cache never sees.
    static void InsertBehindCache(const std::string& userGuid)
    {
        CT_BlockedContacts record;
        record.UserGUID.SetValue(userGuid);
        ASSERT_EQ(DB_AddRecord(&record), 1);
        // The direct test proves that the row is in the table, so a later 0 from the cached test
        // can only come from the cache.
        ASSERT_EQ(DB_IsBlockedContact(userGuid), 1);
    }

    // Without the table every later read, insert and delete on it fails, which is how the tests
    // provoke database errors.
    static void DropTable() { ASSERT_TRUE(RunSql("DROP TABLE BlockedContacts")); }

    static void RestoreTable()
    {
        const CT_BlockedContacts table;
        // The new table is empty: rows from before the drop do not come back.
        FunctionCmd command([&table] { return GetLiveDB()->CreateTable(table) ? 1 : 0; });
        ASSERT_TRUE(RunDbCommandNow(command));
    }
};

TEST_F(BlockedContactsTest, DirectTestAnswersFromTheTable)
{
    EXPECT_EQ(DB_IsBlockedContact(kAlice), 0);
    ASSERT_EQ(DB_AddBlockedContact(kAlice, "Alice"), 1);
    EXPECT_EQ(DB_IsBlockedContact(kAlice), 1);
    EXPECT_EQ(DB_IsBlockedContact(kBob), 0);

    // Blocking again is refused by the table, yet the call answers 1.
    EXPECT_EQ(DB_AddBlockedContact(kAlice, "Alice again"), 1);
    // One row is left, and the checks below find the name "Alice" in it, so the second call did
    // not overwrite the first.
    EXPECT_EQ(Rows(), 1);

    const std::unique_ptr<CSelfManagedCollection> list(CSelfManagedCollection::Create("blocked"));
    ASSERT_TRUE(DB_GetAllBlockedContacts(list.get()));
    ASSERT_EQ(list->GetCount(), 1);
    std::vector<CLiveObject*> objects;
    list->GetObjects(objects);
    // The checked cast gives null for an object of another type, which the next assertion catches
    // before the record is read.
    const auto* contact = dynamic_cast<CBlockedContactObject*>(objects.at(0));
    ASSERT_NE(contact, nullptr);
    const CT_BlockedContacts* record = contact->GetTableRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->UserGUID.GetValue(), kAlice);
    EXPECT_EQ(record->UserName.GetValue(), "Alice");
    EXPECT_EQ(record->ReasonBlockedFlag.GetValue(), "0001");
    // Only the length is checked, as the value depends on the clock: 8 date digits, a space and 8
    // time characters make 17.
    EXPECT_EQ(record->DateBlocked.GetValue().size(), 17U); // "YYYYMMDD HH:MM:SS"
    // Given back only after the last use of contact and record, since contact is one of these
    // objects and record came from it.
    ReleaseLiveObjects(objects);

    ASSERT_TRUE(DB_DeleteBlockedContact(kAlice));
    EXPECT_EQ(DB_IsBlockedContact(kAlice), 0);
}

TEST_F(BlockedContactsTest, TextsThatAreNoGuidAreNeitherBlockedNorBlockable)
{
    // An empty row key must not make the empty text count as blocked.
    CT_BlockedContacts emptyRow;
    // This row goes in past the blocking functions and is the single row that both counts below
    // must still find.
    ASSERT_EQ(DB_AddRecord(&emptyRow), 1);
    // The text starting with G has the right length and fails on its first character alone, so a
    // check of the length would not be enough.
    const std::string texts[] = {
        "",
        "a0000000000000000000000000000001",  // lower case
        "A000000000000000000000000000001",   // 31 characters
        "A00000000000000000000000000000012", // 33 characters
        "G0000000000000000000000000000001",
        "A' OR '1'='1' --00000000000000000",
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(DB_AddBlockedContact(text, "x"), 0) << text;
        EXPECT_EQ(DB_IsBlockedContact(text), 0) << text;
        EXPECT_EQ(DB_IsBlockedContactCached(text), 0) << text;
    }
    EXPECT_EQ(Rows(), 1);

    CT_BlockedContacts badRecord;
    badRecord.UserGUID.SetValue("not a guid");
    // The command is run without DB_AddBlockedContact in front of it, so the refusal must come
    // from the command itself. The true result does not tell whether a row was written; the count
    // does.
    CAddBlockedContactCmd command(&badRecord);
    ASSERT_TRUE(RunDbCommandNow(command));
    EXPECT_EQ(Rows(), 1);
}

TEST_F(BlockedContactsTest, CacheLoadsOnFirstUseAndFollowsBlocksAndUnblocks)
{
    // Alice is blocked while the cache is unloaded, so the first cached test can only learn of her
    // by reading the table.
    ASSERT_EQ(DB_AddBlockedContact(kAlice, "Alice"), 1);
    EXPECT_FALSE(BlockedContactCache::Get().IsLoaded()); // blocking does not load it
    EXPECT_EQ(DB_IsBlockedContactCached(kAlice), 1);
    EXPECT_TRUE(BlockedContactCache::Get().IsLoaded());

    // The cached test no longer reads the table: a row written behind the
    // cache's back stays unseen.
    InsertBehindCache(kCarol);
    EXPECT_EQ(DB_IsBlockedContactCached(kCarol), 0);

    // Bob comes after the load, so a 1 for him shows that blocking also updates a loaded cache.
    ASSERT_EQ(DB_AddBlockedContact(kBob, "Bob"), 1);
    EXPECT_EQ(DB_IsBlockedContactCached(kBob), 1);
    ASSERT_TRUE(DB_DeleteBlockedContact(kAlice));
    EXPECT_EQ(DB_IsBlockedContactCached(kAlice), 0);

    // Two rows are left here, Bob's and the one for Carol that the cache never saw; both must go.
    DB_DeleteAllBlockedContacts();
    EXPECT_EQ(Rows(), 0);
    for (const std::string& guid : {kAlice, kBob, kCarol})
        EXPECT_EQ(DB_IsBlockedContactCached(guid), 0) << guid;
}

TEST_F(BlockedContactsTest, FailedLoadLeavesTheCacheUnloadedAndAsksTheTable)
{
    DropTable();
    // Neither the load nor the table can answer now, so the result is 0. Were the cache marked as
    // loaded with an empty list, it would go on answering 0 after the table is back.
    EXPECT_EQ(DB_IsBlockedContactCached(kAlice), 0);
    EXPECT_FALSE(BlockedContactCache::Get().IsLoaded());

    RestoreTable();
    InsertBehindCache(kAlice);
    EXPECT_EQ(DB_IsBlockedContactCached(kAlice), 1); // the next test loads it
    EXPECT_TRUE(BlockedContactCache::Get().IsLoaded());
}

TEST_F(BlockedContactsTest, CacheChangesOnlyWhenTheTableDid)
{
    ASSERT_EQ(DB_AddBlockedContact(kAlice, "Alice"), 1);
    // Loads the cache while the table still exists, so that the failures below have entries they
    // could wrongly change.
    ASSERT_EQ(DB_IsBlockedContactCached(kAlice), 1);
    DropTable();

    // True comes back although nothing was deleted, so only the cached answer shows that a failed
    // delete leaves the entry in place.
    ASSERT_TRUE(DB_DeleteBlockedContact(kAlice)); // the delete fails
    EXPECT_EQ(DB_IsBlockedContactCached(kAlice), 1);
    EXPECT_EQ(DB_AddBlockedContact(kBob, "Bob"), 1); // the insert fails
    EXPECT_EQ(DB_IsBlockedContactCached(kBob), 0);
    DB_DeleteAllBlockedContacts();
    EXPECT_EQ(DB_IsBlockedContactCached(kAlice), 1);
}

TEST_F(BlockedContactsTest, LoadOvertakenByAChangeIsRefused)
{
    BlockedContactCache& cache = BlockedContactCache::Get();
    // A load takes the mark first, then reads the table, then hands over the rows with that mark.
    // A change in between makes the mark stale, and accepting the empty list here would lose
    // Alice's block.
    const auto mark = cache.ChangeMark();
    cache.Added(kAlice); // a block that the read may have missed
    EXPECT_FALSE(cache.Load({}, mark));
    EXPECT_FALSE(cache.IsLoaded());
    // With a fresh mark the list counts as complete: Alice is not in it, so Find answers false for
    // her despite the earlier Added.
    EXPECT_TRUE(cache.Load({kBob}, cache.ChangeMark()));
    EXPECT_EQ(cache.Find(kBob), true);
    EXPECT_EQ(cache.Find(kAlice), false);

    InitBlockedContactCache(); // a new session starts unloaded
    // An empty optional means "not loaded", which differs from false, the answer of a loaded cache
    // that lacks the GUID.
    EXPECT_EQ(cache.Find(kBob), std::nullopt);
}

TEST_F(BlockedContactsTest, ThreadsBlockingAndTestingAgreeWithTheTable)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 12;
    auto guidOf = [](int thread, int index) {
        char text[33];
        // Two fields of 16 digits fill the 32 characters, and the buffer's 33rd holds the
        // terminator. The digits must be upper case: index 9 ends in A, and a lower-case a would
        // be refused.
        std::snprintf(text, sizeof text, "%016X%016X", static_cast<unsigned>(thread + 1),
                      static_cast<unsigned>(index + 1));
        return std::string(text);
    };
    // Blocked before the first cached test, so that the load races the changes.
    for (int t = 0; t < kThreads; ++t)
        ASSERT_EQ(DB_AddBlockedContact(guidOf(t, 0), "early"), 1);

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is copied because the loop goes on changing it; guidOf may be referred
        // to, as the threads are joined before it goes away.
        threads.emplace_back([t, &guidOf] {
            for (int i = 1; i < kPerThread; ++i) {
                // Each thread changes only its own GUIDs, so the final state does not depend on
                // how the threads interleave.
                const std::string guid = guidOf(t, i);
                static_cast<void>(DB_IsBlockedContactCached(guid));
                static_cast<void>(DB_AddBlockedContact(guid, "late"));
                // Reads a GUID that the neighbouring thread is changing; thread 3 wraps round to
                // thread 0. The answer depends on timing and is therefore dropped.
                static_cast<void>(DB_IsBlockedContactCached(guidOf((t + 1) % kThreads, i)));
                if (i % 3 == 0)
                    static_cast<void>(DB_DeleteBlockedContact(guid));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_TRUE(BlockedContactCache::Get().IsLoaded());
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kPerThread; ++i) {
            const std::string guid = guidOf(t, i);
            // Indexes 3, 6 and 9 were unblocked again. Index 0 is also divisible by 3, but the
            // threads start at 1 and never touch it, so it stays blocked.
            const int expected = i % 3 == 0 && i > 0 ? 0 : 1;
            EXPECT_EQ(DB_IsBlockedContact(guid), expected) << guid;
            EXPECT_EQ(DB_IsBlockedContactCached(guid), expected) << guid;
        }
    }
}

using IgnoredFoldersTest = DispatchFixture;

TEST_F(IgnoredFoldersTest, FoldersAreListedOnceAndReadIntoTheMap)
{
    CGuidCache folders;
    ASSERT_TRUE(folders.Init());
    // An entry from before the read shows that DB_GetAllIgnored adds to the map and does not clear
    // it.
    ASSERT_TRUE(folders.Set("kept", "kept"));
    ASSERT_TRUE(DB_GetAllIgnored(&folders));
    EXPECT_EQ(folders.GetCount(), 1);

    const std::string hostile = "F' OR 1=1; DROP TABLE IgnoredLocaLFolderList; --";
    // Five calls leave three rows: the repeated GUID is stored once and the empty text not at all.
    // The hostile text must be kept as plain data, with the table still there afterwards.
    for (const std::string& folder : {kAlice, kAlice, kBob, hostile, std::string()})
        ASSERT_TRUE(DB_AddOneIgnored(folder));
    const CT_IgnoredLocaLFolderList table;
    EXPECT_EQ(DB_CountAllRows(&table), 3);

    ASSERT_TRUE(DB_GetAllIgnored(&folders));
    // The three folders join the entry set at the start, which makes four.
    EXPECT_EQ(folders.GetCount(), 4);
    for (const std::string& folder : {kAlice, kBob, hostile}) {
        std::string value;
        EXPECT_TRUE(folders.Lookup(folder, value));
        EXPECT_EQ(value, folder);
    }
}

TEST_F(IgnoredFoldersTest, NullOrUnmadeMapAnswersZero)
{
    ASSERT_TRUE(DB_AddOneIgnored(kAlice));
    // Starting at -1 tells a command that answered 0 from one that never ran.
    int nullResult = -1;
    int unmadeResult = -1;
    CGuidCache unmade; // Init never ran
    // The commands are executed by hand inside one database command, so that the result of each
    // can be read separately.
    FunctionCmd command([&] {
        CDBGetAllIgnoredCmd nullMap(nullptr);
        nullResult = nullMap.Execute(*GetLiveDB());
        CDBGetAllIgnoredCmd unmadeMap(&unmade);
        unmadeResult = unmadeMap.Execute(*GetLiveDB());
        CAddOneIgnoredCmd empty("");
        return empty.Execute(*GetLiveDB());
    });
    ASSERT_TRUE(RunDbCommandNow(command));
    EXPECT_EQ(nullResult, 0);
    EXPECT_EQ(unmadeResult, 0);
}

} // namespace blocked_contacts_test
