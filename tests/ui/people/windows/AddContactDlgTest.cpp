/*
 * Tests the dialog that searches a member directory and adds contacts, by setting its controls and
 * sending its commands as a user would. The fixture opens a profile, publishes a contact
 * collection and settings, and redirects message boxes into a list. Each test opens the dialog,
 * runs a search that is pumped until it ends, and then checks the rows, the status text, the
 * stored contact or what the loopback server recorded. Settings belong to the fixture and not to
 * the dialog, which lets a second dialog in one test see the choices of the first.
 */
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/text/ContactStringIds.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/people/BlockedContacts.h"
#include "database/people/ContactFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/windows/ModalRunner.h"
#include "netcore/shared/NetworkApplication.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/support/LoopbackCoreFixture.h"
#include "tests/ui/people/InboxFixture.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/people/windows/AddContactDlg.h"
#include "ui/people/windows/ProfileDlg.h"
#include "ui/people/windows/SimpleSelectEmailDlg.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

// Builds a 32-digit identifier from 30 fixed characters and two hexadecimal digits, so Crowd(5)
// ends in "05" and Crowd(10) in "0A". The buffer has room for just that and the final zero, which
// limits n to 0 through 255.
std::string Crowd(int n)
{
    char guid[33];
    std::snprintf(guid, sizeof guid, "C0DE00000000000000000000000000%02X", n);
    return guid;
}

std::string StringText(unsigned id)
{
    return LoadStringResource(id).value_or("(none)");
}

// The member at the address-book picker that "&To..." opens: the first
// address, OK.
class MemberAtPicker : public IModalRunner {
public:
    // Takes the place of the modal loop, so it has to initialise the dialog itself before the
    // address list can be used. A dialog of another kind is cancelled. For the picker, OK is sent
    // as a command first, so the dialog takes over the selection before IDOK is returned to its
    // caller.
    int RunModal(CVadroDlg& dialog) override
    {
        dialog.InitDialog();
        if (dynamic_cast<CSimpleSelectEmailDlg*>(&dialog) == nullptr)
            return IDCANCEL;
        auto* const list = dynamic_cast<CVadroListCtrl*>(GetDlgItem(dialog, CSimpleSelectEmailDlg::IDC_ADDRESSES));
        list->SelectItem(0);
        (void)dialog.OnCommand(IDOK);
        return IDOK;
    }
};

constexpr const char* kOwn = "0A000000000000000000000000000001";

// The find and add dialog against the loopback server's member directory,
// on a real profile with its contact collection, this member being kOwn.
class AddContactDlgTest : public LoopbackCoreFixture {
protected:
    // The Qt application comes first because widgets need it, and then the base fixture. The
    // collection and the settings follow, as the dialog is built from them in Open.
    void SetUp() override
    {
        (void)TestApp();
        LoopbackCoreFixture::SetUp();
        ContactCollection = m_contacts.get();
        CLiveOption& user = *m_app.UserSettings();
        user.RegisterString("ClientGUID", "Profile", kOwn, false);
        // The saved search choices start at 0, so a test that finds one set knows that a dialog
        // stored it.
        for (const char* name : {"SearchContactType", "SearchPeerOnline", "SearchPeerPublic"})
            user.RegisterDWORD(name, "Application", 0, true);
        user.RegisterDWORD("UseMAPI", "Application", 1, false);
        user.RegisterDWORD("MissingWAB", "Application", 1, false);
        const std::string book = (m_books.path() / "book.vcf").string();
        std::ofstream(book) << "BEGIN:VCARD\nFN:Nine\nEMAIL:crowd09@example.net\nEND:VCARD\n";
        user.RegisterString("AddressBookFiles", "Application", book, false);
        // Message boxes would wait for a user; their texts are collected instead, in the order
        // shown. The previous runner is kept for TearDown.
        m_previousRunner = SetMessageDlgRunner(
            [this](CMessageDlg& message) { m_shown.push_back(message.MessageText().toStdString()); });
    }
    // The dialog goes first, while the settings, the collection and the message runner it may use
    // are still there. The global collection pointer is cleared before the fixture's member that
    // owns the collection is destroyed.
    void TearDown() override
    {
        m_dialog.reset();
        (void)SetMessageDlgRunner(m_previousRunner);
        ContactCollection = nullptr;
        LoopbackCoreFixture::TearDown();
    }

    // Makes a new dialog on the same settings each time. An earlier dialog is destroyed only after
    // the new one has been constructed, and before InitDialog runs on it.
    CAddContactDlg& Open()
    {
        m_dialog = std::make_unique<CAddContactDlg>(nullptr, m_app.UserSettings());
        m_dialog->InitDialog();
        return *m_dialog;
    }
    // Sets the mode and the text, presses Find and pumps events until no search is pending. A
    // search the dialog refuses is never pending, so the wait ends at once. A timeout fails the
    // test but returns only from this helper.
    void Search(const char* text, bool byEmail)
    {
        qobject_cast<QAbstractButton*>(GetDlgItem(*m_dialog, byEmail ? CAddContactDlg::kByEmail
                                                                     : CAddContactDlg::kByName))
            ->setChecked(true);
        qobject_cast<QLineEdit*>(GetDlgItem(*m_dialog, CAddContactDlg::kSearchText))->setText(QString::fromUtf8(text));
        (void)m_dialog->OnCommand(CAddContactDlg::kFind);
        ASSERT_TRUE(PumpUntil([this] { return !m_dialog->SearchPending(); }));
    }
    // Reads the first column of the rows from top to bottom, so comparisons also check the order.
    std::vector<std::string> Usernames() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < m_dialog->Results().topLevelItemCount(); ++row)
            names.push_back(m_dialog->Results().topLevelItem(row)->text(0).toStdString());
        return names;
    }
    // Clears the old selection first, so a name that is not listed leaves no row selected.
    void Select(const std::string& username)
    {
        m_dialog->Results().DeselectAll();
        for (int row = 0; row < m_dialog->Results().topLevelItemCount(); ++row) {
            if (m_dialog->Results().topLevelItem(row)->text(0).toStdString() == username)
                m_dialog->Results().SelectItem(row);
        }
    }

    // Reads the record from the database and not from the dialog. A missing contact fails the
    // test, but the result is still a valid, empty record, so the checks that follow can run.
    static std::unique_ptr<CT_ContactBaseInfo> StoredContact(const std::string& guid)
    {
        auto stored = std::make_unique<CT_ContactBaseInfo>();
        EXPECT_TRUE(DB_GetContactInfo(guid, stored.get()));
        return stored;
    }

    std::unique_ptr<CSelfManagedCollection> m_contacts{CSelfManagedCollection::Create()};
    InboxTestApplication m_app;
    // Declared after the application it makes current, so it is undone before that application is
    // destroyed.
    CurrentInstance<INetworkApplication>::Scope m_appScope{m_app};
    TempHome m_books;
    MessageDlgRunner m_previousRunner;
    std::vector<std::string> m_shown;
    std::unique_ptr<CAddContactDlg> m_dialog;
};

// An empty text and, in e-mail mode, a text that is no address are refused
// without a request; in name mode the same text is searched.
TEST_F(AddContactDlgTest, NothingIsSentForAnEmptyTextOrABadAddress)
{
    Open();
    Search("", false);
    Search("crowd07@example", true);
    // Both refusals are compared in one list, which proves their order and that neither search
    // showed a second message.
    EXPECT_EQ(m_shown, (std::vector<std::string>{StringText(IDS_FIND_ENTER_TEXT), StringText(IDS_INVALID_EMAIL_ADDRESS)}));
    // With no search text recorded by the server, the refusals are shown to have been made before
    // anything was sent.
    EXPECT_EQ(Recorded("FindPeer", "text"), "none");

    // The text refused as an address goes out as a name. It matches nobody, so the search
    // completes with an empty list.
    Search("crowd07@example", false);
    EXPECT_EQ(Recorded("FindPeer", "code"), "0005");
    EXPECT_EQ(m_dialog->StatusText().toStdString(), StringText(IDS_FIND_COMPLETE));
    EXPECT_TRUE(Usernames().empty());
}

// 42 members match: every one is listed but this member and the ignored
// one, under the notice of the directory's maximum.
TEST_F(AddContactDlgTest, AllMatchesAreListedButTheOwnEntryAndTheIgnored)
{
    // The directory gets an entry under this member's own identifier and another member is blocked
    // before the search. Of the 42 matches these two drop out, which leaves the 40 rows expected
    // below.
    Command(std::string("find_member ") + kOwn + " crowd00 crowd00@example.net Myself");
    ASSERT_EQ(DB_AddBlockedContact(Crowd(7), "crowd07"), 1);
    Open();
    Search("crowd", false);
    // The notice stays although fewer rows are listed than were found.
    EXPECT_EQ(m_dialog->StatusText().toStdString(), StringText(IDS_FIND_MAXIMUM));
    const std::vector<std::string> names = Usernames();
    EXPECT_EQ(names.size(), 40U);
    for (const char* absent : {"crowd00", "crowd07"})
        EXPECT_EQ(std::count(names.begin(), names.end(), absent), 0) << absent;
    EXPECT_FALSE(GetDlgItem(*m_dialog, CAddContactDlg::kAddSelected)->isEnabled()) << "no row selected";
    EXPECT_TRUE(GetDlgItem(*m_dialog, CAddContactDlg::kFind)->isEnabled());
    EXPECT_TRUE(m_shown.empty());

    // The same dialog is used again, so the empty list and status also prove that the rows and the
    // notice of the first search were cleared.
    Command("find_refuse 5005");
    Search("crowd", false);
    EXPECT_TRUE(Usernames().empty());
    EXPECT_TRUE(m_dialog->StatusText().isEmpty());
    ASSERT_EQ(m_shown.size(), 1U) << "the server's refusal in words";
    EXPECT_FALSE(m_shown[0].empty());
}

// An unknown member becomes a confirmed contact, stored and in the
// collection; adding it again only says so.
TEST_F(AddContactDlgTest, AnAddedMemberIsAConfirmedContactOnce)
{
    Open();
    // The domain is typed in capitals on purpose: the match must not depend on case.
    Search("crowd05@EXAMPLE.net", true);
    ASSERT_EQ(Usernames(), std::vector<std::string>{"crowd05"});
    Select("crowd05");
    EXPECT_TRUE(GetDlgItem(*m_dialog, CAddContactDlg::kAddSelected)->isEnabled());
    (void)m_dialog->OnCommand(CAddContactDlg::kAddSelected);
    // The stored record and the collection are checked separately, since an add has to reach both.
    const std::unique_ptr<CT_ContactBaseInfo> stored = StoredContact(Crowd(5));
    EXPECT_EQ(stored->ThemToMeTypeFlag.GetValue(), "0003");
    EXPECT_EQ(stored->MeToThemTypeFlag.GetValue(), "0001");
    EXPECT_EQ(stored->Username.GetValue(), "crowd05");
    EXPECT_EQ(stored->Alias.GetValue(), "Crowd Member 5");
    EXPECT_NE(m_contacts->FindId(Crowd(5).c_str()), 0) << "in the contact collection";
    EXPECT_TRUE(m_dialog->StatusText().isEmpty());

    (void)m_dialog->OnCommand(CAddContactDlg::kAddSelected);
    // The row is still selected, so pressing Add again tries the same member and has to end in
    // this status text.
    EXPECT_EQ(m_dialog->StatusText().toStdString(), StringText(IDS_CONTACT_ALREADY_LISTED));

    // "&Profile..." opens the member's profile dialog.
    class ProfileSeen : public IModalRunner {
    public:
        // Counts profile dialogs and cancels whatever is opened, so the test neither blocks nor
        // changes the profile.
        int RunModal(CVadroDlg& dialog) override
        {
            profiles += dynamic_cast<CProfileDlg*>(&dialog) != nullptr ? 1 : 0;
            return IDCANCEL;
        }
        int profiles = 0;
    } seen;
    // Current only to the end of the test, and set before the command that opens the dialog.
    const CurrentInstance<IModalRunner>::Scope scope(seen);
    (void)m_dialog->OnCommand(CAddContactDlg::kProfile);
    EXPECT_EQ(seen.profiles, 1);
}

// The choices survive closing; an address picked with "&To..." is searched
// at once by e-mail.
TEST_F(AddContactDlgTest, ChoicesSurviveAndAPickedAddressIsSearchedAtOnce)
{
    Open();
    // Only this filter is switched on; the public one stays off, so the two recorded values show
    // that they are not mixed up.
    qobject_cast<QAbstractButton*>(GetDlgItem(*m_dialog, CAddContactDlg::kOnlineOnly))->setChecked(true);
    Search("crowd", false);
    EXPECT_EQ(Recorded("FindPeer", "online"), "true");
    EXPECT_EQ(Recorded("FindPeer", "public"), "false");
    m_dialog->reject();

    // A new dialog object, so the choices checked here can only have come through the settings.
    Open();
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(GetDlgItem(*m_dialog, CAddContactDlg::kByName))->isChecked());
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(GetDlgItem(*m_dialog, CAddContactDlg::kOnlineOnly))->isChecked());
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(GetDlgItem(*m_dialog, CAddContactDlg::kPublicOnly))->isChecked());

    MemberAtPicker picker;
    // Has to be current before the picker command, which opens its dialog through the modal
    // runner.
    const CurrentInstance<IModalRunner>::Scope scope(picker);
    (void)m_dialog->OnCommand(CAddContactDlg::kPickAddress);
    // The pick starts the search itself without the Search helper, so the test waits here before
    // it reads the results.
    ASSERT_TRUE(PumpUntil([this] { return !m_dialog->SearchPending(); }));
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(GetDlgItem(*m_dialog, CAddContactDlg::kByEmail))->isChecked());
    EXPECT_EQ(Recorded("FindPeer", "text"), "crowd09@example.net");
    EXPECT_EQ(Usernames(), std::vector<std::string>{"crowd09"});
    m_dialog->reject();
    Open();
    // The switch to e-mail mode was made by the pick and not by a click, and it must be remembered
    // all the same.
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(GetDlgItem(*m_dialog, CAddContactDlg::kByEmail))->isChecked());
}

} // namespace
