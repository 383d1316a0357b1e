#include "app/services/CollectionMessage.h"
#include "app/services/ToolTipTexts.h"
#include "app/services/VadroDragDropCollection.h"
#include "app/services/windows/ThumbViewer.h"
#include "app/services/windows/ThumbViewerHost.h"
#include "core/live/BaseCollection.h"
#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/windows/ThumbStyles.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/UiTheme.h"
#include "tests/support/windows/NullThumbViewerHost.h"

#include <QApplication>
#include <QImage>
#include <QItemSelectionModel>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Two owner ids: Lookups takes the first for the user's own and has a display name for the second
// alone.
const std::string kOwn = "0000000000000000000000000000A11C";
const std::string kFriend = "B0B00000000000000000000000000001";

// Canned answers for the tooltip text. Every file is said to lie in the album Holiday, whatever
// its guid, and that is the word the tip test searches for.
class Lookups : public IToolTipLookups {
public:
    bool IsOwnIdentity(const std::string& guid) const override { return guid == kOwn; }
    std::string OwnUsername() const override { return "alice"; }
    std::string FileOwner(const ToolTipFile& file) const override { return file.ownerClientGuid; }
    std::optional<std::string> ContactDisplayName(const std::string& guid) const override
    {
        return guid == kFriend ? std::optional<std::string>("Bob") : std::nullopt;
    }
    std::vector<std::string> ContainingAlbumNames(const std::string&) const override { return {"Holiday"}; }
    std::string LocalFilePath(const std::string& fileGuid) const override { return "/pictures/" + fileGuid + ".jpg"; }
};

// Overrides just what these tests steer or observe and leaves the rest to the base class. A test
// can change a field between two calls to the view and so change the answer it gets.
class Host : public tulk::test::NullThumbViewerHost {
public:
    void SetStatusPaneText(int pane, const std::string& text) override { status[pane] = text; }
    bool IsMainFrameForeground() const override { return foreground; }
    CBaseCollection* GetLocalAlbumFileCollection() const override { return localFiles; }
    std::string GetSelectedAlbumGuid() const override { return selectedAlbum; }
    const IToolTipLookups* GetToolTipLookups() const override { return &lookUps; }

    // Last text written per pane number. Reading a pane that was never written gives an empty
    // string, so an expected empty text proves something only after a filled one.
    std::map<int, std::string> status;
    bool foreground = true;
    // Null by default; pointing it at m_files makes the attached collection count as the local
    // album's.
    CBaseCollection* localFiles = nullptr;
    std::string selectedAlbum;
    Lookups lookUps;
};

// A fixed prefix and the number as 28 upper-case hex digits make 32 characters: 1 gives F11E, 27
// zeros and a 1. The same number yields the same key, so a test can name a file by its place in
// Fill's list.
std::string FileKey(int n)
{
    char key[40];
    std::snprintf(key, sizeof key, "F11E%028X", n);
    return key;
}

class ThumbViewerTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can use m_view
    // without checking it.
    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init();
        m_view.emplace(m_host);
        ASSERT_TRUE(m_view->Create(&m_parent, 1234));
        ASSERT_TRUE(m_view->Init("test", GetMediumRenderer(), nullptr, nullptr, nullptr, nullptr));
        m_view->resize(400, 300);
    }
    // The view goes first, so it does not outlive a collection it is still attached to. That
    // matters when a failed ASSERT leaves a test before its DetachCollection.
    void TearDown() override
    {
        m_view.reset();
        m_files.reset();
    }

    // A collection of files: (local?, content type, type) each.
    void Fill(const std::string& key, const std::vector<std::tuple<bool, std::string, std::string>>& files)
    {
        // The key returns later as the key of the collection's message and as the album of a drag.
        // Any earlier collection dies here, so it must no longer be attached to the view.
        m_files.reset(CSelfManagedCollection::Create(key.c_str()));
        int n = 0;
        for (const auto& [local, contentType, type] : files) {
            // Neither pointer is deleted here: the record is handed to the object, and the object
            // to the collection.
            auto* const record = new CT_FileInfo;
            record->FileGUID.SetValue(FileKey(n));
            // Owner and local flag go together, so a local file is the user's own and any other
            // one the friend's.
            record->OwnerClientGUID.SetValue(local ? kOwn : kFriend);
            record->Name.SetValue("file" + std::to_string(n) + ".jpg");
            record->ContentTypeFlag.SetValue(contentType);
            record->Type.SetValue(type);
            record->IsLocalFile.SetValue(local ? 1 : 0);
            record->ResX.SetValue(640);
            record->ResY.SetValue(480);
            auto* const object = new CLiveThumbObject(FileKey(n).c_str());
            object->SetFileRecord(record);
            // A fatal assertion in a helper leaves only the helper: the test would go on after
            // Fill with the failure recorded.
            ASSERT_GE(m_files->AddObject(object), 0);
            ++n;
        }
        m_view->AttachCollection(m_files.get());
        // Row numbers can be used only once the view holds as many items as the collection, and
        // the tests rely on that after Fill.
        ASSERT_TRUE(Pump([&] { return m_view->GetItemCount() == m_files->GetCount(); }));
    }
    // Runs the event loop before each look at the condition, so that queued work reaches the view
    // on this thread.
    template <class Condition>
    static bool Pump(Condition condition)
    {
        return tulk::test::WaitFor([&] {
            QApplication::processEvents();
            return condition();
        });
    }
    // The point is in viewport coordinates, as visualRect gives them, and means something only
    // once the item has been laid out.
    QPoint CentreOf(int index) const { return m_view->visualRect(m_view->model()->index(index, 0)).center(); }

    QApplication& m_app = TestApp(); // before any widget
    Host m_host;
    QWidget m_parent;
    std::optional<CThumbViewer> m_view;
    std::unique_ptr<CSelfManagedCollection> m_files;
};

TEST_F(ThumbViewerTest, CollectionMessagesAreKeptPerCollectionIgnoringCase)
{
    const std::string first = "C0FFEE0000000000000000000000000A";
    const std::string second = "C0FFEE0000000000000000000000000B";
    SetCollectionMessage("c0ffee0000000000000000000000000a", "Contacting remote client...");
    SetCollectionMessage(second, "This album is empty.");
    // Only the second message is awaited; the line after it relies on messages arriving in the
    // order they were set.
    ASSERT_TRUE(Pump([&] { return !m_view->GetCollectionMessage(second).empty(); }));
    EXPECT_EQ(m_view->GetCollectionMessage(first), "Contacting remote client...");
    SetCollectionMessage(first, "Later");
    ASSERT_TRUE(Pump([&] { return m_view->GetCollectionMessage(first) == "Later"; }));
    EXPECT_EQ(m_view->GetCollectionMessage("C0FFEE0000000000000000000000000C"), "");

    // The empty list draws its collection's message, also when it comes back.
    m_files.reset(CSelfManagedCollection::Create(first.c_str()));
    m_view->AttachCollection(m_files.get());
    m_view->show();
    // Counts the pixels darker than mid-grey along the viewport's middle line, which the message
    // text is expected to cross.
    const auto inkedRows = [&] {
        const QImage shot = m_view->viewport()->grab().toImage();
        int dark = 0;
        for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, shot.height() / 2)) < 128 ? 1 : 0;
        return dark;
    };
    EXPECT_GT(inkedRows(), 0);
    // Blanks paint nothing, so the same line must now be free of ink. This also shows that the
    // dark pixels before came from the text and not from the background.
    SetCollectionMessage(first, std::string(24, ' '));
    ASSERT_TRUE(Pump([&] { return m_view->GetCollectionMessage(first) == std::string(24, ' '); }));
    EXPECT_EQ(inkedRows(), 0) << "24 blanks show an empty list";
    m_view->DetachCollection();
}

TEST_F(ThumbViewerTest, SelectionCountGoesToTheStatusBarAndSetsTheMessage)
{
    const std::string key = "C0FFEE0000000000000000000000000D";
    Fill(key, {{true, "0001", ""}, {true, "0001", ""}, {false, "0001", ""}});
    // SelectById takes the collection's id for the object, not a row number, hence the lookup by
    // key.
    m_view->SelectById(m_files->FindId(FileKey(1).c_str()));
    m_view->UpdateSelectionStatus();
    EXPECT_EQ(m_host.status[2], "1 of 3 files selected");
    // While there are files, the collection's message is set to 24 blanks, so that no text is
    // drawn.
    ASSERT_TRUE(Pump([&] { return m_view->GetCollectionMessage(key) == std::string(24, ' '); }));

    // The collection's changes refresh it; an emptied album says so.
    (void)m_files->RemoveByKey(FileKey(0).c_str());
    // File 0 was not the selected one, so the total falls from 3 to 2 and the selected count stays
    // at 1.
    ASSERT_TRUE(Pump([&] { return m_host.status[2] == "1 of 2 files selected"; }));
    m_files->RemoveAll();
    ASSERT_TRUE(Pump([&] { return m_view->GetCollectionMessage(key) == "This album is empty."; }));
    EXPECT_EQ(m_host.status[2], "");
    m_view->DetachCollection();
}

TEST_F(ThumbViewerTest, DragCarriesTheSelectedKeysTheirKindAndTheAlbum)
{
    const std::string album = "A1B00000000000000000000000000001";
    Fill(album, {{true, "0001", ""}, {false, "0001", ""}, {true, "0003", ""}});
    m_host.localFiles = m_files.get();
    // Files 0 and 2 are the user's own and file 1 is the friend's, so rows 0 and 1 together are
    // mixed. File 2 has another content type than file 0, yet the pair still counts as own files.
    const struct {
        std::vector<int> selected;
        std::int32_t kind;
    } cases[] = {
        {{0, 2}, CVadroDragDropCollection::kOwnFiles},
        {{1}, CVadroDragDropCollection::kOthersFiles},
        {{0, 1}, CVadroDragDropCollection::kMixedFiles},
    };
    for (const auto& c : cases) {
        // The selecting below only adds, so without this the second case would still carry files 0
        // and 2.
        m_view->DeselectAll();
        std::vector<std::string> keys;
        for (const int n : c.selected) {
            m_view->selectionModel()->select(m_view->model()->index(n, 0), QItemSelectionModel::Select);
            keys.push_back(FileKey(n));
        }
        const CVadroDragDropCollection dragged = m_view->BuildDragCollection();
        EXPECT_EQ(dragged.itemKeys, keys);
        EXPECT_EQ(dragged.kind, c.kind);
        EXPECT_EQ(dragged.source, CVadroDragDropCollection::kThumbView);
        EXPECT_EQ(dragged.collectionKey, album);
    }
    // The local album's collection names the album selected in the album pane.
    m_host.selectedAlbum = "A1B00000000000000000000000000009";
    std::string current;
    // The attached collection is the host's local one, so the answer is the host's selected album
    // and not the collection's own key.
    ASSERT_TRUE(m_view->GetCurrentAlbumGuid(current));
    EXPECT_EQ(current, m_host.selectedAlbum);
    m_host.localFiles = nullptr;
    EXPECT_FALSE(m_view->GetCurrentAlbumGuid(current));
    m_view->DetachCollection();
    // With nothing attached a drag can still be built, but it carries no keys.
    EXPECT_TRUE(m_view->BuildDragCollection().itemKeys.empty());
}

TEST_F(ThumbViewerTest, TipsShowFilesButNotPackagesNorWhileAnotherProgramIsInFront)
{
    // The second record, the one with a type, is the package of this test.
    Fill("C0FFEE0000000000000000000000000E", {{true, "0001", ""}, {false, "0001", "1000"}});
    m_parent.resize(400, 300);
    // Item rectangles need a finished layout, and a child shows only when its parent does, so both
    // are shown and the layout is forced before CentreOf is used.
    m_parent.show();
    m_view->show();
    m_view->doItemsLayout();
    ASSERT_TRUE(Pump([&] { return m_view->visualRect(m_view->model()->index(1, 0)).isValid(); }));
    const std::string tip = m_view->ToolTipTextAt(CentreOf(0));
    EXPECT_NE(tip.find("file0"), std::string::npos) << tip;
    EXPECT_NE(tip.find("Holiday"), std::string::npos) << tip;
    EXPECT_EQ(m_view->ToolTipTextAt(CentreOf(1)), "") << "a package shows no tip";
    EXPECT_EQ(m_view->ToolTipTextAt(QPoint(-5, -5)), "");

    QPoint position(100, 100);
    // The old text shows whether a call wrote to the string at all.
    std::string html = "old";
    m_view->OnToolTipDisplay(position, html, CentreOf(0));
    EXPECT_EQ(html, tip);
    EXPECT_EQ(position, QPoint(95, 95));
    m_view->OnToolTipDisplay(position, html, CentreOf(1));
    EXPECT_EQ(html, "");
    m_host.foreground = false;
    html = "old";
    m_view->OnToolTipDisplay(position, html, CentreOf(0));
    EXPECT_EQ(html, "old") << "another program in front";
    // The call for the package moved the position from 95 to 90 and this one left it there, so
    // with another program in front neither argument is touched.
    EXPECT_EQ(position, QPoint(90, 90));
    m_view->DetachCollection();
}

} // namespace
