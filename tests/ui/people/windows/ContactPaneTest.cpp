/*
 * Runs the contact pane over a contact collection, a remote album collection and a real profile
 * database, and checks its tree, menus, drops, header and inbox notices. Contacts and albums are
 * put into the collections, the pane's model arranges them under root items, and the pane turns
 * those into tree rows. Changes reach the pane through queued events, so most checks pump the
 * queue first. Questions are answered from a script, and chats, shares and header albums are
 * recorded by callbacks instead of opening windows. Albums need an extra step: the tree cache must
 * be updated, then the model and the pane rebuilt.
 */
#include "app/services/VadroDragDropCollection.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompter.h"
#include "database/albums/AlbumManager.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/people/BlockedContacts.h"
#include "database/people/GroupFrontEnd.h"
#include "database/people/PeopleFunctions.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ContactAlbumTreeCache.h"
#include "netcore/requests/OnlineStatus.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ScriptedPromptView.h"
#include "tests/support/windows/ButtonPictures.h"
#include "tests/support/windows/PixelCount.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/people/InboxFixture.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/HeaderInfoCtrl.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"
#include "ui/controls/VadroTreeCtrl.h"
#include "ui/people/ContactPresence.h"
#include "ui/people/windows/ContactPane.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace contact_pane_test {

// GUIDs are 32 equal letters, and Add builds the user name from the first one, so kLen shows as
// "user C".
const std::string kAnn(32, 'A');
const std::string kBob(32, 'B');
const std::string kLen(32, 'C');

// The pane over the session's contacts and remote albums on a real profile,
// its questions answered from a script and its windows recorded.
class ContactPaneTest : public InboxFixture {
protected:
    // The collection pointer and the album tree cache are reached from outside the fixture, so
    // both are set here for each test. Bob's cache entry is emptied because albums given to him
    // earlier could otherwise turn up in his tree.
    void SetUp() override
    {
        (void)TestApp();
        InboxFixture::SetUp();
        RemoteAlbumCollection.store(m_remote.get());
        // Both confirmations are on in the settings m_prompter was given, so each deletion asks
        // its question and uses up one scripted answer.
        m_settings.RegisterDWORD("ContactDeleteConfirm", "Application", 1, false);
        m_settings.RegisterDWORD("GroupDeleteConfirm", "Application", 1, false);
        (void)GetContactAlbumTreeCache().Update(kBob, {}, true);
    }

    void TearDown() override
    {
        // The pane goes first because it was given raw pointers to both collections, and the
        // contacts belong to the base fixture. The shared pointer is cleared next, before m_remote
        // dies with the fixture.
        m_pane.reset();
        RemoteAlbumCollection.store(nullptr);
        InboxFixture::TearDown();
    }

    CContactPane& Open()
    {
        // Call this after adding whatever the pane should find at start; contacts added later
        // reach it through events and need a Pump.
        m_pane = std::make_unique<CContactPane>(GetUiTheme());
        ContactPaneActions actions;
        actions.openChat = [this](const std::string& guid) { m_chats.push_back(guid); };
        actions.quickShare = [this](QWidget*, const std::string& album, const ShareRecipient& recipient) {
            m_shares.push_back({album, recipient});
        };
        actions.showAlbumInHeader = [this](const CT_AlbumInfo& album) {
            // Only the name is kept, which is enough to tell which album was shown.
            m_headers.push_back(album.AlbumName.GetValue());
        };
        m_pane->SetActions(std::move(actions));
        m_pane->Initialize(m_contacts.get(), m_remote.get());
        return *m_pane;
    }

    // A contact in the collection and the main database.
    void SetStatus(const std::string& guid, const std::string& status)
    {
        // Changes the record inside the collection only; the database row keeps the status Add
        // gave it. The write goes straight to the record, so NotifyChanged has to follow for
        // listeners to learn of it, and Pump delivers what was queued. Release gives back the
        // reference taken by GetObjectByKey.
        CLiveObject* object = nullptr;
        ASSERT_TRUE(m_contacts->GetObjectByKey(guid.c_str(), &object));
        static_cast<CLiveContactObject*>(object)->GetTableRecord()->StatusFlag.SetValue(status);
        ASSERT_TRUE(m_contacts->NotifyChanged(guid.c_str()));
        object->Release();
        Pump();
    }

    // Adds to the remote collection only, without a database row. Returns the result of
    // AddRecordObject, which callers expect to be 0 or more. The album shows under its owner only
    // after the tree cache lists it and the model and pane are rebuilt.
    int AddAlbum(const std::string& albumGuid, const std::string& owner, const std::string& name,
                 const std::string& rating = "0001")
    {
        auto album = std::make_unique<CT_AlbumInfo>();
        album->AlbumGUID.SetValue(albumGuid);
        album->AlbumUserGUID.SetValue(owner);
        album->AlbumName.SetValue(name);
        album->AlbumTypeFlag.SetValue("0010");
        album->AlbumRatingFlag.SetValue(rating);
        return AddRecordObject<CLiveAlbumObject>(*m_remote, std::move(album));
    }

    // The two flags hold the relation in each direction, and the tests choose a contact's place in
    // the tree through them. The status starts as "0000", which puts an ordinary contact under
    // "Not Online".
    void Add(const std::string& guid, const std::string& meToThem, const std::string& themToMe)
    {
        auto record = std::make_unique<CT_ContactBaseInfo>();
        record->UserGUID.SetValue(guid);
        record->Username.SetValue("user " + guid.substr(0, 1));
        record->MeToThemTypeFlag.SetValue(meToThem);
        record->ThemToMeTypeFlag.SetValue(themToMe);
        record->StatusFlag.SetValue("0000");
        // The row is written first because the next line moves the record into the collection and
        // leaves the pointer null.
        ASSERT_EQ(DB_AddRecord(record.get()), 1);
        ASSERT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(record)), 0);
    }

    // Delivers events already posted, without taking new ones from the window system, so hidden
    // panes can be tested without running an event loop.
    static void Pump() { QCoreApplication::sendPostedEvents(); }

    QTreeWidgetItem* RowOfContact(const std::string& guid) const
    {
        // Looks the row up by GUID on every call, so tests need not hold a row pointer across a
        // change to the tree.
        return m_pane->RowOf(m_pane->Model().FindContactItem(guid));
    }

    QTreeWidgetItem* GroupRow(std::size_t index) const
    {
        // Index 0 exists even without groups: it is then the row saying that there are none.
        return m_pane->RowOf(m_pane->Model().RootItem(CContactTreeModel::kGroups)->children.at(index).get());
    }

    std::vector<std::string> TopTexts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < m_pane->Tree().topLevelItemCount(); ++i)
            texts.push_back(m_pane->Tree().topLevelItem(i)->text(0).toStdString());
        return texts;
    }

    static std::unique_ptr<QMimeData> Drag(CVadroDragDropCollection::Kind kind, const std::string& key)
    {
        CVadroDragDropCollection collection;
        collection.kind = kind;
        collection.itemKeys = {key};
        auto mime = std::make_unique<QMimeData>();
        // Puts the collection on the mime data in the form OnDragOver and OnDrop are given, so no
        // real drag has to be started.
        CacheCollection(*mime, collection, {});
        return mime;
    }

    // The stored ThemToMeTypeFlag; empty when the row is gone.
    static std::string StoredRelation(const std::string& guid)
    {
        CT_ContactBaseInfo row;
        return ReadRow(row, row.UserGUID, guid) ? row.ThemToMeTypeFlag.GetValue() : std::string();
    }

    struct Share {
        std::string album;
        ShareRecipient recipient;
    };
    // Members are built in this order and destroyed in reverse, which the references rely on: the
    // prompter refers to m_view and m_settings, its scope to the prompter, and the pane, declared
    // later, points into m_remote.
    const std::unique_ptr<CSelfManagedCollection> m_remote{CSelfManagedCollection::Create("Remote")};
    CLiveOption m_settings;
    ScriptedPromptView m_view;
    CPrompter m_prompter{m_view, &m_settings};
    CurrentInstance<CPrompter>::Scope m_prompterScope{m_prompter};
    std::unique_ptr<CContactPane> m_pane;
    std::vector<std::string> m_chats;
    std::vector<Share> m_shares;
    std::vector<std::string> m_headers; // the albums shown in the header strip
};

TEST_F(ContactPaneTest, TheTreeFollowsTheCollectionsEvents)
{
    CContactPane& pane = Open();
    // "Local Network" is missing while it has no contact; the other three roots stay even when
    // empty.
    EXPECT_EQ(TopTexts(), (std::vector<std::string>{"Online", "Not Online", "Groups"}));
    // The relation "0005" places the contact under "Local Network", so that root appears with it
    // and goes when it is removed.
    Add(kLen, "0001", "0005");
    Pump();
    EXPECT_EQ(TopTexts(), (std::vector<std::string>{"Online", "Local Network", "Not Online", "Groups"}));
    ASSERT_NE(RowOfContact(kLen), nullptr);
    EXPECT_EQ(RowOfContact(kLen)->text(0).toStdString(), "user C");
    EXPECT_EQ(pane.Tree().GetItemFlags(RowOfContact(kLen)), CVadroTreeCtrl::kFlagIconButton);

    ASSERT_TRUE(m_contacts->RemoveByKey(kLen.c_str()));
    Pump();
    EXPECT_EQ(TopTexts(), (std::vector<std::string>{"Online", "Not Online", "Groups"}));
}

TEST_F(ContactPaneTest, DeleteKeepsAContactWithARelationAndRemovesAnyOtherWithItsRows)
{
    // The first flag decides the outcome. Ann's "0002" keeps her row and only resets the other
    // flag from "0003" to "0001"; Bob's "0001" lets his row be deleted.
    Add(kAnn, "0002", "0003");
    Add(kBob, "0001", "0003");
    CContactPane& pane = Open();
    m_view.Script({kPromptYes, kPromptYes});
    pane.RunCommand(CContactPane::kDelete, RowOfContact(kAnn));
    pane.RunCommand(CContactPane::kDelete, RowOfContact(kBob));
    Pump();
    // Two questions for two deletions: one answer must not cover both.
    EXPECT_EQ(m_view.shown.size(), 2u);
    EXPECT_EQ(StoredRelation(kAnn), "0001") << "kept, without relation";
    EXPECT_EQ(StoredRelation(kBob), "") << "removed";
    // Ann's row survives in the database, yet she leaves the tree just as Bob does.
    EXPECT_EQ(pane.Model().FindContactItem(kAnn), nullptr);
    EXPECT_EQ(pane.Model().FindContactItem(kBob), nullptr);

    // "No" leaves the contact.
    Add(kLen, "0001", "0003");
    Pump();
    m_view.Script({kPromptNo});
    // The delete key acts on the current row, so the contact is selected first.
    pane.Tree().setCurrentItem(RowOfContact(kLen));
    pane.OnDeleteKey();
    EXPECT_EQ(StoredRelation(kLen), "0003");
}

TEST_F(ContactPaneTest, AddToContactListMovesALocalMemberAndStoresTheRelation)
{
    Add(kLen, "0001", "0005");
    CContactPane& pane = Open();
    // The menu is checked before the command, while the contact still has the local relation
    // "0005".
    EXPECT_EQ(pane.Model().MenuFor(pane.Model().FindContactItem(kLen)), 14205);
    pane.RunCommand(CContactPane::kAddToContactList, RowOfContact(kLen));
    Pump();
    EXPECT_EQ(StoredRelation(kLen), "0003");
    // Starts at the count, which is no real root, so the check below fails if the lookup leaves it
    // unset.
    CContactTreeModel::Root root = CContactTreeModel::kRootCount;
    ASSERT_NE(pane.Model().FindContactItem(kLen, &root), nullptr);
    // With "0003" stored the contact counts as an ordinary one, and its status "0000" sends it to
    // "Not Online". "Local Network" is then empty and disappears.
    EXPECT_EQ(root, CContactTreeModel::kNotOnline);
    EXPECT_EQ(TopTexts(), (std::vector<std::string>{"Online", "Not Online", "Groups"}));
}

TEST_F(ContactPaneTest, AContactDroppedTwiceOnAGroupMakesOneMembership)
{
    CT_DistributionGroupList band;
    ASSERT_EQ(DB_AddGroup("Band", "", &band), 1);
    Add(kAnn, "0001", "0003");
    CContactPane& pane = Open();
    const auto contact = Drag(CVadroDragDropCollection::kContact, kAnn);
    // A contact may be dropped on a group but not on another contact, not even on its own row.
    EXPECT_FALSE(pane.OnDragOver(*contact, RowOfContact(kAnn))) << "not on another contact";
    ASSERT_TRUE(pane.OnDragOver(*contact, GroupRow(0)));
    EXPECT_EQ(pane.Tree().DropHighlight(), GroupRow(0));
    EXPECT_TRUE(pane.OnDrop(*contact, GroupRow(0)));
    // The second drop is accepted as well, but the contact is already a member, so the table still
    // holds one row.
    EXPECT_TRUE(pane.OnDrop(*contact, GroupRow(0)));
    EXPECT_EQ(DB_IsContactInGroup(band.GroupGUID.GetValue(), kAnn), 1);
    EXPECT_EQ(Rows(CT_GroupToContainedContacts()), 1);

    // Deleting the group takes its memberships along.
    m_view.Script({kPromptYes});
    pane.RunCommand(CContactPane::kDeleteGroup, GroupRow(0));
    EXPECT_EQ(Rows(CT_DistributionGroupList()), 0);
    EXPECT_EQ(Rows(CT_GroupToContainedContacts()), 0);
    // The group's row is replaced by the hint, so index 0 is still valid after the last group is
    // gone.
    EXPECT_EQ(GroupRow(0)->text(0).toStdString(), "You do not have any groups");
}

TEST_F(ContactPaneTest, AnAlbumDroppedOnAContactOrItsAlbumOpensTheQuickShareWithBoth)
{
    Add(kBob, "0001", "0003");
    CContactPane& pane = Open();
    SetStatus(kBob, "0001");
    const std::string top(32, '1');
    ASSERT_GE(AddAlbum(top, kBob, "Trips"), 0);
    // The cache holds only the shape of the tree, as GUIDs with their children; names and ratings
    // come from the records in m_remote. The model must take up the new shape before Rebuild makes
    // rows from it.
    ASSERT_TRUE(GetContactAlbumTreeCache().Update(kBob, {{top, {}}}, true));
    pane.Model().RebuildContactAlbums(kBob);
    pane.Rebuild();

    // The dragged album is only a GUID here, with no record behind it, and the share must pass
    // that GUID on unchanged.
    const std::string own(32, '9');
    const auto albumDrag = Drag(CVadroDragDropCollection::kAlbum, own);
    const auto fileDrag = Drag(CVadroDragDropCollection::kOwnFiles, own);
    QTreeWidgetItem* const albumRow = pane.RowOf(pane.Model().FindAlbumItem(top));
    ASSERT_NE(albumRow, nullptr);
    EXPECT_FALSE(pane.OnDragOver(*fileDrag, RowOfContact(kBob))) << "files are refused";
    EXPECT_TRUE(pane.OnDragOver(*albumDrag, albumRow));
    // Hovering over an album highlights the contact who owns it, because the share goes to the
    // contact and not into the album.
    EXPECT_EQ(pane.Tree().DropHighlight(), RowOfContact(kBob));
    EXPECT_TRUE(pane.OnDrop(*albumDrag, albumRow));
    ASSERT_EQ(m_shares.size(), 1u);
    EXPECT_EQ(m_shares[0].album, own);
    EXPECT_EQ(m_shares[0].recipient.kind, ShareRecipientKind::Contact);
    EXPECT_EQ(m_shares[0].recipient.guid, kBob);
    EXPECT_EQ(m_shares[0].recipient.name, "user B");
}

TEST_F(ContactPaneTest, SelectingAContactsAlbumBrowsesItShowsItInTheHeaderAndStoresThatItWasOpened)
{
    Add(kBob, "0001", "0003");
    CContactPane& pane = Open();
    SetStatus(kBob, "0001");
    const std::string top(32, '1');
    ASSERT_GE(AddAlbum(top, kBob, "Trips"), 0);
    // AddAlbum writes no row, so one is stored here for the access count to be saved in.
    CT_AlbumInfo stored;
    stored.AlbumGUID.SetValue(top);
    stored.AlbumUserGUID.SetValue(kBob);
    stored.AlbumName.SetValue("Trips");
    ASSERT_EQ(DB_AddRecord(&stored), 1);
    ASSERT_TRUE(GetContactAlbumTreeCache().Update(kBob, {{top, {}}}, true));
    pane.Model().RebuildContactAlbums(kBob);
    pane.Rebuild();

    // Starts listening only now, so events from the setup are not counted.
    FiredTexts browsed(EV_CP_BROWSE_TO_ALBUM);
    pane.Tree().setCurrentItem(pane.RowOf(pane.Model().FindAlbumItem(top)));
    EXPECT_EQ(browsed.Take(), (std::vector<std::vector<std::string>>{{top, kBob}}));
    EXPECT_EQ(m_headers, std::vector<std::string>{"Trips"});
    ASSERT_NE(pane.GetSelectedRemoteAlbum(), nullptr);
    EXPECT_EQ(pane.GetSelectedRemoteAlbum()->AlbumAccessCount.GetValue(), 1);
    // The image changes to the viewed one together with the count, without another rebuild.
    EXPECT_EQ(pane.Model().FindAlbumItem(top)->image, CContactTreeModel::kImagePublicViewed);
    // The count is stored in the background; reading the row before the database is idle could
    // still find the old value.
    ASSERT_TRUE(WaitForDatabaseIdle());
    CT_AlbumInfo row;
    ASSERT_TRUE(ReadRow(row, row.AlbumGUID, top));
    EXPECT_EQ(row.AlbumAccessCount.GetValue(), 1);
}

// A click on the album already selected browses it again, once, whether the
// tree had the focus or the click brought it: the files' view may have given
// up on it. A click on another album browses that one once.
TEST_F(ContactPaneTest, AClickOnTheSelectedAlbumBrowsesItAgain)
{
    Add(kBob, "0001", "0003");
    CContactPane& pane = Open();
    SetStatus(kBob, "0001");
    const std::string trips(32, '1');
    const std::string walks(32, '2');
    ASSERT_GE(AddAlbum(trips, kBob, "Trips"), 0);
    ASSERT_GE(AddAlbum(walks, kBob, "Walks"), 0);
    ASSERT_TRUE(GetContactAlbumTreeCache().Update(kBob, {{trips, {}}, {walks, {}}}, true));
    pane.Model().RebuildContactAlbums(kBob);
    pane.Rebuild();
    // The tree needs a size and a finished layout, or visualItemRect gives no usable place to
    // click.
    pane.resize(300, 500);
    pane.show();
    QCoreApplication::processEvents();
    CVadroTreeCtrl& tree = pane.Tree();
    // With `focusing`, the press brings the tree the focus first, as a
    // click on a tree without it does.
    const auto click = [&](const std::string& album, bool focusing = false) {
        QTreeWidgetItem* const row = pane.RowOf(pane.Model().FindAlbumItem(album));
        ASSERT_NE(row, nullptr);
        // The row has to be inside the viewport, since the mouse events go to the viewport at the
        // row's own coordinates.
        tree.scrollToItem(row);
        const QPoint at = tree.visualItemRect(row).center();
        if (focusing) {
            // The focus event goes to the tree itself while the mouse events go to its viewport,
            // as Qt delivers them for a scroll area.
            QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
            QApplication::sendEvent(&tree, &in);
        }
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The last button argument is the state after the event: left is down after the press
            // and nothing after the release.
            QMouseEvent event(type, at, tree.viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(tree.viewport(), &event);
        }
        // Lets work queued by the click run, so that a late second browse would be caught by the
        // Take that follows.
        QCoreApplication::processEvents();
    };
    using Browsed = std::vector<std::vector<std::string>>;
    FiredTexts browsed(EV_CP_BROWSE_TO_ALBUM);

    click(trips);
    EXPECT_EQ(browsed.Take(), (Browsed{{trips, kBob}}));
    // The selection does not change here, so the event has to come from the click and not from a
    // change of the current row.
    click(trips);
    EXPECT_EQ(browsed.Take(), (Browsed{{trips, kBob}})) << "the selected album again";
    click(walks);
    EXPECT_EQ(browsed.Take(), (Browsed{{walks, kBob}}));
    // Walks is already selected, so the focus and the click could each cause a browse; exactly one
    // is expected.
    click(walks, true);
    EXPECT_EQ(browsed.Take(), (Browsed{{walks, kBob}})) << "the click that brings the focus browses once";
}

TEST_F(ContactPaneTest, AnIgnoredContactGetsNoChat)
{
    Add(kAnn, "0001", "0003");
    Add(kBob, "0001", "0003");
    ASSERT_EQ(DB_AddBlockedContact(kBob, "bob"), 1);
    CContactPane& pane = Open();
    // One answer is enough: only Bob's chat brings up a message, and Ann's opens without a
    // question.
    m_view.Script({kPromptYes});
    pane.RunCommand(CContactPane::kChat, RowOfContact(kBob));
    pane.RunCommand(CContactPane::kChat, RowOfContact(kAnn));
    ASSERT_EQ(m_view.shown.size(), 1u);
    EXPECT_EQ(m_view.shown[0].Text(), "This contact was previously ignored - chat is not available.");
    EXPECT_EQ(m_chats, std::vector<std::string>{kAnn});
}

// A right click gives a row's menu on its image, its label or right of
// them; on the row's indent or the column of its expand button, none.
TEST_F(ContactPaneTest, ARightClickBesideARowsImageShowsNoMenu)
{
    Add(kAnn, "0001", "0003");
    CContactPane& pane = Open();
    pane.resize(300, 400);
    pane.show();
    CVadroTreeCtrl& tree = pane.Tree();
    QTreeWidgetItem* const ann = RowOfContact(kAnn);
    ASSERT_NE(ann, nullptr);
    // A row under a collapsed parent has an empty rectangle, so the root is opened before the row
    // is measured.
    tree.expandItem(ann->parent());
    std::vector<bool> chatOffered;
    // Takes the place of showing the menu. It notes whether the chat command is offered, and
    // returning null means that nothing was chosen.
    const PopupMenuRunner previous = SetPopupMenuRunner([&chatOffered](QMenu& popup, QPoint) -> QAction* {
        bool chat = false;
        for (const QAction* const item : popup.actions())
            chat = chat || item->data().toInt() == CContactPane::kChat;
        chatOffered.push_back(chat);
        return nullptr;
    });
    const QRect row = tree.visualItemRect(ann);
    ASSERT_FALSE(row.isEmpty());
    // The contact is one level below a root, so column 0 is its indent, column 1 its expand
    // button, and the image begins at column 2.
    const int image = 2 * CVadroTreeCtrl::kColumn + 4;
    const int label = CVadroTreeCtrl::TextLeft(ann) + 6;
    // Five clicks but three entries expected: the first two x positions must not reach the runner
    // at all, so they leave not even a false behind.
    for (const int x : {4, CVadroTreeCtrl::kColumn + 8, image, label, tree.viewport()->width() - 3}) {
        const QPoint at(x, row.center().y());
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
        (void)QCoreApplication::sendEvent(tree.viewport(), &click);
    }
    (void)SetPopupMenuRunner(previous);
    EXPECT_EQ(chatOffered, (std::vector<bool>{true, true, true})) << "the image, the label and right of it only";
}

TEST_F(ContactPaneTest, PresenceChoicesSetTheStatusAndTheHeaderShowsIt)
{
    Settings().RegisterString("OnlineStatus", "Network", "0000", false);
    Settings().RegisterString("StickyOnlineStatus", "Network", "0000", false);
    CContactPane& pane = Open();
    EXPECT_EQ(pane.StatusHeader().LinkText(), "Not Online");
    // Leaves the offline state first, so the busy choice is made by a user who is already online.
    SetOnlineStatus("0001", false);
    pane.RunPresenceCommand(CContactPresence::kBusy);
    // The application fires the status change where the network core asks.
    EV_NS_STATUS_CHANGE.Fire(false);
    Pump();
    std::string status;
    ASSERT_EQ(Settings().GetStdString("StickyOnlineStatus", status), 1);
    EXPECT_EQ(status, "0003") << "a chosen status is the sticky one too";
    EXPECT_EQ(pane.StatusHeader().LinkText(), "Busy");
    // The title is the session's own user name, which comes from the base fixture.
    EXPECT_EQ(pane.StatusHeader().Title(), "ann");
}

TEST_F(ContactPaneTest, GroupRowsFollowTheDatabaseAndADoubleClickOpensTheManagerOnTheGroup)
{
    CContactPane& pane = Open();
    CT_DistributionGroupList band;
    ASSERT_EQ(DB_AddGroup("Band", "", &band), 1);
    // DB_AddGroup writes to the database after the pane was opened, so the pane is told to read
    // the groups again.
    pane.RefreshGroups();
    ASSERT_EQ(GroupRow(0)->text(0).toStdString(), "Band");
    std::vector<std::string> opened;
    ContactPaneActions actions;
    actions.manageGroups = [&opened](QWidget*, const std::string& group) { opened.push_back(group); };
    // Replaces the whole set from Open, so only manageGroups is filled in here.
    pane.SetActions(std::move(actions));
    pane.OnDoubleClick(GroupRow(0));
    // A double-click on a root row opens no manager, so the list keeps its single entry.
    pane.OnDoubleClick(pane.Tree().topLevelItem(0));
    EXPECT_EQ(opened, std::vector<std::string>{band.GroupGUID.GetValue()});
}

TEST_F(ContactPaneTest, AMembersNameIsPlainTextInTheRowAndItsTip)
{
    // Built by hand because Add makes its own user name. The record goes into the collection
    // before Open and gets no database row.
    auto record = std::make_unique<CT_ContactBaseInfo>();
    record->UserGUID.SetValue(kAnn);
    record->Username.SetValue("<b>ann</b>");
    record->ThemToMeTypeFlag.SetValue("0003");
    ASSERT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(record)), 0);
    CContactPane& pane = Open();
    pane.resize(260, 400);
    QTreeWidgetItem* const row = RowOfContact(kAnn);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(0).toStdString(), "<b>ann</b>");
    const std::string tip = pane.ToolTipTextAt(pane.Tree().visualItemRect(row).center());
    // The row paints its text literally, but a tip may be read as rich text, so there the name
    // must be escaped: <b> becomes &lt;b&gt;.
    EXPECT_NE(tip.find("&lt;b&gt;ann&lt;/b&gt;"), std::string::npos) << tip;
    EXPECT_EQ(tip.find("<b>ann"), std::string::npos);
}

TEST_F(ContactPaneTest, ANewInboxItemIsToldAtThePaneInFrontElseInTheTray)
{
    CContactPane& pane = Open();
    bool inFront = true;
    std::vector<std::string> balloons;
    int opened = 0;
    ContactPaneActions actions;
    // Captured by reference, so changing inFront later changes the answer the pane gets on its
    // next question.
    actions.isMainFrameForeground = [&inFront] { return inFront; };
    actions.showTrayBalloon = [&balloons](int kind, const std::string& title, const std::string&) {
        balloons.push_back(std::to_string(kind) + " " + title);
    };
    pane.SetActions(std::move(actions));
    pane.SetInboxOpener([&opened](QWidget*) { ++opened; });
    pane.show();

    EV_UI_NEWINBOXITEM.Fire();
    Pump();
    EXPECT_TRUE(pane.InboxNotice().IsTipVisible());
    EXPECT_TRUE(pane.InboxNotice().ShownText().contains(QStringLiteral("You have a new item in your inbox!")));
    // The envelope beside the text, its key colour transparent.
    QLabel* tip = nullptr;
    // The tip is found as the visible label that is a window of its own; labels inside the pane
    // are not windows.
    for (QLabel* label : pane.findChildren<QLabel*>())
        if (label->isWindow() && label->isVisible())
            tip = label;
    ASSERT_NE(tip, nullptr);
    const QImage shown = tip->grab().toImage();
    EXPECT_GT(CountPixels(shown, QColor(250, 250, 246)), 100) << "the envelope";
    EXPECT_EQ(CountPixels(shown, QColor(255, 0, 255)), 0);
    EXPECT_TRUE(balloons.empty());
    pane.OpenInbox();
    EXPECT_EQ(opened, 1);
    // Opening the inbox takes the notice away, so the second half starts with no tip showing.
    EXPECT_FALSE(pane.InboxNotice().IsTipVisible());

    inFront = false;
    EV_UI_NEWINBOXITEM.Fire();
    Pump();
    // The entry is the balloon's kind, a space and its title. One entry in all shows that the
    // first item caused no balloon.
    EXPECT_EQ(balloons, std::vector<std::string>{"1000 Project Tulk Inbox"});
    EXPECT_FALSE(pane.InboxNotice().IsTipVisible());
}

// The pane lies on the theme's gradient, its headers and tree inside one
// frame of colour 7; the title row's buttons show their pictures, the second
// one without a caption.
TEST_F(ContactPaneTest, ThePaneLiesOnTheGradientWithHeadersAndTreeFramed)
{
    CContactPane& pane = Open();
    // Must come before the grab, since the expected colours are read from the same theme
    // afterwards.
    GetUiTheme().Init(); // the program's colours, as the application sets them up
    const UiTheme& theme = GetUiTheme();
    pane.resize(260, 420);
    const QImage shot = pane.grab().toImage();
    const QRect header = pane.StatusHeader().geometry();
    const QRect tree = pane.Tree().geometry();
    EXPECT_EQ(QColor(shot.pixel(1, 1)), theme.GetColor(5)) << "the gradient's start at the top";
    // The frame lies just outside the widgets, so each sample is one pixel beyond an edge.
    // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first row below
    // it.
    EXPECT_EQ(QColor(shot.pixel(header.center().x(), header.top() - 1)), theme.GetColor(7));
    EXPECT_EQ(QColor(shot.pixel(tree.left() - 1, tree.center().y())), theme.GetColor(7));
    EXPECT_EQ(QColor(shot.pixel(tree.center().x(), tree.bottom() + 1)), theme.GetColor(7));

    EXPECT_TRUE(pane.MoreButton().text().isEmpty());
    for (CVadroButton* button : {&pane.AddButton(), &pane.MoreButton()}) {
        const QImage shown = button->grab().toImage();
        // Each button is compared with a grab of itself without its icon; equal images would mean
        // that no picture was drawn.
        EXPECT_NE(shown, GrabWithoutIcon(*button)) << "its picture";
    }
}

TEST_F(ContactPaneTest, GrabOfThePaneWithGroupsContactsAndAlbums)
{
    // Added as Family, then Band, but Band is expected first below, so the rows do not follow the
    // order of insertion.
    for (const char* name : {"Family", "Band"}) {
        CT_DistributionGroupList group;
        ASSERT_EQ(DB_AddGroup(name, "", &group), 1);
    }
    Add(kAnn, "0001", "0003");
    Add(kBob, "0001", "0003");
    Add(kLen, "0001", "0005");
    CContactPane& pane = Open();
    SetStatus(kBob, "0003");
    SetStatus(kLen, "0001");
    const std::string top(32, '1');
    const std::string sub(32, '2');
    ASSERT_GE(AddAlbum(top, kBob, "Summer Trips"), 0);
    ASSERT_GE(AddAlbum(sub, kBob, "Alps"), 0);
    // Nested one level deeper than in the other tests: "Alps" is a child of "Summer Trips".
    ASSERT_TRUE(GetContactAlbumTreeCache().Update(kBob, {{top, {{sub, {}}}}}, true));
    pane.Model().RebuildContactAlbums(kBob);
    pane.Rebuild();
    // Both the contact and its top album must be open for the nested album to be visible in the
    // picture.
    pane.ExpandContactItem(kBob);
    pane.RowOf(pane.Model().FindAlbumItem(top))->setExpanded(true);
    pane.RefreshInboxHeader(2);
    GetUiTheme().Init(); // the program's colours, as the application sets them up
    pane.resize(260, 420);
    EXPECT_EQ(TopTexts(), (std::vector<std::string>{"Online", "Local Network", "Not Online", "Groups"}));
    EXPECT_EQ(pane.Tree().topLevelItem(3)->child(0)->text(0).toStdString(), "Band");
    // Only the saving is checked; the image is left in the build directory to be looked at.
    EXPECT_TRUE(pane.grab().save(QString::fromUtf8(BuildPath("BINARY_DIR")) + QStringLiteral("/contact-pane.png")));
}

} // namespace contact_pane_test
