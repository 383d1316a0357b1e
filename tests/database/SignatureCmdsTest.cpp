/*
 * Runs the commands that keep file signatures and processed action ids against the live database
 * that DispatchFixture provides. The DB_ functions answer whether a command ran, so a refused
 * write can still come back true. The tests therefore judge results by row counts and read-backs,
 * or execute a command object directly on GetLiveDB(), where a refusal shows as 0. Each test
 * counts rows from an empty table, so the expected totals depend on every add made earlier in the
 * same test.
 */
#include "database/dispatch/DBFrontEnd.h"
#include "database/search/SignatureCmds.h"
#include "database/search/SignatureFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace tulk::test;

namespace signature_cmds_test {

const std::string kFile = "F1000000000000000000000000000001";
const std::string kOtherFile = "F2000000000000000000000000000002";
const std::string kType = "0001";
const std::string kSignature = "c2lnbmF0dXJl";
const std::string kDate = "20261212 10:00:00";

using SignatureCmdsTest = DispatchFixture;

int SignatureRows()
{
    const CT_VuvuRarevSignatures table;
    return DB_CountAllRows(&table);
}

int ActionRows()
{
    const CT_ProcessedActionList table;
    return DB_CountAllRows(&table);
}

std::pair<std::string, std::string> ReadSignature(const std::string& file, const std::string& type)
{
    // Both outputs start with a value that no test stores, so a read that finds no row passes only
    // if it overwrites them with empty text. Starting from empty strings would hide an output left
    // untouched.
    std::string signature = "stale";
    std::string date = "stale";
    EXPECT_TRUE(DB_GetVuvuRarevSignature(file, type, &signature, &date));
    return {signature, date};
}

TEST_F(SignatureCmdsTest, AddedSignatureReadsBackAndMissingOneReadsEmpty)
{
    ASSERT_TRUE(DB_AddVuvuRarevSignature(kFile, kType, kSignature, kDate));
    EXPECT_EQ(ReadSignature(kFile, kType), std::make_pair(kSignature, kDate));
    EXPECT_EQ(ReadSignature(kFile, "0002"), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(ReadSignature(kOtherFile, kType), std::make_pair(std::string(), std::string()));
}

TEST_F(SignatureCmdsTest, EmptyInputsWriteNothingAndAnswerZero)
{
    struct Case {
        std::string file, type, signature;
    };
    // Each case blanks one of the three required texts and leaves the others valid, so a refusal
    // can only come from that one. The date is filled in throughout.
    const Case cases[] = {{"", kType, kSignature}, {kFile, "", kSignature}, {kFile, kType, ""}};
    for (const Case& c : cases) {
        CAddVuvuRarevSignatureCmd add(c.file, c.type, c.signature, kDate);
        EXPECT_EQ(add.Execute(*GetLiveDB()), 0);
        CUpdateVuvuRarevSignatureCmd update(c.file, c.type, c.signature, kDate);
        EXPECT_EQ(update.Execute(*GetLiveDB()), 0);
        EXPECT_TRUE(DB_AddVuvuRarevSignature(c.file, c.type, c.signature, kDate)); // it ran
    }
    // Three cases with two adds and one update each make nine attempts, and none may leave a row.
    // This count is what proves that the adds through the front end, which answered true, wrote
    // nothing.
    EXPECT_EQ(SignatureRows(), 0);

    std::string text;
    CGetVuvuRarevSignatureCmd noOut(kFile, kType, nullptr, &text);
    EXPECT_EQ(noOut.Execute(*GetLiveDB()), 0);
}

TEST_F(SignatureCmdsTest, SecondAddOfFileAndTypeFailsAndUpdateRewritesEveryTypeOfTheFile)
{
    ASSERT_TRUE(DB_AddVuvuRarevSignature(kFile, kType, kSignature, kDate));
    ASSERT_TRUE(DB_AddVuvuRarevSignature(kFile, kType, "b3RoZXI=", kDate)); // refused by the unique index
    EXPECT_EQ(SignatureRows(), 1);
    // The same type under another file is accepted, so the type alone need not be unique. This row
    // also shows below whether an update of kFile spills over to other files.
    ASSERT_TRUE(DB_AddVuvuRarevSignature(kOtherFile, kType, kSignature, kDate));

    ASSERT_TRUE(DB_UpdateVuvuRarevSignature(kFile, kType, "bmV3", "20261212 11:00:00"));
    EXPECT_EQ(ReadSignature(kFile, kType), std::make_pair(std::string("bmV3"), std::string("20261212 11:00:00")));
    EXPECT_EQ(ReadSignature(kOtherFile, kType), std::make_pair(kSignature, kDate));
}

TEST_F(SignatureCmdsTest, HostileTextsAreStoredAsTheyStand)
{
    // Quotes and SQL fragments must be kept as plain values: each text has to match its own row
    // and read back character for character.
    const std::string file = "x' OR '1'='1";
    const std::string signature = "'); DROP TABLE TwinspotSignatures; --";
    ASSERT_TRUE(DB_AddVuvuRarevSignature(file, kType, signature, kDate));
    ASSERT_TRUE(DB_AddVuvuRarevSignature(kFile, kType, kSignature, kDate));
    EXPECT_EQ(ReadSignature(file, kType), std::make_pair(signature, kDate));
    EXPECT_EQ(SignatureRows(), 2);

    ASSERT_TRUE(DB_AddProcessedAction("a' OR 'x'='x"));
    ASSERT_TRUE(DB_AddProcessedAction("ACT000000001"));
    int found = -1;
    // Pasted between quotes, this id would turn the condition into = '' OR ''='', which holds for
    // both stored rows and would set found to 1. Bound as a value it matches neither, so 0 is
    // expected.
    ASSERT_TRUE(DB_IsProcessedActionInDB("' OR ''='", &found));
    EXPECT_EQ(found, 0);
    // Here a pasted id would read 'x' OR 1=1 with the rest commented out, and would delete both
    // rows. The count of 2 shows that the delete compared the whole text.
    ASSERT_TRUE(DB_DeleteProcessedAction("x' OR 1=1 --"));
    EXPECT_EQ(ActionRows(), 2);
}

TEST_F(SignatureCmdsTest, ProcessedActionsAreListedFoundAndDeleted)
{
    std::vector<std::string> ids = {"kept"};
    ASSERT_TRUE(DB_GetProcessedActions(&ids));
    // With no rows to list, the read leaves the caller's entries in place, which is why the list
    // is cleared before the next read.
    EXPECT_EQ(ids, std::vector<std::string>{"kept"});

    ASSERT_TRUE(DB_AddProcessedAction("ACT000000001"));
    ASSERT_TRUE(DB_AddProcessedAction("ACT000000002"));
    ASSERT_TRUE(DB_AddProcessedAction("ACT000000001")); // a second row of the same id
    int found = -1;
    ASSERT_TRUE(DB_IsProcessedActionInDB("ACT000000001", &found));
    EXPECT_EQ(found, 1);
    ASSERT_TRUE(DB_IsProcessedActionInDB("ACT000000003", &found));
    EXPECT_EQ(found, 0);

    ids.clear();
    ASSERT_TRUE(DB_GetProcessedActions(&ids));
    // Sorted because the test does not rely on the order in which rows are returned.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"ACT000000001", "ACT000000001", "ACT000000002"}));

    ASSERT_TRUE(DB_DeleteProcessedAction("ACT000000001"));
    ASSERT_TRUE(DB_IsProcessedActionInDB("ACT000000001", &found));
    EXPECT_EQ(found, 0);
    // One delete takes both rows of the id, so of the three added only ACT000000002 remains.
    EXPECT_EQ(ActionRows(), 1);
}

TEST_F(SignatureCmdsTest, ProcessedActionCommandsRefuseEmptyIdAndNullOuts)
{
    // A value that is neither 0 nor 1 tells a refused lookup, which leaves the flag alone, from
    // one that ran and found nothing, which writes 0.
    int found = 7;
    CAddProcessedActionCmd add("");
    EXPECT_EQ(add.Execute(*GetLiveDB()), 0);
    CIsProcessedActionInDBCmd emptyId("", &found);
    EXPECT_EQ(emptyId.Execute(*GetLiveDB()), 0);
    EXPECT_EQ(found, 7);
    CIsProcessedActionInDBCmd noFlag("ACT000000001", nullptr);
    EXPECT_EQ(noFlag.Execute(*GetLiveDB()), 0);
    CDeleteProcessedActionCmd remove("");
    EXPECT_EQ(remove.Execute(*GetLiveDB()), 0);
    CGetProcessedActionsCmd noList(nullptr);
    EXPECT_EQ(noList.Execute(*GetLiveDB()), 0);
}

} // namespace signature_cmds_test
