/*
 * Tests the commands on an own album: deleting after a question, renaming, and asking whether it
 * holds playable media. The answers come from a scripted view behind the current CPrompter, which
 * also records each question shown. Results are read from the database, from the live album
 * collection and from the recorders for notices and transcoder starts that the base fixture
 * brings.
 */
#include "core/runtime/CurrentInstance.h"
#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "database/albums/AlbumContents.h"
#include "tests/support/ScriptedPromptView.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/albums/AlbumCommands.h"
#include "ui/albums/OwnAlbum.h"

#include <gtest/gtest.h>

#include <string>

using namespace tulk::test;

namespace {

class AlbumCommandsTest : public OwnAlbumsFixture {
protected:
    void SetUp() override
    {
        OwnAlbumsFixture::SetUp();
        // Registered as 1, so the tests start with the question turned on; one of them sets it to
        // 0.
        m_settings.RegisterDWORD("AlbumDeleteConfirm", "Application", 1, false);
    }

    // Looks in the database alone. The live collection m_albums is checked separately, since a
    // deletion has to reach both.
    static bool Stored(const std::string& guid)
    {
        CT_AlbumInfo row;
        return DB_FindAlbumByGuid(guid, &row);
    }

    CLiveOption m_settings;
    ScriptedPromptView m_view;
    CPrompter m_prompter{m_view, &m_settings};
    // Declared last, so it ends first: the prompter stops being current before it, its view and
    // its settings are destroyed.
    CurrentInstance<CPrompter>::Scope m_prompterScope{m_prompter};
};

TEST_F(AlbumCommandsTest, DeletingATreeAsksOnceAndTakesEverySubAlbum)
{
    m_view.Script({kPromptNo});
    EXPECT_FALSE(DeleteAlbumWithConfirm(kSub));
    EXPECT_TRUE(Stored(kSub) && Stored(kSubSub)) << "No changes nothing";
    EXPECT_EQ(m_notifier.notices, 0);

    m_view.Script({kPromptYes});
    EXPECT_TRUE(DeleteAlbumWithConfirm(kSub));
    // The view keeps its record across scripts: one question for the No and one for the Yes,
    // though two albums are at stake.
    ASSERT_EQ(m_view.shown.size(), 2U) << "one question each time";
    // An album with sub-albums gets this text; the leaf below gets 6528.
    EXPECT_EQ(m_view.shown[1].stringId, 6457U);
    EXPECT_FALSE(Stored(kSub));
    EXPECT_FALSE(Stored(kSubSub));
    EXPECT_FALSE(m_albums->ContainsKey(kSub.c_str()));
    EXPECT_FALSE(m_albums->ContainsKey(kSubSub.c_str()));
    EXPECT_TRUE(Stored(kPrivateTop));
    // One notice covers the whole tree, not one for each album removed.
    EXPECT_EQ(m_notifier.notices, 1);
}

// The media a deleted album shared may be shared no more: the transcoder
// looks at its work again, quietly, once the album is gone, and not when the
// member said No.
TEST_F(AlbumCommandsTest, ADeletionSendsTheTranscoderBackToItsWork)
{
    // Starts recorded during the set-up must not count.
    m_transcoder.starts.clear();
    m_view.Script({kPromptNo, kPromptYes});
    EXPECT_FALSE(DeleteAlbumWithConfirm(kPublicTop));
    EXPECT_TRUE(m_transcoder.starts.empty());
    EXPECT_TRUE(DeleteAlbumWithConfirm(kPublicTop));
    EXPECT_EQ(m_transcoder.starts, std::vector<int>{0});
}

TEST_F(AlbumCommandsTest, ALeafAsksItsOwnQuestionAndNoneWhenTurnedOff)
{
    m_view.Script({kPromptYes});
    EXPECT_TRUE(DeleteAlbumWithConfirm(kSubSub));
    ASSERT_EQ(m_view.shown.size(), 1U);
    EXPECT_EQ(m_view.shown[0].stringId, 6528U);

    m_settings.SetDWORD("AlbumDeleteConfirm", 0, false);
    EXPECT_TRUE(DeleteAlbumWithConfirm(kPublicTop));
    // Still the one question from before: with the setting at 0 the album goes without asking.
    EXPECT_EQ(m_view.shown.size(), 1U);
    EXPECT_FALSE(Stored(kPublicTop));
}

TEST_F(AlbumCommandsTest, DownloadAlbumsAreNeverDeletedFromThePane)
{
    const std::string download(32, 'E');
    AddAlbum(download, kRoot, "0008", "0001");
    // A Yes lies ready, so only a refusal before the question can keep the album.
    m_view.Script({kPromptYes});
    EXPECT_FALSE(DeleteAlbumWithConfirm(download));
    EXPECT_TRUE(m_view.shown.empty());
    EXPECT_TRUE(Stored(download));
}

TEST_F(AlbumCommandsTest, RenameWritesTheNameAndTellsTheContacts)
{
    EXPECT_TRUE(RenameAlbum(kPublicTop, "Holidays"));
    EXPECT_EQ(Row(kPublicTop)->AlbumName.GetValue(), "Holidays");
    EXPECT_NE(Row(kPublicTop)->AlbumLastUpdateDate.GetValue(), "20200101 00:00:00") << "stamped";
    EXPECT_EQ(m_notifier.notices, 1);
    // An empty name and an unknown album are both refused, and neither sends a notice: the count
    // stays at 1.
    EXPECT_FALSE(RenameAlbum(kPublicTop, ""));
    EXPECT_FALSE(RenameAlbum(std::string(32, 'E'), "x"));
    EXPECT_EQ(m_notifier.notices, 1);
}

TEST_F(AlbumCommandsTest, AnAlbumOfPicturesHoldsNoPlayableMedia)
{
    EXPECT_FALSE(AlbumHoldsPlayableMedia(kPublicTop));
    CT_FileInfo file;
    file.FileGUID.SetValue(std::string(32, '7'));
    file.Name.SetValue("clip.mpg");
    file.ContentTypeFlag.SetValue("0003");
    ASSERT_EQ(DB_AddRecord(&file), 1);
    const std::vector<std::string> files{std::string(32, '7')};
    // The file row alone changes nothing for the album; this link is what makes it count.
    ASSERT_TRUE(DB_AddFileGuidsToAlbum(kPublicTop, &files));
    EXPECT_TRUE(AlbumHoldsPlayableMedia(kPublicTop));
}

} // namespace
