/*
 * Tests the dialogs that pick contacts, groups and e-mail addresses, together with the address
 * editor. Each dialog is initialised directly and worked by setting its controls and sending
 * button ids to OnCommand, with no modal loop. When a dialog or a picker function opens another
 * dialog, the request reaches MemberAtPickers, which runs the step set by the test. The fixture
 * supplies an address book with two entries, while stored addresses go through the database.
 * Prompts are recorded as string ids, so a refusal can be checked without a message box.
 */
#include "core/live/CacheStringToPtr.h"
#include "core/live/Object.h"
#include "core/runtime/CurrentInstance.h"
#include "core/text/StringIds.h"
#include "database/inbox/InboxFrontEnd.h"
#include "database/people/PeopleFunctions.h"
#include "imaging/windows/ModalRunner.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/ButtonPictures.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/support/windows/TreeRowPicture.h"
#include "tests/ui/albums/AlbumDialogFixture.h"
#include "ui/albums/windows/AccessTrees.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/VadroButton.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/controls/VadroTreeCtrl.h"
#include "ui/people/windows/EditEmailDlg.h"
#include "ui/people/windows/EmailPickers.h"
#include "ui/people/windows/GetVadroDlg.h"
#include "ui/people/windows/SelectEmailDlg.h"
#include "ui/people/windows/SimpleSelectEmailDlg.h"

#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace tulk::test;

namespace {

// The member at the dialogs that a dialog under test opens: the step given
// for the dialog's class, or Cancel.
class MemberAtPickers : public IModalRunner {
public:
    // InitDialog comes first because the steps use the dialog's controls. The answer is read from
    // the dialog's result and not from the step, so a step has to press OK successfully to get
    // IDOK. A dialog with no step set stays as it is and counts as cancelled.
    int RunModal(CVadroDlg& dialog) override
    {
        dialog.InitDialog();
        if (dynamic_cast<CEditEmailDlg*>(&dialog) != nullptr && editor)
            editor(dynamic_cast<CEditEmailDlg&>(dialog));
        else if (dynamic_cast<CSelectEmailDlg*>(&dialog) != nullptr && select)
            select(dynamic_cast<CSelectEmailDlg&>(dialog));
        else if (dynamic_cast<CSimpleSelectEmailDlg*>(&dialog) != nullptr && simple)
            simple(dynamic_cast<CSimpleSelectEmailDlg&>(dialog));
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    std::function<void(CEditEmailDlg&)> editor;
    std::function<void(CSelectEmailDlg&)> select;
    std::function<void(CSimpleSelectEmailDlg&)> simple;
};

// Setting the text through code still emits textChanged, and the tests expect buttons to be
// enabled or disabled right after this call. The id must belong to a line edit, since the cast's
// result is used unchecked.
void Type(const QWidget& dialog, int id, const char* text)
{
    qobject_cast<QLineEdit*>(GetDlgItem(dialog, id))->setText(QString::fromUtf8(text));
}

// The id has to name a list control; for any other the cast gives null, which is dereferenced
// here.
CVadroListCtrl& List(const QWidget& dialog, int id)
{
    return *dynamic_cast<CVadroListCtrl*>(GetDlgItem(dialog, id));
}

// Each row as "name|address".
std::vector<std::string> Rows(const QWidget& dialog, int id)
{
    std::vector<std::string> rows;
    const CVadroListCtrl& list = List(dialog, id);
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        rows.push_back(list.topLevelItem(i)->text(0).toStdString() + "|" + list.topLevelItem(i)->text(1).toStdString());
    return rows;
}

// Each child of a tree's root as its text.
std::vector<std::string> Children(const QTreeWidget& tree, int root)
{
    std::vector<std::string> texts;
    const QTreeWidgetItem* const item = tree.topLevelItem(root);
    for (int i = 0; i < item->childCount(); ++i)
        texts.push_back(item->child(i)->text(0).toStdString());
    return texts;
}

// Stored addresses as "name|address", by Guid.
std::map<std::string, std::string> StoredAddresses()
{
    CCacheGroupGuidToListPtr rows;
    EXPECT_EQ(DB_FetchEmails(&rows), 1);
    std::map<std::string, std::string> stored;
    for (const auto& [key, value] : rows.Map()) {
        const auto* row = ObjectAs<const CT_Email>(value);
        stored[row->Guid.GetValue()] = row->Name.GetValue() + "|" + row->Address.GetValue();
    }
    return stored;
}

class PickerDialogsTest : public AlbumDialogFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        AlbumDialogFixture::SetUp();
        // Both settings start at 1: address books are used, and the member is told when there are
        // none. The last test turns them off one after the other.
        m_settings.RegisterDWORD("UseMAPI", "Application", 1, false);
        m_settings.RegisterDWORD("MissingWAB", "Application", 1, false);
        const std::filesystem::path book = m_books.path() / "book.vcf";
        // Zed comes before amy in the file, and by plain character codes too, since 'Z' is 90 and
        // 'a' is 97. Only a sort that ignores case puts amy first. The temporary stream closes at
        // the end of the statement, so the file is complete before a dialog reads it.
        std::ofstream(book) << "BEGIN:VCARD\nFN:Zed\nEMAIL:zed@example.org\nEND:VCARD\n"
                            << "BEGIN:VCARD\nFN:amy\nEMAIL:amy@example.org\nEND:VCARD\n";
        m_settings.RegisterString("AddressBookFiles", "Application", book.string(), false);
    }

    // The string ids of the prompts so far, in order. The list is not cleared between steps, so a
    // later check sees the earlier prompts too.
    std::vector<unsigned> Shown() const
    {
        std::vector<unsigned> ids;
        for (const Prompt& prompt : m_view.shown)
            ids.push_back(prompt.stringId);
        return ids;
    }

    const TempHome m_books{false};
    MemberAtPickers m_member;
    // Installs m_member as the current modal runner. It is declared after it, so the runner is
    // taken out of use before it is destroyed.
    CurrentInstance<IModalRunner>::Scope m_memberScope{m_member};
};

TEST_F(PickerDialogsTest, TheContactPickerOffersConfirmedContactsAndGroupsOnce)
{
    // A third person whose type flag "0004" marks a request still pending. The picker has to leave
    // him out, which is why only user1 and user2 are expected below.
    auto pending = std::make_unique<CT_ContactBaseInfo>();
    pending->UserGUID.SetValue(std::string(32, '4'));
    pending->Username.SetValue("asking");
    pending->ThemToMeTypeFlag.SetValue("0004");
    ASSERT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(pending)), 0);

    CPrivateAccessSelection result;
    CGetVadroDlg dialog(nullptr, result);
    dialog.InitDialog();
    auto& all = *qobject_cast<QTreeWidget*>(GetDlgItem(dialog, IDC_ACCESS_ALL));
    auto& chosen = *qobject_cast<QTreeWidget*>(GetDlgItem(dialog, IDC_ACCESS_CHOSEN));
    EXPECT_EQ(Children(all, 0), (std::vector<std::string>{"user1", "user2"})) << "no pending request";
    EXPECT_EQ(Children(all, 1), std::vector<std::string>{"Family"});
    EXPECT_EQ(Children(chosen, 0), std::vector<std::string>{"No contacts selected"});
    // The first contact is current from the start, so the Add button works without a selection
    // having been made.
    EXPECT_EQ(CAccessTrees::MemberOf(all.currentItem()), kContact1);
    EXPECT_FALSE(GetDlgItem(dialog, IDC_ACCESS_REMOVE)->isEnabled());

    (void)dialog.OnCommand(IDC_ACCESS_ADD);
    (void)dialog.OnCommand(IDC_ACCESS_ADD);
    // Add was sent twice for the same contact, and the second time must change nothing.
    EXPECT_EQ(Children(chosen, 0), std::vector<std::string>{"user1"}) << "added once";
    all.setCurrentItem(all.topLevelItem(1)->child(0));
    (void)dialog.OnCommand(IDC_ACCESS_ADD);
    // Once the group is taken out, its root must show the placeholder again. The left tree still
    // has "Family" as its current item, so the Add that follows puts the same group back.
    chosen.setCurrentItem(chosen.topLevelItem(1)->child(0));
    EXPECT_TRUE(GetDlgItem(dialog, IDC_ACCESS_REMOVE)->isEnabled());
    (void)dialog.OnCommand(IDC_ACCESS_REMOVE);
    EXPECT_EQ(Children(chosen, 1), std::vector<std::string>{"No groups selected"});
    (void)dialog.OnCommand(IDC_ACCESS_ADD);

    (void)dialog.OnCommand(IDOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The contact comes before the group although "Family" was added, removed and added again. The
    // isGroup flag tells the two sorts of entry apart.
    ASSERT_EQ(result.Entries().size(), 2U);
    EXPECT_EQ(result.Entries()[0].memberGuid, kContact1);
    EXPECT_FALSE(result.Entries()[0].isGroup);
    EXPECT_EQ(result.Entries()[1].name, "Family");
    EXPECT_TRUE(result.Entries()[1].isGroup);

    // OK with nothing chosen is accepted and leaves the selection empty; it is not refused like an
    // invalid address.
    CPrivateAccessSelection none;
    CGetVadroDlg empty(nullptr, none);
    empty.InitDialog();
    (void)empty.OnCommand(IDOK);
    EXPECT_EQ(empty.result(), QDialog::Accepted);
    EXPECT_TRUE(none.IsEmpty());

    // Nobody to pick: both placeholders, and nothing to add.
    ContactCollection.store(nullptr);
    // The groups are deleted from the table directly. DB_Call may return no value at all, and
    // value_or turns that into a failed assertion as well.
    ASSERT_TRUE(DB_Call([](CLiveDB& database) {
                    return database.NewQuery()->Execute("DELETE FROM DistributionGroupList");
                }).value_or(false));
    CGetVadroDlg nobody(nullptr, none);
    nobody.InitDialog();
    const auto& left = *qobject_cast<QTreeWidget*>(GetDlgItem(nobody, IDC_ACCESS_ALL));
    EXPECT_EQ(Children(left, 0), std::vector<std::string>{"You do not have any contacts"});
    EXPECT_EQ(Children(left, 1), std::vector<std::string>{"You do not have any groups"});
    EXPECT_FALSE(GetDlgItem(nobody, IDC_ACCESS_ADD)->isEnabled());
}

// The pickers' trees, shared with the album access dialogs: a contact shows
// whether he is on line, a group its own picture, an empty root a dimmed
// placeholder.
TEST_F(PickerDialogsTest, TheTreesShowWhoIsOnLineAndDimTheirPlaceholders)
{
    // The statuses are set before the dialog is built, so the trees have them when they are first
    // filled.
    for (const auto& [guid, status] : {std::pair{kContact1, "0001"}, std::pair{kContact2, "0000"}}) {
        CLiveObjectPtr<CLiveObject> object;
        object.Attach(FindContactObject(guid.c_str()));
        auto* const contact = dynamic_cast<CLiveContactObject*>(object.get());
        ASSERT_NE(contact, nullptr);
        contact->GetTableRecord()->StatusFlag.SetValue(status);
    }

    CPrivateAccessSelection result;
    CGetVadroDlg dialog(nullptr, result);
    dialog.InitDialog();
    auto* const all = dynamic_cast<CVadroTreeCtrl*>(GetDlgItem(dialog, IDC_ACCESS_ALL));
    auto* const chosen = dynamic_cast<CVadroTreeCtrl*>(GetDlgItem(dialog, IDC_ACCESS_CHOSEN));
    ASSERT_NE(all, nullptr) << "the program's tree control";
    ASSERT_NE(chosen, nullptr);
    (void)dialog.grab();
    // Children 0 and 1 are user1, on line, and user2, off line. The placeholder in the right-hand
    // tree serves as the example of a row without a picture, against which the others are
    // compared.
    const QImage online = RowPicture(*all, all->topLevelItem(0)->child(0));
    const QImage offline = RowPicture(*all, all->topLevelItem(0)->child(1));
    const QImage group = RowPicture(*all, all->topLevelItem(1)->child(0));
    const QImage none = RowPicture(*chosen, chosen->topLevelItem(0)->child(0));
    EXPECT_NE(online, none) << "a contact has a picture";
    EXPECT_NE(online, offline) << "on line and off line differ";
    EXPECT_NE(group, online);
    EXPECT_NE(group, none);
    // Nothing has been chosen, so both roots on the right hold a placeholder. The contact checked
    // afterwards shows that dimming is not given to ordinary rows.
    for (int root = 0; root < 2; ++root)
        EXPECT_NE(chosen->GetItemFlags(chosen->topLevelItem(root)->child(0)) & CVadroTreeCtrl::kFlagDimmed, 0);
    EXPECT_EQ(all->GetItemFlags(all->topLevelItem(0)->child(0)) & CVadroTreeCtrl::kFlagDimmed, 0);
}

TEST_F(PickerDialogsTest, TheAddressEditorTakesOnlyAnAddress)
{
    CEditEmailDlg editor(nullptr);
    // A name alone is not enough: without an address the OK button stays disabled.
    editor.SetValues("Ann", "");
    editor.InitDialog();
    EXPECT_FALSE(GetDlgItem(editor, IDOK)->isEnabled());
    // There are two checks. Some text in the address field such as "ann@example" is enough to
    // enable OK, but pressing it applies the stricter test, which refuses a domain without a dot.
    Type(editor, CEditEmailDlg::IDC_ADDRESS, "ann@example");
    EXPECT_TRUE(GetDlgItem(editor, IDOK)->isEnabled());
    (void)editor.OnCommand(IDOK);
    EXPECT_EQ(Shown(), std::vector<unsigned>{IDS_INVALID_EMAIL_ADDRESS});
    // A dialog's result is 0 until it is accepted, so this shows that the refused OK did not close
    // it as accepted.
    EXPECT_EQ(editor.result(), 0) << "it stays open";

    Type(editor, CEditEmailDlg::IDC_ADDRESS, "ann@example.org");
    (void)editor.OnCommand(IDOK);
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    std::string name, address;
    // The name handed in through SetValues comes back unchanged, together with the address typed
    // later.
    editor.GetValues(name, address);
    EXPECT_EQ(name + "|" + address, "Ann|ann@example.org");
}

TEST_F(PickerDialogsTest, RecipientsComeFromStoredBookAndTypedAddresses)
{
    // Filled by DB_AddEmail with the new row's Guid, which is later the key both of the stored row
    // and of the chosen recipient.
    std::string bob;
    ASSERT_EQ(DB_AddEmail("Bob", "bob@example.org", bob), 1);
    std::map<std::string, EmailListEntry> result;
    // The dialog writes the recipients into this map, which is examined after OK.
    CSelectEmailDlg dialog(nullptr, result, &m_settings);
    dialog.InitDialog();
    using D = CSelectEmailDlg;
    EXPECT_EQ(Rows(dialog, D::IDC_ADDRESSES),
              (std::vector<std::string>{"Bob|bob@example.org", "amy|amy@example.org", "Zed|zed@example.org"}))
        << "stored first, then by name ignoring case";
    // The buttons into and out of the recipients carry their arrows.
    for (const int id : {D::IDC_ADD_TYPED, D::IDC_ADD_SELECTED, D::IDC_REMOVE}) {
        auto* const button = dynamic_cast<CVadroButton*>(GetDlgItem(dialog, id));
        ASSERT_NE(button, nullptr);
        const QImage shown = button->grab().toImage();
        // Compares the button as drawn with the same button drawn without its icon; equal pictures
        // would mean that no arrow is visible.
        EXPECT_NE(shown, GrabWithoutIcon(*button)) << id;
    }

    // A book's row can be neither edited nor deleted.
    CVadroListCtrl& addresses = List(dialog, D::IDC_ADDRESSES);
    // SelectItem adds to the selection rather than replacing it, as the test with two deleted rows
    // relies on. Clearing first makes row 1, amy from the book, the only one selected.
    addresses.DeselectAll();
    addresses.SelectItem(1);
    EXPECT_FALSE(GetDlgItem(dialog, D::IDC_EDIT)->isEnabled());
    EXPECT_FALSE(GetDlgItem(dialog, D::IDC_DELETE)->isEnabled());
    (void)dialog.OnCommand(D::IDC_ADD_SELECTED);

    // The stored row is edited, and a new one stored, through the editor.
    addresses.DeselectAll();
    addresses.SelectItem(0);
    EXPECT_TRUE(GetDlgItem(dialog, D::IDC_EDIT)->isEnabled());
    // This step runs inside the Edit command that follows, while the dialog waits for the editor.
    // By the time OnCommand returns, the row and the database are expected to hold the new values.
    m_member.editor = [](CEditEmailDlg& editor) {
        Type(editor, CEditEmailDlg::IDC_NAME, "Robert");
        Type(editor, CEditEmailDlg::IDC_ADDRESS, "robert@example.org");
        (void)editor.OnCommand(IDOK);
    };
    (void)dialog.OnCommand(D::IDC_EDIT);
    (void)dialog.OnCommand(D::IDC_ADD_SELECTED);
    // Replaces the earlier step before New is pressed, since the same editor class serves both
    // commands.
    m_member.editor = [](CEditEmailDlg& editor) {
        Type(editor, CEditEmailDlg::IDC_NAME, "Cid");
        Type(editor, CEditEmailDlg::IDC_ADDRESS, "cid@example.org");
        (void)editor.OnCommand(IDOK);
    };
    (void)dialog.OnCommand(D::IDC_NEW);
    EXPECT_EQ(Rows(dialog, D::IDC_ADDRESSES).front(), "Robert|robert@example.org");
    // The new row goes to the end and is not sorted in: by name, Cid would have come between amy
    // and Zed.
    EXPECT_EQ(Rows(dialog, D::IDC_ADDRESSES).back(), "Cid|cid@example.org") << "appended";
    std::map<std::string, std::string> stored = StoredAddresses();
    // Two rows are stored, Bob's edited one and Cid. The book's entries are listed in the dialog
    // but never copied into the table.
    ASSERT_EQ(stored.size(), 2U);
    EXPECT_EQ(stored.at(bob), "Robert|robert@example.org");

    // Deleting the new row deletes its stored address.
    addresses.DeselectAll();
    // Row 3 is Cid, after Robert, amy and Zed.
    addresses.SelectItem(3);
    EXPECT_TRUE(GetDlgItem(dialog, D::IDC_DELETE)->isEnabled());
    (void)dialog.OnCommand(D::IDC_DELETE);
    EXPECT_EQ(Rows(dialog, D::IDC_ADDRESSES).size(), 3U);
    EXPECT_EQ(StoredAddresses().size(), 1U);

    // Typed: the same address in other letters stays one row; no address is refused.
    Type(dialog, D::IDC_TYPED, "AMY@Example.org");
    // amy is already a recipient from the book, so this valid address enables the button, yet
    // adding it must not make a second row.
    EXPECT_TRUE(GetDlgItem(dialog, D::IDC_ADD_TYPED)->isEnabled());
    (void)dialog.OnCommand(D::IDC_ADD_TYPED);
    Type(dialog, D::IDC_TYPED, "dan at example.org");
    // The command is sent although its button is disabled, so the handler has to check the address
    // too and prompt. The refused text adds no recipient.
    EXPECT_FALSE(GetDlgItem(dialog, D::IDC_ADD_TYPED)->isEnabled());
    (void)dialog.OnCommand(D::IDC_ADD_TYPED);
    EXPECT_EQ(Shown(), std::vector<unsigned>{IDS_INVALID_EMAIL_ADDRESS});
    Type(dialog, D::IDC_TYPED, "dan@example.org");
    (void)dialog.OnCommand(D::IDC_ADD_TYPED);
    // A typed address that was accepted clears the field, ready for the next one.
    EXPECT_TRUE(qobject_cast<QLineEdit*>(GetDlgItem(dialog, D::IDC_TYPED))->text().isEmpty());
    // Recipients stand in the order they were added: amy from the book, Robert after his edit,
    // then the typed address, which has no name.
    EXPECT_EQ(Rows(dialog, D::IDC_RECIPIENTS),
              (std::vector<std::string>{"amy|amy@example.org", "Robert|robert@example.org", "|dan@example.org"}));

    // Remove takes the selected recipient out; OK hands the rest over.
    List(dialog, D::IDC_RECIPIENTS).SelectItem(0);
    (void)dialog.OnCommand(D::IDC_REMOVE);
    (void)dialog.OnCommand(IDOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Row 0 was amy, so Robert and dan are left. The keys differ by origin, which is what the next
    // two checks look at.
    ASSERT_EQ(result.size(), 2U);
    EXPECT_EQ(result.at(bob).address, "robert@example.org") << "a stored entry under its Guid";
    EXPECT_EQ(result.at("dan@example.org").guid, "") << "a typed one under its address";
}

// Stored rows 1 and 3 deleted: the selection lands before the place row 3
// had once row 1 was gone, on the row that was 2.
TEST_F(PickerDialogsTest, DeletingStoredRowsApartSelectsTheRowBeforeTheLastOfThem)
{
    for (const char* name : {"A1", "A2", "A3", "A4"}) {
        std::string guid;
        ASSERT_EQ(DB_AddEmail(name, std::string(name) + "@example.org", guid), 1);
    }
    std::map<std::string, EmailListEntry> result;
    CSelectEmailDlg dialog(nullptr, result, &m_settings);
    dialog.InitDialog();
    using D = CSelectEmailDlg;
    CVadroListCtrl& addresses = List(dialog, D::IDC_ADDRESSES);
    // Confirms that the stored rows take up 0 to 3 in the order they were added, ahead of the
    // book's rows. The indexes below depend on it.
    ASSERT_EQ(Rows(dialog, D::IDC_ADDRESSES).at(3), "A4|A4@example.org");
    addresses.DeselectAll();
    // Picks A2 and A4. With A2 gone the list begins A1, A3, A4, which moves A4 from 3 to 2. Once
    // that is gone too, the row before it, at 1, is A3.
    addresses.SelectItem(1);
    addresses.SelectItem(3);
    (void)dialog.OnCommand(D::IDC_DELETE);
    EXPECT_EQ(Rows(dialog, D::IDC_ADDRESSES).at(1), "A3|A3@example.org");
    const int selected = addresses.GetFirstSelectedItem();
    // GetFirstSelectedItem gives a negative number when nothing is selected, which must not reach
    // topLevelItem.
    ASSERT_GE(selected, 0);
    EXPECT_EQ(addresses.topLevelItem(selected)->text(0).toStdString(), "A3");
}

TEST_F(PickerDialogsTest, PickersHandOverTheChosenWithoutTheirStoredGuid)
{
    std::string bob;
    ASSERT_EQ(DB_AddEmail("Bob", "bob@example.org", bob), 1);
    // Plays the member in the recipient dialog: takes the first stored row, moves it across and
    // confirms.
    m_member.select = [](CSelectEmailDlg& dialog) {
        List(dialog, CSelectEmailDlg::IDC_ADDRESSES).SelectItem(0);
        (void)dialog.OnCommand(CSelectEmailDlg::IDC_ADD_SELECTED);
        (void)dialog.OnCommand(IDOK);
    };
    std::map<std::string, EmailListEntry> chosen;
    ASSERT_TRUE(SelectEmailRecipients(nullptr, chosen, true, &m_settings));
    ASSERT_EQ(chosen.size(), 1U);
    EXPECT_EQ(chosen.at(bob).address, "bob@example.org");
    // The entry is still found under Bob's Guid, but its own guid field has been emptied on the
    // way out.
    EXPECT_EQ(chosen.at(bob).guid, "");

    // The address-book picker: every selected row under its address, or the
    // first one only.
    m_member.simple = [](CSimpleSelectEmailDlg& dialog) {
        // Only the book's entries are offered here; Bob, who is stored in the database, is missing
        // on purpose.
        EXPECT_EQ(Rows(dialog, CSimpleSelectEmailDlg::IDC_ADDRESSES),
                  (std::vector<std::string>{"amy|amy@example.org", "Zed|zed@example.org"}));
        // The rows are selected from the bottom up, and amy is still the one returned. With false
        // as the third argument, "first" means first in the list and not first selected.
        List(dialog, CSimpleSelectEmailDlg::IDC_ADDRESSES).SelectItem(1);
        List(dialog, CSimpleSelectEmailDlg::IDC_ADDRESSES).SelectItem(0);
        (void)dialog.OnCommand(IDOK);
    };
    std::map<std::string, EmailListEntry> picked;
    ASSERT_TRUE(PickEmailAddresses(nullptr, picked, false, &m_settings));
    ASSERT_EQ(picked.size(), 1U);
    EXPECT_EQ(picked.begin()->first, "amy@example.org");
    // Without a step the runner answers Cancel, so the picker must return false and leave the map
    // it was given as it was.
    m_member.select = nullptr;
    EXPECT_FALSE(SelectEmailRecipients(nullptr, picked, true, &m_settings)) << "cancelled";
    EXPECT_EQ(picked.size(), 1U);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(PickerDialogsTest, WithoutAddressBooksTheMemberIsToldUnlessHeSaidNo)
{
    // The book file is still registered, but with UseMAPI at 0 it no longer counts, and the picker
    // returns false after a prompt.
    m_settings.SetDWORD("UseMAPI", 0, false);
    std::map<std::string, EmailListEntry> picked;
    EXPECT_FALSE(PickEmailAddresses(nullptr, picked, true, &m_settings));
    EXPECT_EQ(Shown(), std::vector<unsigned>{IDS_NO_ADDRESS_BOOK});
    m_settings.SetDWORD("MissingWAB", 0, false);
    EXPECT_FALSE(PickEmailAddresses(nullptr, picked, true, &m_settings));
    // The count is still 1, the prompt from the first attempt: with MissingWAB at 0 the second one
    // fails without a word.
    EXPECT_EQ(Shown().size(), 1U);
}

} // namespace
