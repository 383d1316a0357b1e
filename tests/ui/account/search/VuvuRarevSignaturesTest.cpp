#include "database/dispatch/DbCall.h"
#include "database/media/MediaFileCache.h"
#include "database/sqlite/DBQuery.h"
#include "database/search/SignatureFrontEnd.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "fuzz/bodies/FindAlikeFuzzBody.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FuzzCorpus.h"
#include "tests/support/HostileBudget.h"
#include "tests/ui/account/search/SearchProfile.h"
#include "ui/account/search/VuvuRarevSignatures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tulk::test;

namespace vuvu_rarev_signatures_test {

constexpr const char* kFile = "F0000000000000000000000000000001";
constexpr const char* kDate = "20261201 10:00:00";
constexpr const char* kOldDate = "20250101 08:00:00";
constexpr const char* kNoWatermark = "00000000000000000000000000000000";

class VuvuRarevSignatures : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_profile.IsOpen()); }

    static std::string StoredSignature(const std::string& fileGuid, std::string* date = nullptr)
    {
        std::string signature;
        std::string storedDate;
        EXPECT_TRUE(DB_GetVuvuRarevSignature(fileGuid, "0001", &signature, &storedDate));
        if (date)
            *date = storedDate;
        return signature;
    }

    // The signature of a picture as a local file of the profile gets it.
    std::string LocalSignatureOf(int pattern, int width, int height, const std::string& name)
    {
        const auto path = m_profile.Folder() / name;
        WritePatternJpeg(path, pattern, width, height);
        const std::string guid = m_profile.AddFile({}, name, "0001", 2, kDate, path);
        std::string signature;
        EXPECT_TRUE(GetVuvuRarevSignature(guid, kDate, false, signature));
        return signature;
    }

    SearchProfile m_profile;
};

// A row of the file's date is the answer, even when the picture is gone; a
// stale row with a picture that cannot be read stays the output and the
// answer is false.
TEST_F(VuvuRarevSignatures, StoredRowsAnswerWithoutDecoding)
{
    const std::string guid = m_profile.AddFile({}, "gone.jpg", "0001", 2, kDate, m_profile.Folder() / "gone.jpg");
    ASSERT_TRUE(DB_AddVuvuRarevSignature(guid, "0001", "STORED", kDate));
    std::string signature;
    EXPECT_TRUE(GetVuvuRarevSignature(guid, kDate, false, signature));
    EXPECT_EQ(signature, "STORED");

    // The file changed since, and cannot be read now.
    EXPECT_FALSE(GetVuvuRarevSignature(guid, "20270101 00:00:00", false, signature));
    EXPECT_EQ(signature, "STORED");
    std::string date;
    EXPECT_EQ(StoredSignature(guid, &date), "STORED");
    EXPECT_EQ(date, kDate);

    // Nothing stored and nothing to read: false and empty.
    EXPECT_FALSE(GetVuvuRarevSignature(kFile, kDate, true, signature));
    EXPECT_TRUE(signature.empty());
}

// A readable local picture is signed and its row inserted; when its date
// moves on the row is updated, not doubled.
TEST_F(VuvuRarevSignatures, LocalPictureInsertsThenUpdatesItsRow)
{
    const auto path = m_profile.Folder() / "beach.jpg";
    WritePatternJpeg(path, 1, 640, 480);
    const std::string guid = m_profile.AddFile({}, "beach.jpg", "0001", 2, kOldDate, path);

    std::string first;
    ASSERT_TRUE(GetVuvuRarevSignature(guid, kOldDate, false, first));
    EXPECT_EQ(first.size(), 176u);
    std::string date;
    EXPECT_EQ(StoredSignature(guid, &date), first);
    EXPECT_EQ(date, kOldDate);

    WritePatternJpeg(path, 5, 640, 480);
    std::string second;
    ASSERT_TRUE(GetVuvuRarevSignature(guid, kDate, false, second));
    EXPECT_NE(second, first);
    EXPECT_EQ(StoredSignature(guid, &date), second);
    EXPECT_EQ(date, kDate);
}

// A row is the file's whatever its signature holds: one left empty (by an
// older version of the program) is updated with the picture's signature,
// not added to.
TEST_F(VuvuRarevSignatures, AnEmptyStoredSignatureIsUpdated)
{
    const auto path = m_profile.Folder() / "dune.jpg";
    WritePatternJpeg(path, 3, 640, 480);
    const std::string guid = m_profile.AddFile({}, "dune.jpg", "0001", 2, kDate, path);
    ASSERT_TRUE(DB_Call([&guid](CLiveDB& database) {
                    const std::unique_ptr<CDBQuery> query = database.NewQuery();
                    bool failed = false;
                    return query->OpenCursorWith("INSERT INTO TwinspotSignatures (FileGUID, TypeFlag, Signature, "
                                                 "LastUpdateDate) VALUES (?, '0001', '', ?)",
                                                 {guid, kOldDate}) &&
                           !query->NextRow(&failed) && !failed;
                }).value_or(false));

    std::string signature;
    ASSERT_TRUE(GetVuvuRarevSignature(guid, kDate, false, signature));
    EXPECT_EQ(signature.size(), 176u);
    std::string date;
    EXPECT_EQ(StoredSignature(guid, &date), signature);
    EXPECT_EQ(date, kDate);
}

// Another member's file: the widest cache copy made from this date of the
// file, not a wider copy of an older version; without one, the stored
// thumbnail.
TEST_F(VuvuRarevSignatures, RemoteFileUsesWidestCopyOfItsDateElseThumbnail)
{
    const std::string expectedWide = LocalSignatureOf(2, 400, 300, "wide.jpg");
    const std::string expectedThumb = LocalSignatureOf(3, 160, 120, "thumb.jpg");
    ASSERT_NE(expectedWide, expectedThumb);

    const struct {
        int pattern;
        int width;
        int height;
        const char* date;
    } copies[] = {{4, 100, 75, kDate}, {2, 400, 300, kDate}, {6, 800, 600, kOldDate}};
    for (const auto& copy : copies) {
        const std::string bytes = PatternJpegBytes(copy.pattern, copy.width, copy.height);
        ASSERT_EQ(MediaFileCache_AddImage(kFile, copy.date, static_cast<int64_t>(bytes.size()), bytes.data(),
                                          copy.width, copy.height, 0, kNoWatermark, true),
                  1);
    }
    std::string signature;
    ASSERT_TRUE(GetVuvuRarevSignature(kFile, kDate, true, signature));
    EXPECT_EQ(signature, expectedWide);

    constexpr const char* kOther = "F0000000000000000000000000000002";
    const std::string thumb = PatternJpegBytes(3, 160, 120);
    CT_FileGUIDToThumbnail row;
    row.FileGUID.SetValue(kOther);
    ASSERT_TRUE(DB_AddDBThumbFromThumbRecord(&row, thumb.data(), static_cast<int>(thumb.size())));
    ASSERT_TRUE(GetVuvuRarevSignature(kOther, kDate, true, signature));
    EXPECT_EQ(signature, expectedThumb);
    EXPECT_EQ(StoredSignature(kOther), expectedThumb);
}

} // namespace vuvu_rarev_signatures_test

// The find-alike fuzzer's seeds pass its check in the normal test run.
TEST(FindAlikeFuzzCorpus, EveryInputPassesTheCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "find_alike", &FuzzFindAlike);
}

// Every hostile picture as an own file and as a contact's thumbnail for the
// find-alike signature, each in a process of its own within the budget.
TEST(HostileFiles, StayWithinTheBudgetForFindAlikeSignatures)
{
    using tulk::test::HostileRoad;
    tulk::test::ExpectHostileFilesWithinBudget(
        {HostileRoad{"own file", std::string(1, '\x00'), tulk::test::kHostilePictures, &FuzzFindAlike},
         HostileRoad{"contact's thumbnail", "\x01", {".jpg"}, &FuzzFindAlike}});
}
