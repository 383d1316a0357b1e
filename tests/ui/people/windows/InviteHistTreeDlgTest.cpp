/*
 * Tests the invitation history window on rows written straight into the batch and recipient
 * tables. SetUp stores them before a test opens the dialog, which builds its tree from what it
 * finds. Notices are then sent through the inbox handlers or FireInviteUpdate; the window changes
 * its rows later, from posted messages, so the tests wait for a cell's text instead of reading it
 * once. Web albums are opened through a recording opener that SetUp installs and TearDown takes
 * out again.
 */
#include "app/services/InboxEvents.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/Prompter.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/inbox/InvitationFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/Tables.h"
#include "protocol/ActionBody.h"
#include "tests/support/ScriptedPromptView.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/support/windows/RecordingThumbSource.h"
#include "tests/ui/people/InboxFixture.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/SortHeaderCtrl.h"
#include "ui/controls/TreeListCtrl.h"
#include "ui/controls/UiFonts.h"
#include "ui/controls/UrlOpener.h"
#include "ui/people/InvitationNotices.h"
#include "ui/people/windows/InviteHistTreeDlg.h"

#include <QPlainTextEdit>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

const std::string kOldBatch(32, '1');
const std::string kNewBatch(32, '3');
const std::string kMemberInvite(32, '2');
const std::string kMailInvite(32, '4');
const std::string kNamedMailInvite(32, '5');
// Both batches name this album, yet no row for it is stored until a test adds one.
const std::string kAlbum(32, 'A');

// Two batches: an older private one whose album is gone, with a member, an
// address and a named address; a newer public one, published, without
// recipients.
class InviteHistTreeDlgTest : public InboxFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        InboxFixture::SetUp();
        // The older batch is added first, so the latest-first order seen in the tree cannot come
        // from the order of insertion.
        AddBatch(kOldBatch, "0001", "0001", "20260101 10:00:00", "private album");
        AddBatch(kNewBatch, "0002", "0002", "20261101 10:00:00", "public album");
        AddRecipient(kMemberInvite, "0002", "Bob", "", 1);
        AddRecipient(kMailInvite, "0001", "", "dora@example.org", 0);
        AddRecipient(kNamedMailInvite, "0001", "Ed", "ed@example.org", 0);
        // The previous opener is kept for TearDown. The new one captures this, so it must not stay
        // installed once the fixture is gone.
        m_opened = SetUrlOpener([this](const QString& url) {
            urls.push_back(url.toStdString());
            return true;
        });
    }
    void TearDown() override
    {
        (void)SetUrlOpener(m_opened);
        InboxFixture::TearDown();
    }
    // An ASSERT in a helper leaves only that helper, so a failed insert is reported but does not
    // by itself stop the caller.
    static void AddBatch(const std::string& guid, const std::string& type, const std::string& status,
                         const std::string& date, const std::string& album)
    {
        CT_InviteBatch batch;
        batch.BatchGUID.SetValue(guid);
        batch.BatchDate.SetValue(date);
        batch.InviteType.SetValue(type);
        batch.BatchStatus.SetValue(status);
        batch.AlbumGUID.SetValue(kAlbum);
        batch.AlbumName.SetValue(album);
        // Ends in the first character of the GUID, so an opened address tells its batch: kNewBatch
        // gives one that ends in 3.
        batch.WebURL.SetValue("https://example.test/web/" + guid.substr(0, 1));
        ASSERT_EQ(DB_AddRecord(&batch), 1);
    }
    // Each recipient goes to kOldBatch; kNewBatch stays without any. The value of sent decides the
    // first status text: 1 shows the invite as sent, 0 shows "Sending email...".
    static void AddRecipient(const std::string& guid, const std::string& type, const std::string& name,
                             const std::string& email, int sent)
    {
        CT_InviteRecord record;
        record.BatchGUID.SetValue(kOldBatch);
        record.InviteGUID.SetValue(guid);
        record.Type.SetValue(type);
        record.Name.SetValue(name);
        record.Email.SetValue(email);
        record.InviteStatus_Sent.SetValue(sent);
        ASSERT_EQ(DB_AddRecord(&record), 1);
    }
    std::unique_ptr<CInviteHistTreeDlg> Open()
    {
        auto dialog = std::make_unique<CInviteHistTreeDlg>(nullptr);
        dialog->InitDialog();
        return dialog;
    }
    // A missing row gives a text of its own instead of a crash, so a failed comparison says what
    // was wrong.
    static std::string Cell(CInviteHistTreeDlg& dialog, const std::string& guid, int column)
    {
        QTreeWidgetItem* const row = dialog.RowOf(guid);
        return row != nullptr ? dialog.Tree()->GetItemData(row)->GetCellText(column) : "(no row)";
    }
    // The notices reach the window as posted messages.
    static bool WaitForCell(CInviteHistTreeDlg& dialog, const std::string& guid, int column, const std::string& text)
    {
        // Events are processed on every try, since without that the posted messages would never
        // reach the window and the cell could not change.
        return WaitFor([&] {
            QCoreApplication::processEvents();
            return Cell(dialog, guid, column) == text;
        });
    }
    // Reads the table and not the window, so a test can tell a stored change from a shown one.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    static std::string StoredStatus(const std::string& batchGuid)
    {
        CT_InviteBatch batch;
        EXPECT_TRUE(ReadRow(batch, batch.BatchGUID, batchGuid));
        return batch.BatchStatus.GetValue();
    }
    // The coupon is the GUID of a batch in these tests, so the failure concerns the batch as a
    // whole and not one recipient.
    static void Fail(const std::string& coupon)
    {
        scm::InviteFailureNotification notice;
        notice.InviteCoupon = coupon;
        notice.FailureCode = "0001";
        ASSERT_EQ(HandleInviteFailureNotice(notice), 1);
    }

    std::vector<std::string> urls;
    UrlOpener m_opened;
};

TEST_F(InviteHistTreeDlgTest, BatchesComeLatestFirstAndTheSelectedOneShowsItsRecipients)
{
    std::unique_ptr<CInviteHistTreeDlg> dialog = Open();
    CTreeListCtrl& tree = *dialog->Tree();
    ASSERT_EQ(tree.GetRootItemByIndex(0), dialog->RowOf(kNewBatch));
    EXPECT_EQ(tree.GetRootItemByIndex(1), dialog->RowOf(kOldBatch));
    EXPECT_EQ(Cell(*dialog, kNewBatch, 1), "public album");
    // The marks before the text tell whether the album was visited: ":://" while it was not,
    // "//::" once it has been opened.
    EXPECT_EQ(Cell(*dialog, kNewBatch, 2), ":://View web album");
    EXPECT_EQ(Cell(*dialog, kOldBatch, 2), "Publishing invite...");
    EXPECT_TRUE(GetDlgItem(*dialog, CInviteHistTreeDlg::IDC_CLEAR_HISTORY)->isEnabled());
    EXPECT_FALSE(GetDlgItem(*dialog, CInviteHistTreeDlg::IDC_CLEAR_SELECTED)->isEnabled());

    // The newer batch, selected on opening, has no recipients: it keeps "N/A".
    QTreeWidgetItem* const placeholder = tree.GetChildItem(dialog->RowOf(kNewBatch));
    ASSERT_NE(placeholder, nullptr);
    // The placeholder carries the value -1 and a real recipient row 0, which is how the two are
    // told apart here and below.
    EXPECT_EQ(tree.GetItemValue(placeholder, 0), -1);
    EXPECT_EQ(tree.GetItemData(placeholder)->GetCellText(0), "N/A");

    // The older one's album is not in the database: no message shown.
    tree.SelectItem(dialog->RowOf(kOldBatch));
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(GetDlgItem(*dialog, CInviteHistTreeDlg::IDC_MESSAGE))
                    ->toPlainText()
                    .isEmpty());
    EXPECT_EQ(tree.GetItemValue(tree.GetChildItem(dialog->RowOf(kOldBatch)), 0), 0) << "the placeholder is gone";
    EXPECT_TRUE(dialog->RowOf(kOldBatch)->isExpanded()) << "its invitations are shown";
    // The two leading spaces are part of the cell's text. The name is shown if there is no
    // address, the address if there is no name, and for both the name with the address in
    // brackets.
    EXPECT_EQ(Cell(*dialog, kMemberInvite, 1), "  Bob");
    EXPECT_EQ(Cell(*dialog, kMemberInvite, 2), "Project Tulk invite sent");
    EXPECT_EQ(Cell(*dialog, kMailInvite, 1), "  dora@example.org");
    EXPECT_EQ(Cell(*dialog, kMailInvite, 2), "Sending email...");
    EXPECT_EQ(Cell(*dialog, kNamedMailInvite, 1), "  Ed (ed@example.org)");

    // The date column sorts by the stored time, not by the shown text.
    tree.SortChildren(0, true, nullptr);
    // Ascending puts 20260101 before 20261101, so the older batch moves to the top.
    EXPECT_EQ(tree.GetRootItemByIndex(0), dialog->RowOf(kOldBatch));
    tree.SortChildren(0, false, nullptr);
    EXPECT_EQ(tree.GetRootItemByIndex(0), dialog->RowOf(kNewBatch));
}

TEST_F(InviteHistTreeDlgTest, TheNameColumnIsHalfOfFortyAverageCharacters)
{
    std::unique_ptr<CInviteHistTreeDlg> dialog = Open();
    CTreeListCtrl& tree = *dialog->Tree();
    // The width is halved before 2 is added: if forty average characters took 280 pixels, the
    // column would be 280 / 2 + 2 = 142 wide.
    EXPECT_EQ(tree.GetHeader().sectionSize(1), GetAverageCharsWidth(tree.font(), 40) / 2 + 2);
}

TEST_F(InviteHistTreeDlgTest, NoticesChangeTheirRowsFromTheStoredRecords)
{
    std::unique_ptr<CInviteHistTreeDlg> dialog = Open();
    // Recipient rows come into the tree when their batch is selected. Without this step the waits
    // on recipients below would find no row.
    dialog->Tree()->SelectItem(dialog->RowOf(kOldBatch));

    // A failure names the batch: its own row shows it.
    Fail(kOldBatch);
    // The notice moves the stored status from "0001" to "0000", which the row shows as a failed
    // delivery.
    EXPECT_EQ(StoredStatus(kOldBatch), "0000");
    EXPECT_TRUE(WaitForCell(*dialog, kOldBatch, 2, "Delivery failed"));
    // A batch whose upload failed stays so, and its row says what is stored.
    CT_InviteBatch uploadFailed;
    ASSERT_TRUE(ReadRow(uploadFailed, uploadFailed.BatchGUID, kNewBatch));
    // Written behind the open window's back. The row shows the new status only after the notice
    // below makes it read the record again.
    uploadFailed.BatchStatus.SetValue("1004");
    ASSERT_EQ(DB_UpdateBatch(&uploadFailed), 1);
    Fail(kNewBatch);
    EXPECT_EQ(StoredStatus(kNewBatch), "1004");
    EXPECT_TRUE(WaitForCell(*dialog, kNewBatch, 2, "Upload failed"));

    // Deliveries and views are read again from the recipient's row.
    scm::InviteRecipientStatus delivered;
    delivered.ClientCoupon = kMailInvite;
    // Codes of recipients and of batches are separate: "0002" is a failed mail here but a
    // published album for a batch.
    delivered.Status = "0002";
    ASSERT_EQ(HandleRecipientStatus(delivered), 1);
    EXPECT_TRUE(WaitForCell(*dialog, kMailInvite, 2, "Email delivery failed: check address"));
    scm::InviteViewNotification viewed;
    viewed.ClientCoupon = kMemberInvite;
    // Sent twice because views are counted: the text has to say 2, not merely that there was a
    // view.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(HandleInviteViewNotice(viewed), 1);
    EXPECT_TRUE(WaitForCell(*dialog, kMemberInvite, 2, "Web views: 2"));

    // A failed upload marks every recipient of the batch not sent.
    FireInviteUpdate({"SCA_InviteUploadFailed", kOldBatch, "1004"});
    EXPECT_TRUE(WaitForCell(*dialog, kOldBatch, 2, "Upload failed"));
    // Only the two mail recipients are checked; the member's row, which now counts its web views,
    // is left out of this loop.
    for (const std::string& guid : {kMailInvite, kNamedMailInvite})
        EXPECT_TRUE(WaitForCell(*dialog, guid, 2, "Not sent")) << guid;
    CT_InviteRecord record;
    ASSERT_TRUE(ReadRow(record, record.InviteGUID, kNamedMailInvite));
    // The window's text is backed by the stored record: sent becomes -98, and the activity date,
    // which AddRecipient left unset, now equals the date of the batch.
    EXPECT_EQ(record.InviteStatus_Sent.GetValue(), -98);
    EXPECT_EQ(record.InviteStatus_ActivityDate.GetValue(), "20260101 10:00:00");

    // Publication and expiry come with their status.
    FireInviteUpdate({"SCA_InvitePublishNotification", kNewBatch, "0002"});
    EXPECT_TRUE(WaitForCell(*dialog, kNewBatch, 2, ":://View web album"));
    FireInviteUpdate({"SCA_InviteExpiryNotification", kNewBatch, "0003"});
    EXPECT_TRUE(WaitForCell(*dialog, kNewBatch, 2, "Web album expired"));
}

TEST_F(InviteHistTreeDlgTest, TheWebAlbumOpensFromAPublishedBatchWhichBecomesVisited)
{
    std::unique_ptr<CInviteHistTreeDlg> dialog = Open();
    // Column 2 holds the link. The first click opens it and turns the stored status from "0002"
    // into "1002", which also changes the marks before the text.
    dialog->OnCellClicked(2, dialog->RowOf(kNewBatch));
    EXPECT_EQ(StoredStatus(kNewBatch), "1002");
    EXPECT_EQ(Cell(*dialog, kNewBatch, 2), "//::View web album");
    // A visited album opens again and keeps its status. The click in column 1 and the one on the
    // unpublished batch do nothing, so four clicks leave two addresses.
    dialog->OnCellClicked(2, dialog->RowOf(kNewBatch));
    dialog->OnCellClicked(1, dialog->RowOf(kNewBatch));
    dialog->OnCellClicked(2, dialog->RowOf(kOldBatch)); // not published
    EXPECT_EQ(urls, (std::vector<std::string>{"https://example.test/web/3", "https://example.test/web/3"}));
    EXPECT_EQ(StoredStatus(kNewBatch), "1002");
}

TEST_F(InviteHistTreeDlgTest, ClearingAsksThenEmptiesBothTables)
{
    ScriptedPromptView view;
    CPrompter prompter {view, &Settings()};
    // The view, the prompter and this scope are declared in the order they depend on each other,
    // so the scope ends first and no dangling prompter stays current.
    const CurrentInstance<CPrompter>::Scope scope {prompter};
    std::unique_ptr<CInviteHistTreeDlg> dialog = Open();
    // The answers are used up in turn: the first clear is refused and leaves both batches, the
    // second goes through.
    view.Script({kPromptNo, kPromptYes});
    dialog->OnCommand(CInviteHistTreeDlg::IDC_CLEAR_HISTORY);
    EXPECT_EQ(Rows(CT_InviteBatch()), 2);
    dialog->OnCommand(CInviteHistTreeDlg::IDC_CLEAR_HISTORY);
    ASSERT_EQ(view.shown.size(), 2u);
    EXPECT_EQ(view.shown[1].Text(), "Clear the history of all invites sent?");
    EXPECT_EQ(Rows(CT_InviteBatch()), 0);
    // Recipients have a table of their own, so emptying the batches alone would leave them behind.
    EXPECT_EQ(Rows(CT_InviteRecord()), 0);
    EXPECT_EQ(dialog->Tree()->GetItemCount(), 0);
    EXPECT_FALSE(GetDlgItem(*dialog, CInviteHistTreeDlg::IDC_CLEAR_HISTORY)->isEnabled());
    // Nothing left: no question.
    dialog->OnCommand(CInviteHistTreeDlg::IDC_CLEAR_HISTORY);
    // Three commands but two questions: with an empty history the third returns without asking.
    EXPECT_EQ(view.shown.size(), 2u);
}

TEST_F(InviteHistTreeDlgTest, TheSelectedBatchsAlbumIsPreviewedWhileItIsInTheDatabase)
{
    EXPECT_EQ(Open()->Preview(), nullptr) << "without previews the place stays blank";
    // Stored before the dialog opens, as the newer batch is selected on opening and its album is
    // looked up then.
    AddTopLevelAlbum(kAlbum, "public album", "0002");
    RecordingThumbSource source;
    const CurrentInstance<IThumbPreviewSource>::Scope current(source);
    std::unique_ptr<CInviteHistTreeDlg> dialog = Open();
    ASSERT_NE(dialog->Preview(), nullptr);
    // One request only: opening asks for the album of the selected batch and not for that of each
    // row.
    EXPECT_EQ(source.albums, std::vector<std::string>{kAlbum});
    EXPECT_EQ(RecordingThumbSource::KeyOf(dialog->Preview()->Cells()[0]->GetPicture()), kAlbum + "-1");

    // The album goes while the window is open. Both batches name the same album, so selecting the
    // other one would keep the old pictures if the database were not asked again.
    ASSERT_EQ(DB_Call([](CLiveDB& database) { return database.NewQuery()->Execute("DELETE FROM AlbumInfo"); }), true);
    dialog->Tree()->SelectItem(dialog->RowOf(kOldBatch));
    EXPECT_EQ(dialog->Preview()->Cells()[0]->GetPicture(), nullptr) << "an album no longer stored is not shown";
}

} // namespace
