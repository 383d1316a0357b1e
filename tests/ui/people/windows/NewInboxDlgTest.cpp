/*
 * Drives the inbox dialog the way the program and its user would, and checks what it shows, stores
 * and asks for. Items go into the database through AnnounceInboxItem, the dialog is built and
 * initialised without running modally, and the tests then select rows or call its commands
 * directly. What leaves the dialog ends up in recorders: claims, album views and chats in the
 * host, questions in the modal runner, links and messages in two replaced callbacks. Rows stand
 * newest first, so the item with the latest arrival date is row 0, and the row numbers in the
 * tests depend on the dates given to Add.
 */
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/runtime/CurrentInstance.h"
#include "core/text/Guid.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/windows/ModalRunner.h"
#include "netcore/peers/PeerMessageArgs.h"
#include "netcore/requests/ContactHelpers.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/support/windows/RecordingThumbSource.h"
#include "tests/ui/people/InboxFixture.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/StaticPic.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/UiFonts.h"
#include "ui/controls/UrlOpener.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/controls/YesNoDlg.h"
#include "ui/people/InboxArrival.h"
#include "netcore/requests/PendingServerCoupons.h"
#include "ui/people/InvitationClaims.h"
#include "ui/people/PeerInboxItems.h"
#include "ui/people/ReceivedActions.h"
#include "ui/people/windows/InOptionsDlg.h"
#include "ui/people/windows/InboxDlgHost.h"
#include "ui/people/windows/NewInboxDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QPlainTextEdit>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace tulk::test;

namespace new_inbox_dlg_test {

// Senders are told apart by one repeated letter. Add takes the first letter for the item's alias,
// so an item from kAnn comes in as "Alias A".
const std::string kAnn(32, 'A');
const std::string kBob(32, 'B');
const std::string kEve(32, 'E');
const std::string kNetwork(kNetworkSenderGuid);

// The program around the window, recording what it was asked.
class RecordingInboxHost : public IInboxDlgHost {
public:
    // A test sets signedIn to false to see that activating an invitation then claims nothing.
    bool CheckSignedIn() override { return signedIn; }
    // Joins inviter, coupon and claim code into one string, so a test can compare a whole claim at
    // once. The three unnamed arguments are not recorded, and no test here checks them.
    bool SendClaimCoupon(const std::string& inviter, const std::string& coupon, const std::string&,
                         const std::string&, const std::string& claimCode) override
    {
        claims.push_back(inviter + " " + coupon + " " + claimCode);
        return true;
    }
    void BrowseToInvitedAlbum(const std::string& inviter, const std::string& album) override
    {
        browses.push_back(inviter + " " + album);
    }
    void OpenChat(const std::string& contact) override { chats.push_back(contact); }

    bool signedIn = true;
    std::vector<std::string> claims, browses, chats;
};

// Answers questions with the set answer and keeps their texts.
class QuestionAnswerer : public IModalRunner {
public:
    // A yes/no question is answered from its text alone, without initialising the dialog. Any
    // other dialog is initialised first, because onOther reaches for its controls. Without an
    // onOther step the dialog counts as cancelled.
    int RunModal(CVadroDlg& dialog) override
    {
        if (auto* const question = dynamic_cast<CYesNoDlg*>(&dialog)) {
            questions.push_back(question->MessageText().toStdString());
            return answer;
        }
        dialog.InitDialog();
        return onOther ? onOther(dialog) : IDCANCEL;
    }
    int answer = IDYES;
    // Plays the user in a dialog that is not a yes/no question, and its return value becomes the
    // result of RunModal.
    std::function<int(CVadroDlg&)> onOther;
    std::vector<std::string> questions;
};


// Sets up the inbox fixture with recorders in place of the browser, the message boxes and modal
// dialogs. The dialog under test is held in m_dialog, which Open must fill before helpers such as
// Cell, Edit, Hint or Select are used, since they dereference it unchecked.
class NewInboxDlgTest : public InboxFixture {
protected:
    // The Qt application has to exist before any widget is made, so TestApp comes first.
    void SetUp() override
    {
        (void)TestApp();
        InboxFixture::SetUp();
        Settings().RegisterString("PendingServerCoupons", "Application", "", false);
        // Both setters hand back what was installed before, which TearDown puts back. The
        // callbacks capture this fixture, so they must not stay installed after it is gone.
        m_previousOpener = SetUrlOpener([this](const QString& url) {
            opened.push_back(url.toStdString());
            return true;
        });
        m_previousMessages = SetMessageDlgRunner([this](CMessageDlg& message) {
            messages.push_back(message.MessageText().toStdString());
        });
    }
    void TearDown() override
    {
        // The dialog goes first, while the callbacks, the recorders and the base fixture it was
        // opened with are still in place. Left to the member's own destructor, it would outlive
        // the base fixture's TearDown.
        m_dialog.reset();
        (void)SetMessageDlgRunner(m_previousMessages);
        (void)SetUrlOpener(m_previousOpener);
        InboxFixture::TearDown();
    }

    // Stored and announced as the handlers do; its UniGuid.
    std::string Add(const std::string& kind, const std::string& sender, const std::string& arrival,
                    const std::string& name = {}, const std::string& text = {}, const std::string& link = {},
                    const std::string& rating = "0001", const std::string& serverCoupon = {})
    {
        // Builds a complete record from defaults and a few arguments. Coupon and content GUID are
        // fixed as 32 times C and 32 times F, and those are the values the tests later look for in
        // claims, album views and thumbnails.
        CT_InBox item;
        InitInboxItem(item);
        // A fresh GUID for each item lets a test read that very row back later, for example
        // through ReadStatus.
        const std::string guid = CreateGuidString();
        item.UniGuid.SetValue(guid);
        item.SenderCouponGUID.SetValue(std::string(32, 'C'));
        item.TypeFlag.SetValue(kind);
        item.ArrivalDate.SetValue(arrival);
        item.SenderClientGUID.SetValue(sender);
        item.SenderUserName.SetValue("user");
        // Kind "0011" is named "Project Tulk" whoever the sender is; other kinds get "Alias " and
        // the sender's first letter. The capital matters: the expected rows show a contact as
        // "alias A", so a cell tells whether its name came from the contact or from the item.
        item.SenderAlias.SetValue(kind == "0011" ? "Project Tulk" : "Alias " + sender.substr(0, 1));
        item.SenderContentGUID.SetValue(std::string(32, 'F'));
        item.SenderContentName.SetValue(name);
        item.SenderContentRating.SetValue(rating);
        item.WebURLLink.SetValue(link);
        item.ServerCoupon.SetValue(serverCoupon);
        EXPECT_TRUE(AnnounceInboxItem(item, text, [] { return true; }));
        return guid;
    }
    // Changes only the contact's record and fires no event. A dialog that is opened afterwards
    // sees the new status, while one already open has to be told through
    // EV_CONTACT_NS_STATUS_CHANGE. The sender must have been added with AddContact before;
    // otherwise the assertion fails and leaves this helper, though not the calling test.
    void SetOnline(const std::string& guid)
    {
        CLiveObjectPtr<CLiveObject> contact;
        contact.Attach(FindContactObject(guid.c_str()));
        ASSERT_TRUE(contact);
        static_cast<CLiveContactObject*>(contact.get())->GetTableRecord()->StatusFlag.SetValue("0001");
    }
    // InitDialog fills the controls without entering a modal loop, so the test goes on while the
    // inbox counts as open. A second call would replace and destroy the earlier dialog.
    CNewInboxDlg& Open()
    {
        m_dialog = std::make_unique<CNewInboxDlg>(m_host);
        m_dialog->InitDialog();
        return *m_dialog;
    }
    // The row must exist, because topLevelItem gives null for an index out of range. Tests
    // therefore assert the row count first or know it from the items they added.
    std::string Cell(int row, int column) const
    {
        return m_dialog->List().topLevelItem(row)->text(column).toStdString();
    }
    // The cast is unchecked, so the id has to be that of one of the plain text panes.
    std::string Edit(int id) const
    {
        return static_cast<QPlainTextEdit*>(GetDlgItem(*m_dialog, id))->toPlainText().toStdString();
    }
    std::string Hint() const { return m_dialog->HintText().toStdString(); }
    const CT_InBox& RecordAt(int row) const { return *m_dialog->RecordAt(row); }
    void Select(int row) const { m_dialog->List().setCurrentItem(m_dialog->List().topLevelItem(row)); }
    // Asks isHidden and not isVisible: as long as the dialog itself has not been shown, isVisible
    // is false for every child, whereas isHidden tells whether this control was hidden explicitly.
    bool Visible(int id) const { return !GetDlgItem(*m_dialog, id)->isHidden(); }
    bool Enabled(int id) const { return GetDlgItem(*m_dialog, id)->isEnabled(); }
    // The number of the row's picture is kept as item data in column 0, one role above
    // Qt::UserRole.
    int RowImage(int row) const { return m_dialog->List().topLevelItem(row)->data(0, Qt::UserRole + 1).toInt(); }
    // Reads the row from the database and not from the dialog, which proves that a change was
    // stored. The tests expect "0003" once an item has been read or dealt with.
    std::string ReadStatus(const std::string& guid)
    {
        CT_InBox row;
        EXPECT_TRUE(ReadRow(row, row.UniGuid, guid));
        return row.ReadStatus.GetValue();
    }

    RecordingInboxHost m_host;
    QuestionAnswerer m_answers;
    // Makes m_answers the current modal runner for the fixture's whole life. It must be declared
    // after m_answers, since members are built in order and destroyed in reverse.
    CurrentInstance<IModalRunner>::Scope m_answerScope {m_answers};
    std::unique_ptr<CNewInboxDlg> m_dialog;
    std::vector<std::string> opened, messages;

private:
    UrlOpener m_previousOpener;
    MessageDlgRunner m_previousMessages;
};

TEST_F(NewInboxDlgTest, EveryKindGetsItsRowNewestFirstAndBlockedSendersOnlyTheirNetworkMessages)
{
    // Ann is on line and Bob is not, so the same kind of row can differ in its last column and
    // picture between the two.
    AddContact(kAnn, "0002");
    SetOnline(kAnn);
    AddContact(kBob, "0002");
    Add("0001", kAnn, "20260101 10:00:00", "Summer.jpg", "see", "https://a.test/");
    Add("1501", kBob, "20260102 10:00:00");
    Add("1505", kAnn, "20260103 10:00:00", "Winter.png", "", "");
    Add("0014", kBob, "20260104 10:00:00", "Spring.jpg", "", "");
    Add("0013", kAnn, "20260105 10:00:00", "Dog.jpg", "nice", "");
    Add("0011", kNetwork, "20260106 10:00:00", "Welcome", "hello", "https://n.test/");
    // Eve is blocked before her invitation is announced, so the item is expected to get no row at
    // all.
    ASSERT_EQ(DB_AddBlockedContact(kEve, "eve"), 1);
    Add("0001", kEve, "20260107 10:00:00", "Hidden", "", "");

    CNewInboxDlg& dialog = Open();
    EXPECT_TRUE(IsInboxOpen());
    ASSERT_EQ(dialog.List().topLevelItemCount(), 6) << "the blocked sender's invitation has no row";
    // Each line holds columns 2 to 4, hence the "+ 2" below, with the newest item first. An
    // invitation and a shared album drop the file extension ("Summer.jpg" becomes "Summer"), while
    // a comment and a new album keep it. Ann's invitation carries a web link, yet its cell offers
    // the view in the program.
    const std::vector<std::vector<std::string>> rows = {
        {"Project Tulk", "Welcome", "https://n.test/"},
        {"alias A", "Dog.jpg", "Comment on file"},
        {"alias B", "Album shared: Spring", "(Offline)"},
        {"alias A", "New album: Winter.png", "Project Tulk view"},
        {"alias B", "Added you as a contact", "Now offline"},
        {"alias A", "Album invite: Summer", "Project Tulk view"},
    };
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t column = 0; column < 3; ++column)
            EXPECT_EQ(Cell(static_cast<int>(row), static_cast<int>(column) + 2), rows[row][column]) << row << "," << column;
    // Unread images: network 5, comment 7, others 3 on line and 4 off line.
    EXPECT_EQ((std::vector<int>{RowImage(0), RowImage(1), RowImage(2), RowImage(3), RowImage(4), RowImage(5)}),
              (std::vector<int>{5, 7, 4, 3, 4, 3}));
    // Column 1 is only checked for having some text, here on the oldest row.
    EXPECT_FALSE(Cell(5, 1).empty());

    // Closing through done must also clear the open state, on which the arrival sound depends.
    m_dialog->done(IDOK);
    EXPECT_FALSE(IsInboxOpen());
}

// The list draws its grid in the button face colour: down each column's
// right edge to the list's bottom, and under each row.
// Each kind of item comes with the names its sender's program gave it (the
// server's alias, the sender's screen name, else its user name); one
// contact's rows show the one name the contact list shows, and the same
// word for viewing an album in the program.
TEST_F(NewInboxDlgTest, OneContactsRowsShowOneNameAndOneWordForViewing)
{
    AddContact(kAnn, "0002");
    {
        // The inner scope releases this reference to the contact before SetOnline looks the
        // contact up again.
        CLiveObjectPtr<CLiveObject> contact;
        contact.Attach(FindContactObject(kAnn.c_str()));
        ASSERT_TRUE(contact);
        CT_ContactBaseInfo& record = *static_cast<CLiveContactObject*>(contact.get())->GetTableRecord();
        record.Alias.SetValue("Alice");
        record.Username.SetValue("alice");
    }
    SetOnline(kAnn);
    Add("0001", kAnn, "20260101 10:00:00", "Summer.jpg"); // as the server names her: "Alias A"
    AddShareItem(kAnn, CreateGuidString(), "alice", "", std::string(32, 'C'), "Spring", false);
    AddAlbumActionInboxItem("0003", kAnn, std::string(32, 'D'), "alice", "alice");
    AddContactActionInboxItem(kAnn, "alice", "");
    AddContact(kBob, "0002"); // "alias B"
    Add("1501", kBob, "20260102 10:00:00");
    Add("1501", kEve, "20260102 11:00:00"); // no contact: the names the item came with

    CNewInboxDlg& dialog = Open();
    ASSERT_EQ(dialog.List().topLevelItemCount(), 6);
    // Some of these items are made by helpers that take no arrival date, so the row order is not
    // fixed by the test. Grouping by sender and sorting each group keeps the comparison
    // independent of it.
    std::map<std::string, std::vector<std::string>> rows; // by sender's GUID
    for (int row = 0; row < dialog.List().topLevelItemCount(); ++row)
        rows[RecordAt(row).SenderClientGUID.GetValue()].push_back(Cell(row, 2) + " | " + Cell(row, 3) + " | "
                                                                 + Cell(row, 4));
    std::vector<std::string> ann = rows[kAnn];
    std::sort(ann.begin(), ann.end());
    // All four of Ann's rows say "Alice", the contact's alias, although the items carried "Alias
    // A" or "alice". The new album came without a name, so its cell ends in "New album: " and the
    // joined text has two blanks before the bar.
    EXPECT_EQ(ann, (std::vector<std::string>{"Alice | Added you as a contact | Now online",
                                             "Alice | Album invite: Summer | Project Tulk view",
                                             "Alice | Album shared: Spring | Project Tulk view",
                                             "Alice | New album:  | Project Tulk view"}));
    EXPECT_EQ(rows[kBob], std::vector<std::string>{"alias B | Added you as a contact | Now offline"});
    // Eve is not on the contact list, so the alias stored with her item is the only name left,
    // with its capital letter.
    EXPECT_EQ(rows[kEve], std::vector<std::string>{"Alias E | Added you as a contact | Now offline"});
}

// Paints the list and samples single pixels. Besides the two spots on grid lines, it samples one
// spot beside a line, so a list filled entirely with the line colour would fail too.
TEST_F(NewInboxDlgTest, TheListDrawsItsGridLines)
{
    Add("1501", kBob, "20260101 10:00:00");
    CNewInboxDlg& dialog = Open();
    // The dialog is really shown here, unlike in the other tests, so that its layout is settled
    // before positions are read and pixels compared.
    dialog.show();
    QTreeWidget& list = dialog.List();
    // The viewport is grabbed, not the whole list, because section positions and item rectangles
    // are given in viewport coordinates. Pixels and coordinates agree only at a device pixel ratio
    // of 1.
    const QImage shot = list.viewport()->grab().toImage();
    const QColor face = list.palette().color(QPalette::Button);
    // With equal colours the comparisons below would hold whether or not a line was drawn.
    ASSERT_NE(face, list.palette().color(QPalette::Base));
    // The last pixel of column 2: a section starting at 100 with a width of 50 ends at 100 + 50 -
    // 1 = 149.
    const int edge = list.header()->sectionViewportPosition(2) + list.header()->sectionSize(2) - 1;
    const QRect row = list.visualItemRect(list.topLevelItem(0));
    EXPECT_EQ(shot.pixelColor(edge, shot.height() - 2), face) << "below the rows";
    // Five pixels left of the edge, still inside the column, the background shows through, so the
    // vertical line is narrow.
    EXPECT_EQ(shot.pixelColor(edge - 5, shot.height() - 2), list.palette().color(QPalette::Base));
    // QRect::bottom is the last pixel row inside the rectangle, so the horizontal line belongs to
    // the row itself.
    EXPECT_EQ(shot.pixelColor(edge - 5, row.bottom()), face) << "under the row";
}

TEST_F(NewInboxDlgTest, TheMiddleColumnsAreSizedInAverageCharacters)
{
    CNewInboxDlg& dialog = Open();
    // Widths follow the list's font. If forty characters measured 240 pixels, column 2 would be
    // 240 / 2 + 2 = 122 wide and column 3 would be 240 * 2 / 3 + 2 = 162. The multiplication comes
    // before the integer division, and repeating that order keeps the rounding the same.
    const int forty = GetAverageCharsWidth(dialog.List().font(), 40);
    EXPECT_EQ(dialog.List().columnWidth(2), forty / 2 + 2);
    EXPECT_EQ(dialog.List().columnWidth(3), forty * 2 / 3 + 2);
    EXPECT_EQ(dialog.List().columnWidth(0), 24) << "the icon column";
}

TEST_F(NewInboxDlgTest, SelectionShowsTheTextPaneOfItsKindAndTheHint)
{
    AddContact(kAnn, "0002");
    Add("0001", kAnn, "20260101 10:00:00", "Summer", "line one\nline two", "https://a.test/");
    Add("0013", kAnn, "20260102 10:00:00", "Dog.jpg", "nice dog", "");
    Open();

    // Opening selects the newest item by itself, so the comment's pane and the picture are up
    // without any call to Select.
    EXPECT_TRUE(Visible(CNewInboxDlg::kCommentText)) << "row 0, the comment, is selected";
    EXPECT_TRUE(Visible(CNewInboxDlg::kPicture));
    EXPECT_FALSE(Visible(CNewInboxDlg::kText));
    EXPECT_EQ(Edit(CNewInboxDlg::kCommentText), "nice dog");
    EXPECT_EQ(Hint(), "Double click the item to relay a chat message to the person who made the comment");

    // Moving to the invitation has to swap the panes: only one of the two text controls may show
    // at a time.
    Select(1);
    EXPECT_TRUE(Visible(CNewInboxDlg::kText));
    EXPECT_FALSE(Visible(CNewInboxDlg::kCommentText));
    EXPECT_EQ(Edit(CNewInboxDlg::kText), "line one\nline two");
    EXPECT_EQ(Hint(), "Double click the item to view the album web site") << "a confirmed contact, off line";
}

TEST_F(NewInboxDlgTest, ACommentShowsTheCommentedFilesThumbnail)
{
    Add("0013", kAnn, "20260102 10:00:00", "Dog.jpg", "nice dog", "");
    RecordingThumbSource source;
    // The source must be current before Open, because opening selects row 0 and that already asks
    // for the picture.
    const CurrentInstance<IThumbPreviewSource>::Scope current(source);
    Open();
    const auto* const picture = dynamic_cast<CRoundPicture*>(GetDlgItem(*m_dialog, CNewInboxDlg::kPicture));
    ASSERT_NE(picture, nullptr);
    // The key is the content GUID that Add gives each item, so the picture belongs to the
    // commented file and not to the sender.
    EXPECT_EQ(RecordingThumbSource::KeyOf(picture->GetPicture()), std::string(32, 'F'));
}

TEST_F(NewInboxDlgTest, ItemsArrivingWhileOpenBecomeRowsWithoutSound)
{
    CNewInboxDlg& dialog = Open();
    EXPECT_EQ(Hint(), "The Inbox is currently empty");
    EXPECT_FALSE(Enabled(CNewInboxDlg::kClear));
    // Only the difference counts, whatever number of sounds the fixture has recorded so far.
    const int sounds = m_indicator.sounds;

    Add("1501", kBob, "20260102 10:00:00");
    // The new row is not expected at once: events have to be processed before it appears, and so
    // the condition itself runs the event loop on each try.
    ASSERT_TRUE(WaitFor([&] {
        QApplication::processEvents();
        return dialog.List().topLevelItemCount() == 1;
    }));
    EXPECT_EQ(m_indicator.sounds, sounds) << "no sound while the inbox is open";
    Select(0);
    EXPECT_EQ(Hint(), "Double click the item to add this contact to your list");
    EXPECT_TRUE(Enabled(CNewInboxDlg::kClear));

    // The same kind of item from the same sender is announced again, and only the closed inbox
    // makes the difference. Exactly one more sound is expected.
    m_dialog->done(IDOK);
    Add("1501", kBob, "20260103 10:00:00");
    EXPECT_EQ(m_indicator.sounds, sounds + 1) << "closed again: the sound is back";
}

// A newer item arriving above the selected one leaves the same item
// selected, its text still shown.
TEST_F(NewInboxDlgTest, AnItemArrivingAboveKeepsTheSelectedItemSelected)
{
    Add("0011", kBob, "20260101 10:00:00", "first", "the first text");
    Add("0011", kBob, "20260102 10:00:00", "second", "the second text");
    CNewInboxDlg& dialog = Open();
    ASSERT_EQ(dialog.List().topLevelItemCount(), 2);
    // Row 1 is the older of the two, "first". The third item will go in at row 0 and push it to
    // row 2.
    Select(1);
    ASSERT_EQ(Edit(CNewInboxDlg::kText), "the first text");

    Add("0011", kBob, "20260103 10:00:00", "third", "the third text");
    ASSERT_TRUE(WaitFor([&] {
        QApplication::processEvents();
        return dialog.List().topLevelItemCount() == 3;
    }));
    // The selection has to follow the item and not the index: keeping row 1 would now show
    // "second".
    ASSERT_EQ(dialog.List().GetFirstSelectedItem(), 2);
    EXPECT_EQ(RecordAt(2).SenderContentName.GetValue(), "first");
    EXPECT_EQ(Edit(CNewInboxDlg::kText), "the first text");
}

TEST_F(NewInboxDlgTest, ASendersStatusChangeRefreshesOnlyItsRows)
{
    AddContact(kBob, "0002");
    Add("1501", kBob, "20260101 10:00:00");
    Add("1501", kAnn, "20260102 10:00:00");
    CNewInboxDlg& dialog = Open();
    // Bob's item is older and so stands in row 1. Row 0 is Ann's, who is no contact here and must
    // be left alone.
    ASSERT_EQ(Cell(1, 4), "Now offline");

    SetOnline(kBob);
    // SetOnline has only changed the record, so the open dialog learns of it through this event.
    // The refresh arrives later through the event loop, hence the wait.
    EV_CONTACT_NS_STATUS_CHANGE.Fire(kBob, true);
    ASSERT_TRUE(WaitFor([&] {
        QApplication::processEvents();
        return Cell(1, 4) == "Now online";
    }));
    EXPECT_EQ(RowImage(1), 3) << "unread, on line";
    EXPECT_EQ(Cell(0, 4), "Now offline") << "another sender's row";
    EXPECT_EQ(dialog.List().topLevelItemCount(), 2);
}

TEST_F(NewInboxDlgTest, DoubleClickAcceptsInvitationsAndOpensOnlyWebLinks)
{
    AddContact(kBob, "0002");
    SetOnline(kBob);
    // Five items, one for each way a double click can go. By date they become rows 4 down to 0:
    // Ann's invitation, Bob's, Eve's adult one, the script link and the web link.
    const std::string offline = Add("0001", kAnn, "20260101 10:00:00", "Summer", "", "https://a.test/album",
                                     "0001", std::string(32, 'S'));
    Add("0001", kBob, "20260102 10:00:00", "Winter", "", "http://b.test/");
    const std::string adult = Add("0000", kEve, "20260103 10:00:00", "Night", "", "https://e.test/", "9999");
    Add("0011", kNetwork, "20260104 10:00:00", "Note", "", "javascript:alert(1)");
    Add("0011", kNetwork, "20260105 10:00:00", "Note", "", "HTTPS://n.test/");
    CNewInboxDlg& dialog = Open();

    dialog.ActivateInboxItem(0);
    dialog.ActivateInboxItem(1);
    EXPECT_EQ(opened, (std::vector<std::string>{"HTTPS://n.test/"})) << "a script link is never opened";

    // The item rated "9999" leads to a message instead of a claim, yet it is marked as read, so it
    // no longer counts as waiting.
    dialog.ActivateInboxItem(2);
    EXPECT_EQ(messages.size(), 1u) << "adult content is refused";
    EXPECT_EQ(ReadStatus(adult), "0003");
    EXPECT_TRUE(m_host.claims.empty());

    // Bob is a contact and on line: the claim goes out with code "0002" and his album is opened in
    // the program, addressed by the fixed content GUID.
    dialog.ActivateInboxItem(3);
    EXPECT_EQ(m_host.claims, (std::vector<std::string>{kBob + " " + std::string(32, 'C') + " 0002"}));
    EXPECT_EQ(m_host.browses, (std::vector<std::string>{kBob + " " + std::string(32, 'F')}));

    // Ann is off line, so the claim carries "0001" and her web page is opened instead. The item's
    // server coupon is kept as pending, and accepting also turns her from a stranger into a
    // confirmed contact.
    dialog.ActivateInboxItem(4);
    EXPECT_EQ(m_host.claims.back(), kAnn + " " + std::string(32, 'C') + " 0001") << "the inviter is off line";
    EXPECT_EQ(opened.back(), "https://a.test/album");
    EXPECT_EQ(GetPendingServerCoupons(), (std::vector<std::string>{std::string(32, 'S')})) << "signed out";
    EXPECT_EQ(ReadStatus(offline), "0003");
    CLiveObjectPtr<CLiveObject> inviter;
    inviter.Attach(FindContactObject(kAnn.c_str()));
    EXPECT_TRUE(inviter) << "the inviter became a contact";
    EXPECT_TRUE(IsConfirmedContactGuid(kAnn, false));

    // Bob's invitation was claimed a moment ago while signed in, so a count that stays the same
    // now comes from the sign-in check.
    m_host.signedIn = false;
    const std::size_t claims = m_host.claims.size();
    dialog.ActivateInboxItem(3);
    EXPECT_EQ(m_host.claims.size(), claims) << "nothing while signed out";
}

// A shared album has no web page: its notice opens the album in the
// program, its owner on line or not.
TEST_F(NewInboxDlgTest, DoubleClickOnAContactOrShareNoticeConfirmsTheSenderAndOpensTheSharedAlbum)
{
    Add("1501", kBob, "20260101 10:00:00");
    Add("0014", kEve, "20260102 10:00:00", "Spring.jpg");
    CNewInboxDlg& dialog = Open();
    // Eve's share is the newer item and therefore selected at opening. She is not a contact yet,
    // so the hint announces both steps, adding her and viewing the album.
    EXPECT_EQ(Hint(), "Double click the item to add the sender as a contact and view the album in Project Tulk");
    dialog.ActivateInboxItem(0);
    dialog.ActivateInboxItem(1);
    EXPECT_TRUE(IsConfirmedContactGuid(kEve, false));
    EXPECT_TRUE(IsConfirmedContactGuid(kBob, false));
    // Only the share opens an album; the contact notice does no more than confirm its sender.
    EXPECT_EQ(m_host.browses, (std::vector<std::string>{kEve + " " + std::string(32, 'F')}));
    // Rows are selected again to see hints that follow the senders' new standing as contacts.
    Select(1);
    EXPECT_EQ(Hint(), "This contact is already on your contact list");
    Select(0);
    EXPECT_EQ(Hint(), "Double click the item to view the album in Project Tulk");
    EXPECT_TRUE(m_host.claims.empty()) << "only invitations are claimed";
    EXPECT_TRUE(opened.empty());
}

// A contact's new or changed album has no web page either: a double click on
// its notice opens it in the program, its owner on line or not, and adds no
// contact.
TEST_F(NewInboxDlgTest, DoubleClickOnANewOrChangedAlbumOpensItInTheProgram)
{
    AddContact(kBob, "0002");
    SetOnline(kBob);
    Add("1505", kBob, "20260101 10:00:00", "Garden");
    Add("1506", kAnn, "20260102 10:00:00", "Summer");
    CNewInboxDlg& dialog = Open();
    for (int row = 0; row < 2; ++row) {
        Select(row);
        EXPECT_EQ(Hint(), "Double click the item to view the album in Project Tulk");
        // Emits the list's own signal rather than calling ActivateInboxItem, so the connection
        // from the double click to the command is tested as well.
        emit dialog.List().itemDoubleClicked(dialog.List().topLevelItem(row), 0);
    }
    // Ann's notice is the newer one and so is activated first. She is not a contact, and her album
    // still opens.
    EXPECT_EQ(m_host.browses, (std::vector<std::string>{kAnn + " " + std::string(32, 'F'),
                                                         kBob + " " + std::string(32, 'F')}));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(m_host.claims.empty());
    EXPECT_FALSE(IsConfirmedContactGuid(kAnn, false)) << "a notice adds no contact";
}

TEST_F(NewInboxDlgTest, IgnoreSenderBlocksItButKeepsTheRowAndSparesNetworkMessages)
{
    const std::string item = Add("1501", kBob, "20260101 10:00:00");
    Add("0011", kNetwork, "20260102 10:00:00", "Note", "", "");
    CNewInboxDlg& dialog = Open();

    EXPECT_FALSE(Enabled(CNewInboxDlg::kIgnoreSender)) << "row 0 is the network message";
    // Calls the command although its button is disabled: the method itself has to refuse a network
    // message, not only the button.
    dialog.IgnoreSelectedSender();
    EXPECT_EQ(DB_IsBlockedContact(kNetwork), 0);

    Select(1);
    dialog.IgnoreSelectedSender();
    EXPECT_EQ(DB_IsBlockedContact(kBob), 1);
    // Ignoring a sender also marks the selected item as read, which is why Mark Read is disabled
    // at the end.
    EXPECT_EQ(ReadStatus(item), "0003");
    EXPECT_EQ(dialog.List().topLevelItemCount(), 2);
    EXPECT_EQ(Hint(), "This person is now on the list of ignored contacts");
    EXPECT_FALSE(Enabled(CNewInboxDlg::kIgnoreSender));
    EXPECT_FALSE(Enabled(CNewInboxDlg::kMarkRead));
}

TEST_F(NewInboxDlgTest, ClearAsksAccordingToUnreadItemsAndDeletesOnYes)
{
    Add("1501", kBob, "20260101 10:00:00");
    const std::string second = Add("1501", kAnn, "20260102 10:00:00");
    CNewInboxDlg& dialog = Open();
    // Row 0, selected at opening, is Ann's newer item. Bob's stays unread, so the first question
    // must warn about unread items.
    dialog.MarkSelectedRead();
    EXPECT_EQ(ReadStatus(second), "0003");

    m_answers.answer = IDNO;
    dialog.ClearInbox();
    EXPECT_EQ(m_answers.questions.back(), "There are unread items in the inbox.  Clear the inbox?");
    EXPECT_EQ(dialog.List().topLevelItemCount(), 2);

    // With the last unread item marked, the wording changes. The answer is still No, so this
    // second question deletes nothing either.
    Select(1);
    dialog.MarkSelectedRead();
    dialog.ClearInbox();
    EXPECT_EQ(m_answers.questions.back(), "Clear the inbox?");

    m_answers.answer = IDYES;
    dialog.ClearInbox();
    EXPECT_EQ(dialog.List().topLevelItemCount(), 0);
    // The stored rows must be gone as well, not just the ones on display.
    EXPECT_EQ(Rows(CT_InBox()), 0);
    EXPECT_EQ(Hint(), "The Inbox is currently empty");
}

TEST_F(NewInboxDlgTest, OptionsStoreTheFourBoxesOnlyOnOK)
{
    CNewInboxDlg& dialog = Open();
    // The first visit changes two boxes and cancels, after which the stored value must still be 1.
    m_answers.onOther = [](CVadroDlg& options) {
        static_cast<QCheckBox*>(GetDlgItem(options, CInOptionsDlg::kShares))->setChecked(false);
        static_cast<QCheckBox*>(GetDlgItem(options, CInOptionsDlg::kContacts))->setChecked(true);
        (void)options.OnCommand(IDCANCEL);
        return IDCANCEL;
    };
    dialog.ShowOptions();
    EXPECT_EQ(Option("InboxSignalShares"), 1u);

    // The second visit makes the same changes in a newly opened dialog and confirms them. The
    // boxes for invitations and comments are not touched, so their values of 1 must survive the
    // storing.
    m_answers.onOther = [](CVadroDlg& options) {
        EXPECT_TRUE(static_cast<QCheckBox*>(GetDlgItem(options, CInOptionsDlg::kInvites))->isChecked());
        static_cast<QCheckBox*>(GetDlgItem(options, CInOptionsDlg::kShares))->setChecked(false);
        static_cast<QCheckBox*>(GetDlgItem(options, CInOptionsDlg::kContacts))->setChecked(true);
        (void)options.OnCommand(IDOK);
        return IDOK;
    };
    dialog.ShowOptions();
    EXPECT_EQ(Option("InboxSignalShares"), 0u);
    EXPECT_EQ(Option("InboxSignalContact"), 1u);
    EXPECT_EQ(Option("InboxSignalInvite"), 1u);
    EXPECT_EQ(Option("InboxSignalComments"), 1u);
}

} // namespace new_inbox_dlg_test
