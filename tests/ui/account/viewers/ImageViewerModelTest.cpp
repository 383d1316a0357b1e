/*
 * Tests the image viewer's model against a real collection and database rows, with a host that
 * only records what the model asks of it. SetUp stores three files and puts a live object for each
 * into the collection. The tests then attach the model to that collection, move its cursor, take
 * the item under it and act on that item. They call TakeCursorItem after an Attach or Move and
 * before Rotate, Play, chat or comment. Results are read from the recording host, the stored rows,
 * the item's own record and the notifier's count.
 */
#include "core/live/BaseCollection.h"
#include "core/settings/LiveOption.h"
#include "core/threads/ThreadRole.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/media/MediaFileCmds.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/ContentType.h"
#include "imaging/LiveThumbObject.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/account/viewers/ImageViewerHost.h"
#include "ui/account/viewers/ImageViewerModel.h"
#include "ui/account/viewers/ViewerItemShow.h"
#include "tests/support/NullImageViewerHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace tulk::test;

namespace image_viewer_model_test {

// The one member that RecordingHost accepts as a known contact. It has 32 characters, the same
// length as a FileKey.
const std::string kOwner(32, '5');

// Builds a 32-character key that ends in the digit n, so FileKey(2) is 31 times F and then 2. Keep
// n within 0 to 9, since 10 would append a colon.
std::string FileKey(int n)
{
    return std::string(31, 'F') + static_cast<char>('0' + n);
}

// Keeps the arguments of the calls it overrides, in call order, so a test can check both what was
// sent and that a refused action sent nothing.
class RecordingHost : public tulk::test::NullImageViewerHost {
public:
    void PlayMediaFile(bool isLocal, const std::string& path, const std::string& fileGuid) override
    {
        played.emplace_back(isLocal, path, fileGuid);
    }
    std::string ResolveFileOwner(const CT_FileInfo& file) const override { return file.OwnerClientGUID.GetValue(); }
    bool IsKnownContact(const std::string& member) const override { return member == kOwner; }
    void OpenChat(const std::string& member) override { chats.push_back(member); }
    void CommentOnFile(const std::string& owner, const std::string& file) override
    {
        // Both parts have 32 characters here, so the joined string still shows which owner and
        // which file were passed.
        comments.push_back(owner + file);
    }
    void ShowMessage(unsigned id) override { messages.push_back(id); }

    std::vector<std::tuple<bool, std::string, std::string>> played;
    std::vector<std::string> chats;
    std::vector<std::string> comments;
    std::vector<unsigned> messages;
};

// Three files of the member's shown in a collection: two local pictures in
// the private tree and a contact's video.
class ImageViewerModelTest : public OwnAlbumsFixture {
protected:
    // Only file 0 is linked to an album, kSubSub. The rotation test relies on this: turning file 0
    // must notify contacts, while turning file 1 must not. The base SetUp runs before the first
    // record is added.
    void SetUp() override
    {
        OwnAlbumsFixture::SetUp();
        AddFile(0, true, kContentTypePicture);
        AddFile(1, true, kContentTypePicture);
        AddFile(2, false, kContentTypeVideo);
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(kSubSub);
        link.FileGUID.SetValue(FileKey(0));
        ASSERT_EQ(DB_AddRecord(&link), 1);
    }

    // Creates file n twice over: as a database row, and as a separate copy of that row held by a
    // live object in the collection. Because the two are separate, a test must check both to see
    // that a change reached the database and the shown item.
    void AddFile(int n, bool local, const char* type)
    {
        CT_FileInfo row;
        row.FileGUID.SetValue(FileKey(n));
        row.Name.SetValue("file" + std::to_string(n));
        row.OwnerClientGUID.SetValue(local ? kClient : kOwner);
        row.ContentTypeFlag.SetValue(type);
        row.IsLocalFile.SetValue(local ? 1 : 0);
        row.ResX.SetValue(640);
        row.ResY.SetValue(480);
        ASSERT_EQ(DB_AddRecord(&row), 1);
        auto* const record = new CT_FileInfo;
        ASSERT_EQ(row.CopyTo(*record), 1);
        auto* const object = new CLiveThumbObject(FileKey(n).c_str());
        object->SetFileRecord(record);
        ids.push_back(m_files->AddObject(object));
        ASSERT_GT(ids.back(), 0);
    }

    // Reads the row afresh from the database, so it shows what was really written and not what the
    // model holds in memory.
    static std::unique_ptr<CT_FileInfo> StoredRow(int n)
    {
        auto row = std::make_unique<CT_FileInfo>();
        EXPECT_TRUE(DB_GetFileInfo(FileKey(n), row.get()));
        return row;
    }

    // Members are constructed in this order and destroyed in reverse. The UI role is therefore in
    // force before the collection and the model exist and until both are gone, and host is built
    // before the model that refers to it.
    const ThreadRoleScope m_ui{ThreadRole::Ui};
    const std::unique_ptr<CSelfManagedCollection> m_files{CSelfManagedCollection::Create("ViewerFiles")};
    // ids[n] is the collection's id for FileKey(n), as SetUp adds the files in order. Ids are
    // above 0, which leaves 0 to mean no current item.
    std::vector<int> ids;
    RecordingHost host;
    CImageViewerModel model{host};
};

TEST_F(ImageViewerModelTest, NavigationStopsAtBothEnds)
{
    model.Attach(m_files.get(), ids[0]);
    EXPECT_EQ(model.GetCurrentItemId(), ids[0]);
    // At an end of the collection a move towards that end returns false and leaves the current
    // item as it was, with no wrapping round.
    EXPECT_FALSE(model.HasPrevious());
    EXPECT_FALSE(model.Move(ViewerAction::First)) << "First on the first item does nothing";
    EXPECT_FALSE(model.Move(ViewerAction::Previous));
    EXPECT_EQ(model.GetCurrentItemId(), ids[0]);

    ASSERT_TRUE(model.Move(ViewerAction::Last));
    EXPECT_EQ(model.GetCurrentItemId(), ids[2]);
    EXPECT_FALSE(model.HasNext());
    EXPECT_FALSE(model.Move(ViewerAction::Next)) << "Next on the last item does nothing";
    EXPECT_FALSE(model.Move(ViewerAction::Last));
    EXPECT_EQ(model.GetCurrentItemId(), ids[2]);

    ASSERT_TRUE(model.Move(ViewerAction::Previous));
    EXPECT_EQ(model.GetCurrentItemId(), ids[1]);
    ASSERT_TRUE(model.Move(ViewerAction::First));
    EXPECT_EQ(model.GetCurrentItemId(), ids[0]);

    // Attaching no collection clears the cursor too, and a later Move is refused.
    model.Attach(nullptr, 0);
    EXPECT_EQ(model.GetCollection(), nullptr);
    EXPECT_EQ(model.GetCurrentItemId(), 0);
    EXPECT_FALSE(model.Move(ViewerAction::Next));
}

TEST_F(ImageViewerModelTest, RotatingTwiceEachWayComesBackAndSwapsTheSizeEachTime)
{
    model.Attach(m_files.get(), ids[0]);
    ASSERT_TRUE(model.TakeCursorItem());
    struct Step {
        int degrees;
        int rotation;
        int width;
    };
    int notices = 0;
    // The picture starts at rotation 0 and 640 x 480. Turning by -90 wraps to 270 and gives 480 x
    // 640, and another -90 gives 180 and 640 x 480. Two turns of +90 lead through 270 to 360,
    // which is stored as 0.
    for (const Step& step : std::vector<Step>{{-90, 270, 480}, {-90, 180, 640}, {90, 270, 480}, {90, 0, 640}}) {
        ASSERT_TRUE(model.Rotate(step.degrees));
        const auto row = StoredRow(0);
        EXPECT_EQ(row->Rotation.GetValue(), step.rotation);
        EXPECT_EQ(row->ResX.GetValue(), step.width);
        EXPECT_EQ(row->ResY.GetValue(), step.width == 640 ? 480 : 640);
        EXPECT_EQ(model.GetRecord()->Rotation.GetValue(), step.rotation) << "the item's record follows";
        EXPECT_EQ(m_notifier.notices, ++notices) << "its album is shared: the contacts hear";
    }
    // Only the album that holds the file gets a new update date; the public top album keeps its
    // old one.
    EXPECT_NE(Row(kSubSub)->AlbumLastUpdateDate.GetValue(), "20200101 00:00:00") << "the album is touched";
    EXPECT_EQ(Row(kPublicTop)->AlbumLastUpdateDate.GetValue(), "20200101 00:00:00");

    ASSERT_TRUE(model.Move(ViewerAction::Next));
    ASSERT_TRUE(model.TakeCursorItem());
    ASSERT_TRUE(model.Rotate(90));
    EXPECT_EQ(StoredRow(1)->Rotation.GetValue(), 90);
    EXPECT_EQ(m_notifier.notices, notices) << "a file in no album tells nobody";
}

TEST_F(ImageViewerModelTest, TogglesAreWrittenToTheSettings)
{
    CLiveOption settings;
    settings.RegisterDWORD("ShowWatermarks", "Application", 1, false);
    settings.RegisterDWORD("ResampleQuality", "Application", 1, false);
    // Starts at a value that no toggle writes, so reading 0 below proves that GetDWORD filled it
    // in.
    std::uint32_t value = 9;
    EXPECT_EQ(CImageViewerModel::ToggleShowWatermarks(settings), 0U);
    ASSERT_EQ(settings.GetDWORD("ShowWatermarks", value), 1);
    EXPECT_EQ(value, 0U);
    EXPECT_EQ(CImageViewerModel::ToggleShowWatermarks(settings), 1U);
    EXPECT_EQ(CImageViewerModel::ToggleResampleQuality(settings), 0U);
    ASSERT_EQ(settings.GetDWORD("ResampleQuality", value), 1);
    EXPECT_EQ(value, 0U);
    // A toggle turns 1 into 0 and any other value into 1, so 7 does not become 0.
    settings.SetDWORD("ResampleQuality", 7, true);
    EXPECT_EQ(CImageViewerModel::ToggleResampleQuality(settings), 1U) << "anything but 1 becomes 1";
}

TEST_F(ImageViewerModelTest, PlayHandsLocalAndRemoteItemsToThePlayer)
{
    model.Attach(m_files.get(), ids[0]);
    ASSERT_TRUE(model.TakeCursorItem());
    model.SetLocalPath("/pictures/file0.jpg");
    EXPECT_FALSE(model.Play(true)) << "a picture shown is not played";
    EXPECT_TRUE(model.Play(false));
    ASSERT_TRUE(model.Move(ViewerAction::Last));
    ASSERT_TRUE(model.TakeCursorItem());
    EXPECT_TRUE(model.Play(false));
    // Three calls to Play leave two entries, because the refused one never reached the host. The
    // second entry has no path: the one set for file 0 does not carry over to the next item.
    ASSERT_EQ(host.played.size(), 2U);
    EXPECT_EQ(host.played[0], std::make_tuple(true, std::string("/pictures/file0.jpg"), FileKey(0)));
    EXPECT_EQ(host.played[1], std::make_tuple(false, std::string(), FileKey(2)));
}

TEST_F(ImageViewerModelTest, ChatAndCommentGoToAContactOwner)
{
    model.Attach(m_files.get(), ids[2]);
    ASSERT_TRUE(model.TakeCursorItem());
    EXPECT_TRUE(model.ChatWithOwner());
    EXPECT_TRUE(model.CommentToOwner());
    EXPECT_EQ(host.chats, std::vector<std::string>{kOwner});
    EXPECT_EQ(host.comments, std::vector<std::string>{kOwner + FileKey(2)});

    // Blocking the owner stops new chats only, so the counts at the end are one chat but two
    // comments.
    ASSERT_EQ(DB_AddBlockedContact(kOwner, "owner"), 1);
    EXPECT_FALSE(model.ChatWithOwner());
    EXPECT_EQ(host.messages, std::vector<unsigned>{6242U}) << "an ignored owner: the chat is refused";
    EXPECT_TRUE(model.CommentToOwner()) << "comments still go";

    // File 0 belongs to kClient, for which IsKnownContact answers false.
    ASSERT_TRUE(model.Move(ViewerAction::First));
    ASSERT_TRUE(model.TakeCursorItem());
    EXPECT_FALSE(model.ChatWithOwner()) << "the member's own file has no contact owner";
    EXPECT_FALSE(model.CommentToOwner());
    EXPECT_EQ(host.chats.size(), 1U);
    EXPECT_EQ(host.comments.size(), 2U);
}

TEST_F(ImageViewerModelTest, AnotherMembersFileTakesItsAlbumFileRow)
{
    const std::string mark(32, 'D');
    // SetUp links file 2 to no album, so the mark found below can only come from this command. The
    // lookup needs both file and album to match and otherwise gives 32 zeros.
    CAddOrUpdateTransGuidCmd row(kPublicTop, FileKey(2), mark);
    ASSERT_TRUE(RunDbCommandNow(row));
    EXPECT_EQ(GetItemTransformationGuid(FileKey(2), false, kPublicTop, "", 1024, 768), mark);
    EXPECT_EQ(GetItemTransformationGuid(FileKey(2), false, kSub, "", 1024, 768), std::string(32, '0'))
        << "no row for that album";
    EXPECT_EQ(GetItemTransformationGuid(FileKey(1), true, "", "", 1024, 768), std::string(32, '0'))
        << "a file in no album";
}

} // namespace image_viewer_model_test
