/*
 * Drives a real album pane through its tree, menus, drops and collection events, then checks the
 * selected row, the stored albums and the calls it made to the rest of the program. The fixtures
 * set up albums, settings and recording fakes before the pane is initialized. A test then changes
 * an album or a collection, pumps the event loop so that the posted change reaches the pane, and
 * reads rows, records and recorded calls. Popup menus are answered by an installed runner and
 * prompts by scripted answers, which must be in place before the action that opens them. The
 * network tests add a collection of offers and a fake package reader, joined to the pane by
 * AttachNetwork.
 */
#include "app/services/ToolTipTexts.h"
#include "app/services/VadroDragDropCollection.h"
#include "app/services/windows/PPToolTip.h"
#include "app/services/windows/MainContainer.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveCollectionManager.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/Guid.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/albums/LivePrePopObject.h"
#include "database/dispatch/DbCall.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/AlbumFlags.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/windows/ThumbRenderers.h"
#include "imaging/windows/ThumbStyles.h"
#include "tests/database/TestFileObjectMaker.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/BmpFile.h"
#include "tests/support/ScriptedPromptView.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/support/windows/TreeRowPicture.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/albums/AlbumFileTransfer.h"
#include "ui/albums/NetworkPackages.h"
#include "ui/albums/windows/AlbumPane.h"
#include "ui/albums/windows/AlbumPaneCommands.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroTreeCtrl.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

// These two albums are given no name when they are added, and the tests below expect the fixture
// to call them "album E" and "album 4", after the character their guids repeat.
const std::string kOfflineTop(32, 'E');
const std::string kNew(32, '4');

// Remembers the last collection it was told to show and answers IsShowingCollection from that
// alone. A blank page is counted but leaves the remembered collection in place, so a test must
// read blank, not shown, to learn that the view was cleared.
class RecordingContainer : public IMainContainerPane {
public:
    int GetViewMode() const override { return ViewThumbnails; }
    CThumbViewer* GetThumbViewer() override { return nullptr; }
    void SetViewMode(int) override {}
    // Counts a repeated call with the same collection too. That is how a second reading of the
    // album already shown becomes visible to a test: the pointer stays the same while shows grows
    // by one.
    void ShowCollection(CBaseCollection* collection, bool) override
    {
        shown = collection;
        ++shows;
    }
    void ShowBlankPage() override { ++blank; }
    bool IsShowingCollection(const CBaseCollection* collection) const override { return collection == shown; }
    void SelectAllThumbs() override {}
    void GetSelectedFileGuids(std::vector<std::string>&) const override {}
    bool AreAllSelectedFiles(bool) const override { return false; }
    bool AreAllSelectedRemote() const override { return false; }
    bool IsShowingSearchResults() const override { return false; }
    bool IsShowingContactAlbum() const override { return false; }
    void ForwardKey(const QKeyEvent&) override {}

    // Not owned. It is null until the first show, and a test may set it to null itself to pretend
    // that the container has moved on to other content.
    CBaseCollection* shown = nullptr;
    int shows = 0;
    int blank = 0;
};

// The own album texts look nothing up; another member's would.
class NobodyKnown : public IToolTipLookups {
public:
    bool IsOwnIdentity(const std::string&) const override { return false; }
    std::string OwnUsername() const override { return {}; }
    std::string FileOwner(const ToolTipFile& file) const override { return file.ownerClientGuid; }
    std::optional<std::string> ContactDisplayName(const std::string&) const override { return std::nullopt; }
    std::vector<std::string> ContainingAlbumNames(const std::string&) const override { return {}; }
    std::string LocalFilePath(const std::string&) const override { return {}; }
};

// The program's side of the pane. Some commands are written down in calls, others in a field of
// their own, and those with no record here just answer false or do nothing. Several answers depend
// on the public fields, which a test sets before it acts.
class RecordingCommands : public IAlbumPaneCommands {
public:
    IMainContainerPane* MainContainer() override { return &container; }
    // Goes through the container, so blank counts a cleared view whether the pane asks for it here
    // or at the container.
    void ClearView() override { container.ShowBlankPage(); }
    void ShowAlbumInHeader(const CT_AlbumInfo& album) override { header = album.AlbumName.GetValue(); }
    bool IsMainFrameForeground() const override { return foreground; }
    const IToolTipLookups* ToolTipLookups() const override { return &lookUps; }
    bool AddSubAlbum(const CT_AlbumInfo&) override { return false; }
    // Changes nothing in the album. The answer alone tells the pane whether the dialog ended with
    // OK, and false is the default.
    bool EditAlbum(const CT_AlbumInfo& album, const std::string&) override
    {
        calls.push_back("properties " + album.AlbumName.GetValue());
        return editAnswer;
    }
    bool EditAlbumAccess(const CT_AlbumInfo&) override { return false; }
    bool SetAlbumWatermark(const std::string&) override { return false; }
    void AddFilesToAlbum(const std::string&) override {}
    // Shares target with MoveFilesToAlbum, so target holds the album of the latest copy or move.
    // Check it before the next drop.
    bool CopyFilesToAlbum(const std::vector<std::string>& files, const std::string& album) override
    {
        copied = files;
        target = album;
        return true;
    }
    bool MoveFilesToAlbum(const std::vector<std::string>& files, const std::string& album,
                          const std::string& source) override
    {
        moved = files;
        target = album;
        moveSource = source;
        // Without realMoves the left side is true and the database is not touched; with it the
        // free function does the move and its result is passed on. The leading :: is needed
        // because this method hides the free function of the same name, and without it the call
        // would come back here.
        return !realMoves || ::MoveFilesToAlbum(files, album, source);
    }
    void DownloadFiles(const std::vector<std::string>& files) override { downloads = files; }
    void QuickShare(const std::string&) override {}
    void ChooseDownloadDirectory() override {}
    void OpenDownloadDirectory() override {}
    void ShowSearchPane() override { calls.emplace_back("search pane"); }
    // As the session's search does: the album by its id, then by its key.
    bool RemoveSearchResult(int id) override
    {
        calls.push_back("remove " + std::to_string(id));
        CLiveObject* object = nullptr;
        if (!searchResults || !searchResults->GetObjectById(id, &object))
            return false;
        // Holds on to the object that GetObjectById handed out until the method returns, so the
        // record read below stays valid while its key is copied.
        CLiveObjectPtr<CLiveObject> held;
        held.Attach(object);
        // The cast relies on the search collection holding album objects, so a test must add its
        // results as CLiveAlbumObject. The key is copied into a string of its own before
        // RemoveByKey takes the object out.
        const std::string key = static_cast<CLiveAlbumObject*>(object)->GetTableRecord()->AlbumGUID.GetValue();
        return searchResults->RemoveByKey(key.c_str());
    }
    void ClearSearchResults() override
    {
        // Recorded before the collection is looked at, so the call is seen even when searchResults
        // is null.
        calls.emplace_back("clear");
        if (searchResults)
            searchResults->RemoveAll();
    }

    RecordingContainer container;
    bool foreground = true;
    bool editAnswer = false; // OK in Album Properties
    bool realMoves = false;  // moves as the program makes them
    NobodyKnown lookUps;
    // Not owned; SetUp points it at the fixture's collection. While it is null, removing a result
    // answers false and clearing is merely recorded.
    CBaseCollection* searchResults = nullptr;
    std::vector<std::string> calls;
    std::string header;
    std::vector<std::string> copied;
    std::vector<std::string> moved;
    std::vector<std::string> downloads;
    std::string target;
    std::string moveSource;
};

// Builds the payload of a drag as the pane reads it. An empty from means that the drag names no
// source collection, which matters for moves. The caller owns the result and must keep it alive
// while events built on its raw pointer are being sent.
std::unique_ptr<QMimeData> Dragged(CVadroDragDropCollection::Kind kind, const std::vector<std::string>& keys,
                                   const std::string& from = {})
{
    CVadroDragDropCollection collection;
    collection.kind = kind;
    collection.itemKeys = keys;
    collection.collectionKey = from;
    auto data = std::make_unique<QMimeData>();
    CacheCollection(*data, collection, {});
    return data;
}

// Owns the pane under test together with the collections, commands and prompter it works with.
// Tests talk to the pane directly or through events sent to its tree's viewport, and call Pump
// where a change is posted rather than made at once.
class AlbumPaneTest : public OwnAlbumsFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first, and Initialize comes last: the pane's first fill then
        // already holds the two albums added here, so a test can look up their rows without a
        // Pump.
        OwnAlbumsFixture::SetUp();
        AddAlbum(kOfflineTop, kRoot, "0000", "0001");
        AddAlbum(kPrivateFilesAlbumGuid, kRoot, "0008", "0001");
        // The settings are registered with 0 before the SetDWORD calls below and before the pane
        // starts. AlbumDeleteConfirm is then raised to 1, so that deleting an album asks and the
        // scripted prompt answers are used.
        for (const char* name : {"PreferenceAccess", "PreferenceOffline", "AlbumScanPrivate", "AlbumScanOffline",
                                 "DisableDefaultPrepopSelect", "AlbumDeleteConfirm"})
            m_identity.options.RegisterDWORD(name, "Application", 0, false);
        m_identity.options.SetDWORD("AlbumDeleteConfirm", 1, false);
        m_identity.options.SetDWORD("DisableDefaultPrepopSelect", m_networkSelectOff ? 1 : 0, false);
        m_identity.options.RegisterString("LastSelectedAlbumGuid", "Application", "", false);
        // A fixed size gives the tree's rows a known room to lie in, since many tests take the
        // centre of a row's rectangle as the point to click, hover or drop on.
        m_pane.resize(260, 420);
        m_commands.searchResults = m_searchResults.get();
        m_pane.Initialize(m_commands, m_searchResults.get(), m_viewer.get());
    }

    // Lets the posted collection events reach the pane.
    static void Pump() { QCoreApplication::processEvents(); }

    // Reads the tree's current item, which is null when there is none; the answer is then an empty
    // string rather than a crash.
    std::string SelectedText() const
    {
        const QTreeWidgetItem* const row = m_pane.Tree().currentItem();
        return row ? row->text(0).toStdString() : std::string();
    }

    // Read once, in SetUp. A fixture that wants it true must set it in its constructor, because
    // changing it in a test body comes after the pane has started.
    bool m_networkSelectOff = false; // "DisableDefaultPrepopSelect" as the pane starts
    QApplication& m_app = TestApp(); // before the pane
    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The manager is made current before the two collections below are created, and the
    // pane goes away before the commands and collections it was given.
    CLiveCollectionManager m_collections;
    CurrentInstance<CLiveCollectionManager>::Scope m_collectionsScope{m_collections};
    const std::unique_ptr<CSelfManagedCollection> m_viewer{CSelfManagedCollection::Create("AlbumPaneViewer")};
    const std::unique_ptr<CSelfManagedCollection> m_searchResults{CSelfManagedCollection::Create("AlbumPaneSearch")};
    RecordingCommands m_commands;
    // The album manager is dereferenced here while the members are being built, which is before
    // SetUp runs, so it must exist once the base fixture is constructed.
    CAlbumPane m_pane{GetUiTheme(), *GetLocalAlbumManager()};
    ScriptedPromptView m_view;
    CPrompter m_prompter{m_view, &m_identity.options};
    // Makes this prompter the current one for the length of a test, so that a question asked by
    // the pane is answered from m_view's script.
    CurrentInstance<CPrompter>::Scope m_prompterScope{m_prompter};
};

TEST_F(AlbumPaneTest, SixGroupsFollowTheFixtureProfile)
{
    CVadroTreeCtrl& tree = m_pane.Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 6);
    EXPECT_EQ(tree.topLevelItem(0)->text(0).toStdString(), "Project Tulk Network");
    EXPECT_EQ(tree.topLevelItem(5)->text(0).toStdString(), "Search results");
    EXPECT_EQ(SelectedText(), "Project Tulk Network") << "the start item without network offers";
    EXPECT_TRUE(tree.topLevelItem(2)->isExpanded());
    // A row two levels down is found although the test has not yet expanded its parents: the
    // lookup does not depend on what is visible.
    ASSERT_NE(m_pane.FindAlbumRow(kSubSub), nullptr);
    EXPECT_EQ(m_pane.FindAlbumRow(std::string(kPrivateFilesAlbumGuid))->parent(), tree.topLevelItem(4));
    m_pane.FindAlbumRow(kPrivateTop)->setExpanded(true);
    m_pane.FindAlbumRow(kSub)->setExpanded(true);
    GetUiTheme().Init(); // the program's colours, as the application sets them up
    // The picture is saved for a person to look at. The check fails if it cannot be written, but
    // its pixels are compared with nothing.
    EXPECT_TRUE(m_pane.grab().save(QString::fromUtf8(BuildPath("BINARY_DIR")) + QStringLiteral("/album-pane.png")));
}

TEST_F(AlbumPaneTest, ANewAlbumIsShownSelectedWithItsEmptyView)
{
    AddAlbum(kNew, kRoot, "0002", "0001");
    // AddAlbum stores the album and its change is posted, so the row, the selection and the header
    // follow during this Pump. A check placed above it would still see the old state.
    Pump();
    EXPECT_EQ(SelectedText(), "album 4");
    EXPECT_EQ(m_commands.header, "album 4");
    // Compared by address: the pane shows own albums through the one viewer collection given to
    // Initialize and refills it, rather than making a collection for the album.
    EXPECT_EQ(m_commands.container.shown, m_viewer.get());
    EXPECT_EQ(m_viewer->GetCount(), 0);
    ASSERT_NE(m_pane.GetSelectedAlbumRecord(), nullptr);
    EXPECT_EQ(m_pane.GetSelectedAlbumRecord()->AlbumGUID.GetValue(), kNew);
    std::string share;
    m_pane.GetShareAlbumGuid(share);
    EXPECT_EQ(share, kNew) << "remembered as the last album shown";
}

// Each kind of album row shows a picture of its own: top-level and
// sub-albums, general and adult, and the network's content.
TEST_F(AlbumPaneTest, EachKindOfAlbumShowsItsOwnPicture)
{
    const std::string generalSub(32, '5');
    const std::string network(32, '6');
    // Gives the public tree a sub-album, as kSub is one in the private tree, so that the list
    // below has a top-level and a sub-album from both trees plus one network album.
    AddAlbum(generalSub, kPublicTop, "0002", "0001");
    AddAlbum(network, kRoot, "0001", "0001");
    Pump();
    m_pane.resize(260, 520);
    // A row below a collapsed parent is not laid out, so the sub-albums must be opened before
    // their pictures are taken.
    m_pane.Tree().expandAll();
    std::vector<QImage> pictures;
    for (const std::string& album : {kPublicTop, kPrivateTop, generalSub, kSub, network}) {
        QTreeWidgetItem* const row = m_pane.FindAlbumRow(album);
        ASSERT_NE(row, nullptr) << album;
        pictures.push_back(RowPicture(m_pane.Tree(), row));
    }
    // Compares each pair once by starting j after i: five pictures make 4 + 3 + 2 + 1 = 10
    // comparisons, and none is compared with itself.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        for (std::size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_NE(pictures[i], pictures[j]) << i << " and " << j;
}

TEST_F(AlbumPaneTest, ADownloadAlbumShowsItsKeptCollectionAsItIs)
{
    // Created under the album's own guid and before the row is shown. The pane must find this
    // collection by its key and hand over the very same object, not copy its contents into
    // m_viewer.
    const std::unique_ptr<CSelfManagedCollection> kept{CSelfManagedCollection::Create(kPrivateFilesAlbumGuid)};
    m_pane.ShowItem(m_pane.FindAlbumRow(std::string(kPrivateFilesAlbumGuid)));
    EXPECT_EQ(m_commands.container.shown, kept.get());
}

// Hovering an own album shows its HTML tip, a little up and left of the
// pointer; groups, placeholders and search results show none, and nothing
// shows while another program is in front.
TEST_F(AlbumPaneTest, HoveringAnAlbumShowsItsToolTipWhileTheFrameIsInFront)
{
    auto result = std::make_unique<CT_AlbumInfo>();
    result->AlbumGUID.SetValue(CreateGuidString());
    result->AlbumName.SetValue("beach - My Albums");
    result->AlbumTypeFlag.SetValue("1006");
    // A negative answer means that the record was not added. Ownership of the record goes to the
    // new live object, so result must not be used afterwards.
    ASSERT_GE(AddRecordObject<CLiveAlbumObject>(*m_searchResults, std::move(result)), 0);
    Pump();
    m_pane.show();
    CVadroTreeCtrl& tree = m_pane.Tree();
    // Both parents are opened because Qt gives an empty rectangle for a row below a collapsed
    // parent, and the centre of that would point at some other place in the tree.
    m_pane.GroupRow(CAlbumPaneModel::kNetwork)->setExpanded(true);
    m_pane.FindAlbumRow(kPrivateTop)->setExpanded(true);
    const auto centre = [&tree](const QTreeWidgetItem* row) { return tree.visualItemRect(row).center(); };
    QTreeWidgetItem* const album = m_pane.FindAlbumRow(kPublicTop);
    ASSERT_NE(album, nullptr);

    // The whole text is compared, markup included. The album has no description, so its label is
    // followed by one space and then directly by the line break.
    const std::string expected = "<font color=red style=b><al>album A</font><br><hr=100%><br><b>Description:</b> "
                                 "<br><b>Type:</b> Public<br><b>Rating:</b> General";
    EXPECT_EQ(m_pane.ToolTipTextAt(centre(album)), expected);
    EXPECT_NE(m_pane.ToolTipTextAt(centre(m_pane.FindAlbumRow(kSub))).find("<b>Rating:</b> Adult"),
              std::string::npos);
    EXPECT_EQ(m_pane.ToolTipTextAt(centre(m_pane.GroupRow(CAlbumPaneModel::kPublic))), "");
    QTreeWidgetItem* const searchGroup = m_pane.GroupRow(CAlbumPaneModel::kSearch);
    ASSERT_EQ(searchGroup->childCount(), 1);
    EXPECT_EQ(m_pane.ToolTipTextAt(centre(searchGroup->child(0))), "") << "a search result";
    EXPECT_EQ(m_pane.ToolTipTextAt(centre(m_pane.GroupRow(CAlbumPaneModel::kNetwork)->child(0))), "")
        << "a placeholder";

    // Sends the event Qt sends when the pointer rests, with the same point in viewport and in
    // screen coordinates. sendEvent returns after the handler has run, so the tip can be checked
    // at once without a Pump.
    const auto hover = [&tree](const QPoint& at) {
        QHelpEvent event(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(tree.viewport(), &event);
    };
    hover(centre(album));
    ASSERT_TRUE(m_pane.ToolTip().IsTipVisible());
    EXPECT_EQ(m_pane.ToolTip().ShownText(), CPPToolTip::ToRichText(expected));
    // The album's tip is still up at this point, so this checks that moving on to a group takes it
    // down, not merely that a group opens none.
    hover(centre(m_pane.GroupRow(CAlbumPaneModel::kPrivate)));
    EXPECT_FALSE(m_pane.ToolTip().IsTipVisible()) << "a group";
    m_commands.foreground = false;
    hover(centre(album));
    EXPECT_FALSE(m_pane.ToolTip().IsTipVisible()) << "another program in front";
}

// An album named after a folder shows its name in the tip as it reads, even
// when the name holds the tip's own markup.
TEST_F(AlbumPaneTest, AnAlbumsTipShowsItsNameAsTyped)
{
    // The name holds a bare ampersand, a tag pair and text that already looks like an entity,
    // three things that HTML would read differently from how they were typed.
    AddAlbum(kNew, kRoot, "0002", "0001", "R&D <b>2020</b> &lt;");
    Pump();
    m_pane.show();
    CVadroTreeCtrl& tree = m_pane.Tree();
    QTreeWidgetItem* const album = m_pane.FindAlbumRow(kNew);
    ASSERT_NE(album, nullptr);
    const QPoint at = tree.visualItemRect(album).center();
    QHelpEvent event(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tree.viewport(), &event);
    ASSERT_TRUE(m_pane.ToolTip().IsTipVisible());
    // Parses the tip as a rich text widget would and reads back the plain text. Had the name gone
    // in unescaped, the <b> tags would be gone and &lt; would read as a single <. The line break
    // at the end of the expected text shows that nothing follows the name on its line.
    QTextDocument shown;
    shown.setHtml(m_pane.ToolTip().ShownText());
    EXPECT_TRUE(shown.toPlainText().startsWith(QStringLiteral("R&D <b>2020</b> &lt;\n"))) << shown.toPlainText().toStdString();
}

TEST_F(AlbumPaneTest, DeletingTheSelectedAlbumSelectsItsPreviousSibling)
{
    AddAlbum(kNew, kRoot, "0002", "0001");
    Pump();
    ASSERT_EQ(SelectedText(), "album 4");
    // The answer is scripted before the deletion because the prompt is asked, and answered, inside
    // DeleteSelectedAlbum.
    m_view.Script({kPromptNo});
    m_pane.DeleteSelectedAlbum();
    EXPECT_NE(m_pane.FindAlbumRow(kNew), nullptr) << "No keeps it";

    // With two public albums left, this one is selected and deleted so that a neighbour remains to
    // take over the selection.
    m_pane.ShowItem(m_pane.FindAlbumRow(kPublicTop));
    m_view.Script({kPromptYes});
    m_pane.DeleteSelectedAlbum();
    Pump();
    EXPECT_EQ(m_pane.FindAlbumRow(kPublicTop), nullptr);
    EXPECT_EQ(SelectedText(), "album 4");
    // One blank page for two deletions asked for: the one answered with No did not touch the view.
    EXPECT_EQ(m_commands.container.blank, 1);
    // The lookup shows that the stored album went too, not just its row in the tree.
    CT_AlbumInfo row;
    EXPECT_FALSE(DB_FindAlbumByGuid(kPublicTop, &row));

    // No row is chosen here. The deletion acts on the album that the previous one left selected,
    // which is the last in its group.
    m_view.Script({kPromptYes});
    m_pane.DeleteSelectedAlbum();
    Pump();
    EXPECT_EQ(SelectedText(), "Public Albums") << "the last album gives way to its group";
    EXPECT_EQ(m_pane.GroupRow(CAlbumPaneModel::kPublic)->child(0)->text(0).toStdString(),
              "You do not have any public albums");
}

// A right click opens the row's menu without selecting it: the album shown
// stays, and deleting another album from its menu asks before anything
// changes.
TEST_F(AlbumPaneTest, ARightClickLeavesTheShownAlbumAndItsMenuDeletesTheClickedOne)
{
    m_pane.show();
    m_pane.ShowItem(m_pane.FindAlbumRow(kPublicTop));
    // Kept as a starting point, because showing the first album has already raised the counter.
    // What counts below is that it does not grow.
    const int shows = m_commands.container.shows;
    QTreeWidgetItem* const clicked = m_pane.FindAlbumRow(kOfflineTop);
    ASSERT_NE(clicked, nullptr);
    const QPoint at = m_pane.Tree().visualItemRect(clicked).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, m_pane.Tree().viewport()->mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(m_pane.Tree().viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, m_pane.Tree().viewport()->mapToGlobal(at), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_pane.Tree().viewport(), &release);
    Pump();
    EXPECT_EQ(SelectedText(), "album A");
    EXPECT_EQ(m_commands.container.shows, shows) << "the view stays on the shown album";

    // The menu that follows: while it is open the clicked row shows
    // highlighted in place of the selection.
    std::string highlighted;
    // The runner is called in place of opening the menu, so the highlight can be read at the
    // moment the menu would be open. Returning null means that it was dismissed. The lambda refers
    // to a local variable, so the previous runner has to be put back before the test ends.
    PopupMenuRunner previous = SetPopupMenuRunner([this, &highlighted](QMenu&, QPoint) -> QAction* {
        QTreeWidgetItem* const row = m_pane.Tree().DropHighlight();
        highlighted = row != nullptr ? row->text(0).toStdString() : std::string("none");
        return nullptr;
    });
    // A real right click brings this event from the platform. The mouse events sent by hand above
    // do not, so it has to be sent separately.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, m_pane.Tree().viewport()->mapToGlobal(at));
    QApplication::sendEvent(m_pane.Tree().viewport(), &menuEvent);
    (void)SetPopupMenuRunner(previous);
    EXPECT_EQ(highlighted, "album E");
    EXPECT_EQ(m_pane.Tree().DropHighlight(), nullptr) << "gone with the menu";
    EXPECT_EQ(SelectedText(), "album A");

    // Picks the entry by its exact text, ampersand included; if there is no such entry the menu
    // counts as dismissed and nothing is deleted.
    previous = SetPopupMenuRunner([](QMenu& popup, QPoint) -> QAction* {
        for (QAction* action : popup.actions())
            if (action->text() == QStringLiteral("&Delete Album..."))
                return action;
        return nullptr;
    });
    m_view.Script({kPromptNo});
    m_pane.OnContextMenu(clicked);
    Pump();
    EXPECT_EQ(SelectedText(), "album A") << "No changes nothing";
    EXPECT_EQ(m_commands.container.shows, shows);
    EXPECT_EQ(m_commands.container.blank, 0);
    m_view.Script({kPromptYes});
    // The row is looked up again rather than taken from clicked, since events have been pumped in
    // between and the tree may have rebuilt its rows.
    m_pane.OnContextMenu(m_pane.FindAlbumRow(kOfflineTop));
    Pump();
    (void)SetPopupMenuRunner(previous);
    EXPECT_EQ(m_pane.FindAlbumRow(kOfflineTop), nullptr);
    EXPECT_EQ(m_commands.container.blank, 0) << "the view did not show the deleted album";
}

TEST_F(AlbumPaneTest, APrivateSubAlbumDroppedOnOfflineTurnsOfflineWithItsChildren)
{
    const std::unique_ptr<QMimeData> album = Dragged(CVadroDragDropCollection::kAlbum, {kSub});
    QTreeWidgetItem* const offline = m_pane.GroupRow(CAlbumPaneModel::kOffline);
    // OnDragOver answers with the number of Qt's drop action: 0 refuses, 1 copies and 2 moves. The
    // same number is handed to OnDrop as its last argument.
    EXPECT_EQ(m_pane.OnDragOver(*album, offline, false), 2);
    EXPECT_EQ(m_pane.OnDragOver(*album, m_pane.FindAlbumRow(kSubSub), false), 0) << "never below itself";
    // OnDrop must refuse by itself even when it is told to move. Putting kSub below its own child
    // would cut both off from the root in a ring.
    EXPECT_FALSE(m_pane.OnDrop(*album, m_pane.FindAlbumRow(kSubSub), 2));
    EXPECT_EQ(m_pane.OnDragOver(*album, m_pane.GroupRow(CAlbumPaneModel::kSearch), false), 0);

    EXPECT_TRUE(m_pane.OnDrop(*album, offline, 2));
    Pump();
    // "0000" is the kind kOfflineTop was given in SetUp. The drag names kSub alone, so the child's
    // new kind shows that the change runs down the whole branch.
    EXPECT_EQ(Kind(kSub), "0000");
    EXPECT_EQ(Kind(kSubSub), "0000");
    // A group is not a stored album. Dropping on one makes the album a child of the root, and its
    // kind decides the group it is listed under.
    EXPECT_EQ(Parent(kSub), kRoot);
    EXPECT_EQ(m_pane.FindAlbumRow(kSub)->parent()->text(0).toStdString(), "Offline Albums");
    EXPECT_EQ(m_pane.FindAlbumRow(kSubSub)->parent(), m_pane.FindAlbumRow(kSub));
}

TEST_F(AlbumPaneTest, ADropOnTheTreeMovesTheAlbumUnderTheRowBelowThePoint)
{
    m_pane.show();
    Pump();
    CVadroTreeCtrl& tree = m_pane.Tree();
    const std::unique_ptr<QMimeData> album = Dragged(CVadroDragDropCollection::kAlbum, {kOfflineTop});
    const QPoint at = tree.visualItemRect(m_pane.FindAlbumRow(kPublicTop)).center();
    // Makes sure that the point really hits the wanted row before the events are sent; otherwise a
    // later failure would blame the drop for a wrong position.
    ASSERT_EQ(tree.itemAt(at), m_pane.FindAlbumRow(kPublicTop));
    // The three events follow the order of a real drag: enter, move, drop. They carry the raw
    // pointer of album, which therefore has to outlive them.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, album.get(), Qt::LeftButton, Qt::NoModifier);
    (void)QCoreApplication::sendEvent(tree.viewport(), &enter);
    QDragMoveEvent over(at, Qt::CopyAction | Qt::MoveAction, album.get(), Qt::LeftButton, Qt::NoModifier);
    (void)QCoreApplication::sendEvent(tree.viewport(), &over);
    EXPECT_TRUE(over.isAccepted());
    EXPECT_EQ(over.dropAction(), Qt::MoveAction);
    EXPECT_EQ(tree.DropHighlight(), m_pane.FindAlbumRow(kPublicTop));
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, album.get(), Qt::LeftButton, Qt::NoModifier);
    (void)QCoreApplication::sendEvent(tree.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(tree.DropHighlight(), nullptr) << "the drag is over";
    // There is no Pump between the drop and these checks, so the stored parent, the kind and the
    // tree must already agree when the drop handler returns.
    EXPECT_EQ(Parent(kOfflineTop), kPublicTop);
    EXPECT_EQ(Kind(kOfflineTop), "0002") << "it took its new tree's kind";
    EXPECT_EQ(m_pane.FindAlbumRow(kOfflineTop)->parent(), m_pane.FindAlbumRow(kPublicTop));
}

TEST_F(AlbumPaneTest, FilesDroppedOnAnAlbumAreCopiedWithControlElseMoved)
{
    const std::vector<std::string> files{std::string(32, '7')};
    const std::unique_ptr<QMimeData> own = Dragged(CVadroDragDropCollection::kOwnFiles, files, kPublicTop);
    QTreeWidgetItem* const target = m_pane.FindAlbumRow(kOfflineTop);
    // The last argument is the Control key: held down it asks for a copy (1), released for a move
    // (2). A downloads row refuses own files either way it is asked below.
    EXPECT_EQ(m_pane.OnDragOver(*own, target, true), 1);
    EXPECT_EQ(m_pane.OnDragOver(*own, target, false), 2);
    EXPECT_EQ(m_pane.OnDragOver(*own, m_pane.FindAlbumRow(std::string(kPrivateFilesAlbumGuid)), false), 0);
    EXPECT_TRUE(m_pane.OnDrop(*own, target, 1));
    EXPECT_EQ(m_commands.copied, files);
    EXPECT_EQ(m_commands.target, kOfflineTop);

    m_pane.ShowItem(m_pane.FindAlbumRow(kPublicTop));
    EXPECT_TRUE(m_pane.OnDrop(*own, target, 2));
    EXPECT_EQ(m_commands.moved, files);
    EXPECT_EQ(m_commands.moveSource, kPublicTop);

    // Files of other members name no source and need no target row. The drop is offered as a copy
    // and ends up in DownloadFiles, with null accepted as the row.
    const std::unique_ptr<QMimeData> others = Dragged(CVadroDragDropCollection::kOthersFiles, files);
    EXPECT_EQ(m_pane.OnDragOver(*others, nullptr, false), 1) << "anywhere on the pane";
    EXPECT_TRUE(m_pane.OnDrop(*others, nullptr, 1));
    EXPECT_EQ(m_commands.downloads, files);
    // The three drops, a copy, a move and a download, add one entry each; the four OnDragOver
    // questions in between add none.
    EXPECT_EQ(m_transcoder.starts, (std::vector<int>{0, 0, 0})) << "after each drop the transcoder looks for work";
}

// Own files moved by a drop leave the collection the drag names, never the
// album the pane shows: dragged from a search's view, they stay in the shown
// album that also holds them. A drag that names no collection moves nothing.
TEST_F(AlbumPaneTest, MovedFilesLeaveTheCollectionTheyWereDraggedFrom)
{
    CT_FileInfo file;
    std::string pathGuid;
    // A file record refers to its directory by guid, so the path's guid is fetched first and
    // stored in the record before the file is added.
    ASSERT_TRUE(DB_GetPathGuid("/pictures/", pathGuid));
    file.FileGUID.SetValue(std::string(32, '6'));
    file.PathGUID.SetValue(pathGuid);
    file.Name.SetValue("harbour.jpg");
    file.ContentTypeFlag.SetValue("0001");
    ASSERT_TRUE(DB_AddFileNow(&file, true));
    const std::vector<std::string> files{file.FileGUID.GetValue()};
    ASSERT_TRUE(CopyFilesToAlbum(files, kPublicTop));
    m_pane.ShowItem(m_pane.FindAlbumRow(kPublicTop));
    // From here on the recording command performs the move in the database, which is what lets
    // holds see files change albums. With the default it would report success and leave them where
    // they are.
    m_commands.realMoves = true;
    const auto holds = [](const std::string& album) {
        std::vector<std::string> held;
        EXPECT_TRUE(DB_GetAlbumFileGuids(album, &held, false));
        return held;
    };

    QTreeWidgetItem* const offline = m_pane.FindAlbumRow(kOfflineTop);
    // An empty source makes the drop fail outright. The two checks together show that it was
    // refused before the file was copied to the target.
    EXPECT_FALSE(m_pane.OnDrop(*Dragged(CVadroDragDropCollection::kOwnFiles, files), offline, 2));
    EXPECT_TRUE(holds(kOfflineTop).empty());
    // A fresh guid that belongs to no album plays the part of a search's collection. The file is
    // added to the target, and since there is no album to take it out of, the shown one keeps it.
    const std::string search = CreateGuidString();
    EXPECT_TRUE(m_pane.OnDrop(*Dragged(CVadroDragDropCollection::kOwnFiles, files, search), offline, 2));
    EXPECT_EQ(holds(kOfflineTop), files);
    EXPECT_EQ(holds(kPublicTop), files) << "the shown album keeps the file";

    // Now the source is an album, so the file leaves it. The shown album still holds the file
    // after both moves, because it was not named as a source in either.
    EXPECT_TRUE(m_pane.OnDrop(*Dragged(CVadroDragDropCollection::kOwnFiles, files, kOfflineTop),
                              m_pane.FindAlbumRow(kPrivateTop), 2));
    EXPECT_EQ(holds(kPrivateTop), files);
    EXPECT_TRUE(holds(kOfflineTop).empty()) << "moved out of the album it was dragged from";
    EXPECT_EQ(holds(kPublicTop), files);
}

TEST_F(AlbumPaneTest, MenusFollowTheRowTheyOpenOn)
{
    std::vector<std::string> texts;
    // Lists the entries of the menu being opened and then dismisses it. Clearing the list on each
    // run keeps entries of an earlier menu out of the next comparison.
    const PopupMenuRunner previous = SetPopupMenuRunner([&texts](QMenu& popup, QPoint) -> QAction* {
        texts.clear();
        for (QAction* action : popup.actions())
            if (!action->isSeparator())
                texts.push_back(action->text().toStdString());
        return nullptr;
    });
    m_pane.OnContextMenu(m_pane.GroupRow(CAlbumPaneModel::kPrivate));
    EXPECT_EQ(texts, std::vector<std::string>{"&Add New Private Album"});
    std::uint32_t access = 0;
    // SetUp registered this setting as 0, so the value 1 can only come from opening the private
    // group's menu.
    ASSERT_EQ(m_identity.options.GetDWORD("PreferenceAccess", access), 1);
    EXPECT_EQ(access, 1U) << "written even though the menu was dismissed";

    m_pane.OnContextMenu(m_pane.FindAlbumRow(kOfflineTop));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "&Share Album..."), 0) << "an offline album is not shared";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Set Privacy..."), 1);
    m_pane.OnContextMenu(m_pane.FindAlbumRow(kSub));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Set Privacy..."), 0) << "a sub-album's menu";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "&Share Album..."), 1);

    // The runner clears the list whenever it runs. If this mark is still there afterwards, no menu
    // was opened; an empty list could also have meant a menu without entries.
    texts = {"untouched"};
    m_pane.OnContextMenu(m_pane.FindAlbumRow(std::string(kPrivateFilesAlbumGuid)));
    EXPECT_EQ(texts, std::vector<std::string>{"untouched"}) << "no menu below Recent Downloads";
    (void)SetPopupMenuRunner(previous);
}

// "Search results": without results its menu opens the search pane; on the
// group it drops every result, on a result that one or every one, and the
// view goes back to its start when what it showed goes.
TEST_F(AlbumPaneTest, SearchResultMenusOpenTheSearchAndRemoveOneOrAll)
{
    std::string pick;
    std::vector<std::string> texts;
    // pick is captured by reference, so a test step chooses another entry by assigning to it and
    // the runner stays installed throughout. With no match the menu counts as dismissed.
    const PopupMenuRunner previous = SetPopupMenuRunner([&](QMenu& popup, QPoint) -> QAction* {
        texts.clear();
        QAction* chosen = nullptr;
        for (QAction* action : popup.actions()) {
            if (action->isSeparator())
                continue;
            texts.push_back(action->text().toStdString());
            if (texts.back() == pick)
                chosen = action;
        }
        return chosen;
    });
    // Rows are made anew as the tree follows the collection.
    const auto group = [this] { return m_pane.GroupRow(CAlbumPaneModel::kSearch); };
    // The records are added in the given order, and one Pump delivers them together. A failed
    // ASSERT leaves this lambda but not the test around it.
    const auto addResults = [this](const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            auto record = std::make_unique<CT_AlbumInfo>();
            record->AlbumGUID.SetValue(CreateGuidString());
            record->AlbumName.SetValue(name);
            record->AlbumTypeFlag.SetValue("1006");
            ASSERT_GE(AddRecordObject<CLiveAlbumObject>(*m_searchResults, std::move(record)), 0);
        }
        Pump();
    };

    pick = "&Search For Files...";
    m_pane.OnContextMenu(group());
    EXPECT_EQ(texts, std::vector<std::string>{"&Search For Files..."});
    // The single child here is the placeholder, not a result. Its menu and the group's lead to the
    // same command, which is why the search pane is opened twice.
    ASSERT_EQ(group()->childCount(), 1);
    m_pane.OnContextMenu(group()->child(0)); // "You do not have any search results"
    EXPECT_EQ(m_commands.calls, (std::vector<std::string>{"search pane", "search pane"}));

    addResults({"beach - My Albums", "harbour - Project Tulk Network"});
    ASSERT_EQ(group()->childCount(), 2);
    std::vector<int> ids;
    // The ids are read before anything is removed. ids[0] is expected to belong to the first
    // record added, "beach - My Albums", and is compared with the recorded removal below.
    m_searchResults->GetIds(ids);
    QTreeWidgetItem* const shown = m_pane.Tree().currentItem();
    ASSERT_EQ(shown->text(0).toStdString(), "harbour - Project Tulk Network") << "the newest is shown";
    // Takes whichever child is not the shown one, so the test does not depend on the order in
    // which the group lists its results.
    QTreeWidgetItem* const other = group()->child(0) == shown ? group()->child(1) : group()->child(0);
    ASSERT_EQ(other->text(0).toStdString(), "beach - My Albums");
    m_commands.calls.clear();
    pick = "&Remove";
    m_pane.OnContextMenu(other);
    EXPECT_EQ(texts, (std::vector<std::string>{"&Remove", "Remove &All Search Results"}));
    EXPECT_EQ(m_commands.calls, std::vector<std::string>{"remove " + std::to_string(ids[0])});
    EXPECT_EQ(m_commands.container.blank, 0) << "another result than the one shown";
    Pump();
    ASSERT_EQ(group()->childCount(), 1);
    // The remaining result is the one on show, so removing it blanks the view, whereas removing
    // the other one above left the count at 0.
    m_pane.OnContextMenu(group()->child(0));
    EXPECT_EQ(m_commands.container.blank, 1);
    Pump();
    // Still one child, but it is the placeholder come back; the count alone would not tell the two
    // apart, so its text is checked as well.
    ASSERT_EQ(group()->childCount(), 1);
    EXPECT_EQ(group()->child(0)->text(0).toStdString(), "You do not have any search results");

    addResults({"one", "two"});
    m_commands.calls.clear();
    pick = "Remove &All Search Results";
    m_pane.OnContextMenu(group());
    EXPECT_EQ(texts, std::vector<std::string>{"Remove &All Search Results"});
    EXPECT_EQ(m_commands.calls, std::vector<std::string>{"clear"});
    // The count goes from 1 to 2: the two new results brought one onto the screen, and clearing
    // the list takes it away again with a single blank page.
    EXPECT_EQ(m_commands.container.blank, 2);
    Pump();
    EXPECT_EQ(m_searchResults->GetCount(), 0);
    ASSERT_EQ(group()->childCount(), 1);
    EXPECT_EQ(group()->child(0)->text(0).toStdString(), "You do not have any search results");
    (void)SetPopupMenuRunner(previous);
}

TEST_F(AlbumPaneTest, ARenameInPlaceIsWrittenAndReSorted)
{
    QTreeWidgetItem* const row = m_pane.FindAlbumRow(kOfflineTop);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(m_pane.RenameRow(row, "Attic"));
    // The new name is in the database as soon as RenameRow returns, whereas the row is checked
    // after a Pump, when the change has come back to the tree. The row is looked up anew because
    // re-sorting may have replaced it.
    EXPECT_EQ(Row(kOfflineTop)->AlbumName.GetValue(), "Attic");
    EXPECT_EQ(m_notifier.notices, 1) << "the contacts hear of it";
    Pump();
    EXPECT_EQ(m_pane.FindAlbumRow(kOfflineTop)->text(0).toStdString(), "Attic");
}

// A search result is named by what was looked for and where; at the pane's
// usual width its row wraps, so that the member reads it whole as it is
// shown, without scrolling sideways.
// A click on the name of the album already selected starts renaming it in
// place, as the tree's label editing does; the click that selects it does not.
TEST_F(AlbumPaneTest, AClickOnTheSelectedAlbumsNameStartsRenamingIt)
{
    m_pane.show();
    CVadroTreeCtrl& tree = m_pane.Tree();
    // Works out the position anew for each click, since the row may have moved. The button is
    // among the pressed ones in the press event and no longer in the release event, as in a real
    // click.
    const auto click = [&tree](QTreeWidgetItem* row) {
        const QPoint at = tree.visualItemRect(row).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(at), QPointF(tree.viewport()->mapToGlobal(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(tree.viewport(), &event);
        }
        // Longer than a double click may take: a waiting edit has begun by now.
        QElapsedTimer waited;
        waited.start();
        // Keeps the event loop turning instead of sleeping, so that a timer waiting to open the
        // editor can fire. With a double click interval of 400 ms the loop lasts 600 ms.
        while (waited.elapsed() < QApplication::doubleClickInterval() + 200)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    click(m_pane.FindAlbumRow(kOfflineTop));
    ASSERT_EQ(SelectedText(), "album E");
    // Qt hands out an open item editor through indexWidget as well, so null means that no name is
    // being edited.
    EXPECT_EQ(tree.indexWidget(tree.currentIndex()), nullptr) << "the first click only selects";
    click(m_pane.FindAlbumRow(kOfflineTop));
    EXPECT_NE(tree.indexWidget(tree.currentIndex()), nullptr) << "the name's editor is open";
}

TEST_F(AlbumPaneTest, ASearchResultIsReadWholeAtThePanesWidth)
{
    m_pane.resize(200, 420);
    m_pane.show();
    auto record = std::make_unique<CT_AlbumInfo>();
    record->AlbumGUID.SetValue(CreateGuidString());
    record->AlbumName.SetValue("sunset - Project Tulk Network");
    record->AlbumTypeFlag.SetValue("1006");
    ASSERT_GE(AddRecordObject<CLiveAlbumObject>(*m_searchResults, std::move(record)), 0);
    Pump();
    QApplication::processEvents();
    CVadroTreeCtrl& tree = m_pane.Tree();
    const QTreeWidgetItem* const row = tree.currentItem();
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->text(0).toStdString(), "sunset - Project Tulk Network") << "shown and selected";
    EXPECT_EQ(tree.horizontalScrollBar()->maximum(), 0) << "nothing to scroll sideways to";
    // The width left for text: the viewport less the text's left edge and 2 more pixels. With a
    // viewport of 180 and text starting at 40 that leaves 138.
    const int room = tree.viewport()->width() - CVadroTreeCtrl::TextLeft(row) - 2;
    // Lays the name out in that width with word wrap. The height of 0 does not limit the result,
    // which grows with the number of lines. A single word too long to wrap would make the result
    // wider than room, and that is what the first check below catches.
    const QRect lines =
        QFontMetrics(GetUiTheme().GetFont(6)).boundingRect(QRect(0, 0, room, 0), Qt::TextWordWrap, row->text(0));
    EXPECT_LE(lines.width(), room);
    EXPECT_LE(lines.height(), tree.visualItemRect(row).height()) << "every line within the row";
}

// Sub-albums stand by name, ignoring case, however their rows were made: as
// they were added, after OK in the parent's Album Properties (which makes
// its rows anew), and when the pane is filled at the next start.
TEST_F(AlbumPaneTest, SubAlbumsKeepTheirOrderByNameAfterAlbumProperties)
{
    // The names are chosen so that no other order passes by accident. Zeta is added first, has the
    // lower guid and, compared by bytes, comes before alpha because capital letters precede small
    // ones; ignoring case is what puts alpha first.
    const std::string zeta(32, '6');
    const std::string alpha(32, '7');
    AddAlbum(zeta, kPublicTop, "0002", "0001", "Zeta");
    Pump();
    AddAlbum(alpha, kPublicTop, "0002", "0001", "alpha");
    Pump();
    // Finds the parent's row on each call, since its children are made anew during the test. A
    // parent that is gone gives an empty list and so a failed comparison.
    const auto subAlbums = [this] {
        std::vector<std::string> names;
        const QTreeWidgetItem* const top = m_pane.FindAlbumRow(kPublicTop);
        for (int i = 0; top != nullptr && i < top->childCount(); ++i)
            names.push_back(top->child(i)->text(0).toStdString());
        return names;
    };
    const std::vector<std::string> byName{"alpha", "Zeta"};
    ASSERT_EQ(subAlbums(), byName) << "as they were added";

    const std::string pick = "&Album Properties...";
    const PopupMenuRunner previous = SetPopupMenuRunner([&pick](QMenu& popup, QPoint) -> QAction* {
        for (QAction* action : popup.actions())
            if (action->text().toStdString() == pick)
                return action;
        return nullptr;
    });
    // The recorder says OK without having changed the album, so what is tested is the rebuilding
    // of the rows that follows, not an edit.
    m_commands.editAnswer = true;
    m_pane.OnContextMenu(m_pane.FindAlbumRow(kPublicTop));
    (void)SetPopupMenuRunner(previous);
    ASSERT_EQ(m_commands.calls, std::vector<std::string>{"properties album A"});
    EXPECT_EQ(subAlbums(), byName) << "after OK in Album Properties";

    // A second pane over the same stored albums acts as the next start of the program. No Pump
    // follows, so the order must come from the first fill and not from later insertions.
    CAlbumPane again(GetUiTheme(), *GetLocalAlbumManager());
    again.Initialize(m_commands, m_searchResults.get(), m_viewer.get());
    const QTreeWidgetItem* const top = again.FindAlbumRow(kPublicTop);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->childCount(), 2);
    EXPECT_EQ(top->child(0)->text(0).toStdString(), "alpha") << "at the next start";
    EXPECT_EQ(top->child(1)->text(0).toStdString(), "Zeta");
}

} // namespace

namespace {

// Packages by path: the payload type each reads as (-1 no package), and
// the "Click" actions run.
class FakePackages : public INetworkPackages {
public:
    // A path without an entry reads as -1, the same answer as for a file that is no package.
    // Asking leaves no trace in clicked.
    int PayloadType(const std::string& path) override
    {
        const auto found = types.find(path);
        return found != types.end() ? found->second : -1;
    }
    bool RunClickAction(const std::string& path) override
    {
        // The attempt is recorded before it is known whether the path is a package, so an empty
        // list proves that the pane did not even try.
        clicked.push_back(path);
        return PayloadType(path) >= 0;
    }

    std::map<std::string, int> types;
    std::vector<std::string> clicked;
};

// Adds the collection of offers and the fake package reader. AttachNetwork is left to the tests,
// because offers already listed at that moment and offers arriving later reach the pane by
// different routes and both need testing.
class AlbumPaneNetworkTest : public AlbumPaneTest {
protected:
    // A downloaded offer whose package file exists and reads as the type.
    std::string Offer(const std::string& title, bool isDefault, int payloadType = 3,
                      const std::string& extension = ".zrp")
    {
        // The title doubles as the file name: "News" becomes News.zrp in the directory above the
        // main path. It must therefore be usable as a file name.
        const std::string path =
            (std::filesystem::path(MainPath()).parent_path() / (title + extension)).string();
        // The text in the file has no meaning, since the type comes from m_packages. The temporary
        // stream closes at the end of the statement, so the file is complete before the offer is
        // announced.
        std::ofstream(path) << "package";
        if (payloadType >= 0)
            m_packages.types[path] = payloadType;
        // The key contains the title exactly as written, so "News" and "NEWS" are two entries in
        // the collection, and recognising them as one title is left to the pane.
        auto entry = std::make_unique<CLivePrePopObject>(("entry " + title).c_str());
        entry->SetName(title);
        entry->SetFlag(isDefault ? 1 : 0);
        entry->SetLocalPath(path);
        // Added last because this is what announces the offer: the name, the flag, the path and
        // the package type must be in place by then. Ownership of the entry passes to the
        // collection.
        EXPECT_GE(AddLiveObject(*m_entries, std::move(entry)), 0);
        return path;
    }

    QTreeWidgetItem* NetworkGroup() const { return m_pane.GroupRow(CAlbumPaneModel::kNetwork); }
    // The albums below the network group, placeholder aside.
    std::vector<std::string> NetworkTitles() const
    {
        // Read from the pane's model rather than from the tree. Albums have an id above 0, which
        // keeps the placeholder out of the list.
        std::vector<std::string> titles;
        for (const auto& item : m_pane.Model().GroupItem(CAlbumPaneModel::kNetwork)->children)
            if (item->id > 0)
                titles.push_back(item->text);
        return titles;
    }
    // The stored album of that name; false when there is none.
    static bool NamedAlbum(const std::string& title, CT_AlbumInfo& album)
    {
        const std::optional<int> read = DB_Call([&](CLiveDB& database) {
            CGetNamedAlbumInfoCmd command(title, &album);
            return command.Execute(database);
        });
        // A database call that yields no value counts as 0, and a result without a guid counts as
        // not found either, so true means that album is filled.
        return read.value_or(0) != 0 && !album.AlbumGUID.GetValue().empty();
    }
    static std::string AlbumGuidOf(const std::string& title)
    {
        // An album that does not exist gives an empty string, which the tests use to check that
        // none was made or that it is gone.
        CT_AlbumInfo album;
        return NamedAlbum(title, album) ? album.AlbumGUID.GetValue() : std::string();
    }

    const std::unique_ptr<CSelfManagedCollection> m_entries{
        CSelfManagedCollection::Create(kNetworkEntriesCollectionKey)};
    FakePackages m_packages;
};

class AlbumPaneNetworkSelectOffTest : public AlbumPaneNetworkTest {
protected:
    // Set in the constructor because the test framework calls SetUp afterwards, and that is where
    // the flag becomes the setting the pane starts with.
    AlbumPaneNetworkSelectOffTest() { m_networkSelectOff = true; }
};

TEST_F(AlbumPaneTest, TheShownAlbumIsReadAgainWhenItChangesWhileTheViewerListsIt)
{
    // Made current before the album has a file to list, so that the listing can build its file
    // objects through it. The scope ends with the test and is declared after the maker it refers
    // to.
    TestFileObjectMaker maker;
    const CurrentInstance<IFileObjectMaker>::Scope makerScope{maker};
    m_pane.ShowItem(m_pane.FindAlbumRow(kPublicTop));
    ASSERT_EQ(m_commands.container.shown, m_viewer.get());
    EXPECT_EQ(m_viewer->GetCount(), 0);
    const int shows = m_commands.container.shows;

    // A file joins the album as "Add Files..." adds it: the album's change reaches the pane.
    CT_FileInfo file;
    std::string pathGuid;
    ASSERT_TRUE(DB_GetPathGuid("/pictures/", pathGuid));
    file.FileGUID.SetValue(std::string(32, '6'));
    file.PathGUID.SetValue(pathGuid);
    file.Name.SetValue("new.jpg");
    file.ContentTypeFlag.SetValue("0001");
    ASSERT_TRUE(DB_AddFileNow(&file, true));
    // Unlike the plain copy used elsewhere, this one also announces the album as changed. That
    // announcement makes the pane read the album again and show it once more.
    ASSERT_TRUE(CopyFilesToAlbumAndUpdate({file.FileGUID.GetValue()}, kPublicTop));
    Pump();
    EXPECT_EQ(m_viewer->GetCount(), 1);
    EXPECT_EQ(m_commands.container.shows, shows + 1);

    // The container shows something else: only the header follows a rename.
    m_commands.container.shown = nullptr;
    // With shown set to null the container denies showing the viewer, so a change of the album
    // must not bring it back; the counter stays where the added file left it.
    EXPECT_TRUE(m_pane.RenameRow(m_pane.FindAlbumRow(kPublicTop), "Renamed"));
    Pump();
    EXPECT_EQ(m_commands.header, "Renamed");
    EXPECT_EQ(m_commands.container.shows, shows + 1);
}

// An album whose listing mends it (a link to a file that could not be named
// goes) is stamped as changed, and the transcoder looks for work quietly:
// selecting an album opens no transcoding helper.
TEST_F(AlbumPaneTest, AnAlbumMendedByItsListingStartsTheTranscoderQuietly)
{
    // The link is written straight into the table, with a file guid that names no file, so that
    // the next listing of the album has something to mend.
    CT_AlbumToFiles link;
    link.AlbumGUID.SetValue(kPublicTop);
    link.FileGUID.SetValue("<UNKNOWN>");
    ASSERT_EQ(DB_AddRecord(&link), 1);
    // Forgets starts caused by the set-up, so the one entry expected below comes from showing the
    // album.
    m_transcoder.starts.clear();
    m_pane.ShowItem(m_pane.FindAlbumRow(kPublicTop));
    Pump();
    EXPECT_EQ(m_transcoder.starts, std::vector<int>{0});
    CT_AlbumInfo album;
    ASSERT_TRUE(DB_FindAlbumByGuid(kPublicTop, &album));
    // It is enough that the old stamp was replaced; the new one depends on the clock and is
    // therefore not compared exactly.
    EXPECT_NE(album.AlbumLastUpdateDate.GetValue(), "20200101 00:00:00");
}

TEST_F(AlbumPaneTest, TheAcceptedDropTargetIsHighlightedAndARefusedPlaceKeepsIt)
{
    CVadroTreeCtrl& tree = m_pane.Tree();
    const std::unique_ptr<QMimeData> album = Dragged(CVadroDragDropCollection::kAlbum, {kSub});
    QTreeWidgetItem* const offline = m_pane.GroupRow(CAlbumPaneModel::kOffline);
    EXPECT_EQ(m_pane.OnDragOver(*album, offline, false), 2);
    EXPECT_EQ(tree.DropHighlight(), offline);
    // The refusal shows in the returned 0 alone. The highlight is not moved, so it should not be
    // read as a sign that the current place accepts the drop.
    EXPECT_EQ(m_pane.OnDragOver(*album, m_pane.FindAlbumRow(kSubSub), false), 0);
    EXPECT_EQ(tree.DropHighlight(), offline) << "refused below itself: the last target stays";

    const std::unique_ptr<QMimeData> others = Dragged(CVadroDragDropCollection::kOthersFiles, {std::string(32, '5')});
    EXPECT_EQ(m_pane.OnDragOver(*others, m_pane.FindAlbumRow(kPublicTop), false), 1);
    // The pointer is over a public album, but files of other members do not go there, so the
    // highlight jumps to the group that will receive them.
    EXPECT_EQ(tree.DropHighlight(), m_pane.GroupRow(CAlbumPaneModel::kDownloads)) << "where their download lands";
    // No drop or leave event ends this drag, as OnDragOver was called directly, so the highlight
    // is cleared by hand.
    tree.StopDragTimers();
    EXPECT_EQ(tree.DropHighlight(), nullptr);
}

} // namespace

TEST_F(AlbumPaneNetworkTest, EachOfferBecomesOneAlbumAndOnlyTheFirstDefaultIsSelected)
{
    // Attached while the collection is still empty, so the offers in this test arrive as events.
    m_pane.AttachNetwork(*m_entries, m_packages);
    EXPECT_EQ(SelectedText(), "Project Tulk Network");

    const std::string news = Offer("News", false);
    // Two rounds are needed. The first delivers the new entry, from which the pane makes an album;
    // storing that album posts a change of its own, which the second round brings to the tree.
    Pump();
    Pump();
    EXPECT_EQ(NetworkTitles(), std::vector<std::string>{"News"});
    EXPECT_EQ(SelectedText(), "Project Tulk Network") << "an ordinary offer waits for the default one";
    EXPECT_TRUE(NetworkGroup()->isExpanded());

    const std::string games = Offer("Games", true);
    Pump();
    Pump();
    EXPECT_EQ(SelectedText(), "Games");
    EXPECT_EQ(m_packages.clicked, std::vector<std::string>{games}) << "showing a type 3 package clicks it";
    EXPECT_EQ(m_commands.container.shown, nullptr) << "and opens no file view";

    // A later default offer is not selected, and a title offered again
    // (another case) makes no second album.
    (void)Offer("Music", true);
    (void)Offer("NEWS", false);
    Pump();
    Pump();
    EXPECT_EQ(SelectedText(), "Games");
    // Four offers make three albums, News, Games and Music, because NEWS finds the album of News
    // already there.
    EXPECT_EQ(NetworkTitles().size(), 3u);
    EXPECT_EQ(m_packages.clicked.size(), 1u);

    // The album and its one file as stored.
    CT_AlbumInfo album;
    ASSERT_TRUE(NamedAlbum("Games", album));
    // The default offer is stored as "1001" and the ordinary one below as "0001", so the mark of
    // being the default is kept with the album itself.
    EXPECT_EQ(album.AlbumTypeFlag.GetValue(), "1001");
    EXPECT_EQ(album.AlbumDescription.GetValue(), "Games");
    std::string parent;
    (void)DB_GetParentAlbumGuid(album.AlbumGUID.GetValue(), &parent);
    EXPECT_EQ(parent, kRoot) << "a top-level album";
    ASSERT_TRUE(NamedAlbum("News", album));
    EXPECT_EQ(album.AlbumTypeFlag.GetValue(), "0001");
    CT_FileInfo file;
    const std::optional<int> read = DB_Call([&](CLiveDB& database) {
        // album was overwritten by the lookup of "News" just above, so this reads the file of the
        // ordinary offer, and the last step of the test shows that same album.
        CGetFirstFileInAlbumCmd first(album.AlbumGUID.GetValue(), &file);
        return first.Execute(database);
    });
    ASSERT_EQ(read.value_or(0), 1);
    EXPECT_EQ(file.Name.GetValue(), "News.zrp");
    EXPECT_EQ(file.ContentTypeFlag.GetValue(), "ZRSP");
    EXPECT_EQ(file.Type.GetValue(), "1000");
    EXPECT_EQ(file.ResX.GetValue(), 32);
    EXPECT_EQ(file.DecodeState.GetValue(), 3);

    // The member's click on another offer runs that one.
    m_pane.ShowItem(m_pane.FindAlbumRow(album.AlbumGUID.GetValue()));
    EXPECT_EQ(m_packages.clicked.back(), news);
}

// The package renderer draws an offer's picture at the package's own size:
// a new offer's picture, or the stored file's size for a title offered again.
TEST_F(AlbumPaneNetworkTest, AnOfferGivesThePackageRendererItsPictureSize)
{
    auto* const pre = static_cast<CPreRender*>(GetPreRenderer());
    // A size that no offer here has. If the renderer still reported 200 by 150 afterwards, the
    // offer would not have set it.
    pre->SetPictureSize(200, 150);
    m_pane.AttachNetwork(*m_entries, m_packages);
    (void)Offer("Games", false); // payload type 3: a 32 by 32 icon
    Pump();
    Pump();
    EXPECT_EQ(pre->GetPictureWidth(), 32);
    EXPECT_EQ(pre->GetPictureHeight(), 32);

    // Put back to the odd size, so that the second check cannot pass on what the first offer left
    // behind. This time no new album is made and the size has to come from the stored file.
    pre->SetPictureSize(200, 150);
    (void)Offer("GAMES", false);
    Pump();
    Pump();
    EXPECT_EQ(NetworkTitles().size(), 1u);
    EXPECT_EQ(pre->GetPictureWidth(), 32);
    EXPECT_EQ(pre->GetPictureHeight(), 32);
    pre->SetPictureSize(96, 96); // the renderer is shared: as it starts
}

// An offered picture is shown through the network content renderer, at its
// own size; an own album goes back to the renderer of the member's style.
TEST_F(AlbumPaneNetworkTest, AnOfferedPictureIsShownByTheNetworkContentRenderer)
{
    CThumbCtrl view(1);
    // The thumb viewer is shared by the whole program and is replaced by a local one here. The
    // previous one must be set again before view goes out of scope, or a dangling pointer would
    // stay behind.
    CThumbCtrl* const previous = GetThumbViewer();
    SetThumbViewer(&view);
    ApplyThumbStyleSetting(m_identity.options);
    const std::string path = Offer("Poster", false, -1);
    // Replaces the text written by Offer with a real bitmap. This has to happen before
    // AttachNetwork, which is when the pane first looks at the listed file.
    ASSERT_TRUE(WriteBmp(path, 40, 30)); // a picture that reads as no package
    m_pane.AttachNetwork(*m_entries, m_packages);
    Pump();
    Pump();
    const std::string poster = AlbumGuidOf("Poster");
    ASSERT_FALSE(poster.empty());

    m_pane.ShowItem(m_pane.FindAlbumRow(poster));
    EXPECT_TRUE(m_packages.clicked.empty());
    EXPECT_EQ(m_commands.container.shown, m_viewer.get()) << "its file is shown";
    EXPECT_EQ(view.GetRenderer(), GetPreRenderer());
    m_pane.ShowItem(m_pane.FindAlbumRow(kPublicTop));
    EXPECT_EQ(view.GetRenderer(), GetThumbRenderer());
    // If the two renderers were the same object, the comparisons above could not tell a switch
    // from none.
    ASSERT_NE(GetThumbRenderer(), GetPreRenderer());
    SetThumbViewer(previous);
    static_cast<CPreRender*>(GetPreRenderer())->SetPictureSize(96, 96); // the renderer is shared: as it starts
}

TEST_F(AlbumPaneNetworkTest, EveryOfferOfABatchedEventMakesItsAlbum)
{
    m_pane.AttachNetwork(*m_entries, m_packages);
    // Holds the notifications back while three entries are added, so the pane learns of them
    // together. It must go through the whole batch and not stop at its first entry.
    m_entries->SetNotify(false);
    for (const char* title : {"One", "Two", "Three"})
        (void)Offer(title, false);
    m_entries->SetNotify(true);
    Pump();
    Pump();
    // Sorted because the order in which the albums are listed is not what is tested; by name that
    // gives One, Three, Two.
    std::vector<std::string> titles = NetworkTitles();
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"One", "Three", "Two"}));
}

TEST_F(AlbumPaneNetworkTest, FilesThatAreNoUsablePackageMakeNoAlbum)
{
    (void)Offer("Picture", false, 3, ".jpg");     // not a package file
    (void)Offer("Broken", false, -1);              // no package, and no picture either
    (void)Offer("Unshown", false, 1);              // not type 3, and no picture
    m_pane.AttachNetwork(*m_entries, m_packages);
    Pump();
    // Checked in the pane's model and, below, in the database, so an album that was stored but not
    // listed would be noticed as well.
    EXPECT_TRUE(NetworkTitles().empty());
    for (const char* title : {"Picture", "Broken", "Unshown"})
        EXPECT_EQ(AlbumGuidOf(title), "") << title;
}

TEST_F(AlbumPaneNetworkTest, AStartWithOffersSelectsTheDefaultAndTheNextListRemovesThem)
{
    (void)Offer("News", false);
    const std::string games = Offer("Games", true);
    // The offers are already listed, so attaching works through them directly and one Pump is
    // enough. Games is selected although News comes before it in the list.
    m_pane.AttachNetwork(*m_entries, m_packages);
    Pump();
    EXPECT_EQ(SelectedText(), "Games");
    EXPECT_EQ(m_packages.clicked, std::vector<std::string>{games});

    // Noted while the album still exists: after the removal its name leads to no guid, and its row
    // could no longer be asked for.
    const std::string gamesGuid = AlbumGuidOf("Games");
    RemoveNetworkAlbums(*m_entries);
    Pump();
    EXPECT_EQ(m_entries->GetCount(), 0);
    EXPECT_EQ(AlbumGuidOf("Games"), "");
    EXPECT_EQ(AlbumGuidOf("News"), "");
    EXPECT_EQ(m_pane.FindAlbumRow(gamesGuid), nullptr);
}

TEST_F(AlbumPaneNetworkSelectOffTest, WithDefaultSelectionOffThePaneStaysOnTheNetworkGroup)
{
    (void)Offer("Games", true);
    // One default offer is present when the pane attaches and another arrives afterwards, so both
    // routes are shown to respect the setting. The albums are still made; it is the selection, and
    // with it the click, that does not happen.
    m_pane.AttachNetwork(*m_entries, m_packages);
    Pump();
    (void)Offer("Movies", true);
    Pump();
    Pump();
    EXPECT_EQ(NetworkTitles().size(), 2u);
    EXPECT_EQ(SelectedText(), "Project Tulk Network");
    EXPECT_TRUE(m_packages.clicked.empty());
}
