/*
 * Drives the sign-in dialog and the two dialogs for the adult password through their controls,
 * without running them modally. A test fills the edits, sends a command with OnCommand or a
 * simulated click, then reads the dialog's result, the recorded message texts and what was stored.
 * The fixture supplies the settings, a scoped credential store and a message runner that records
 * instead of showing a box. Dialogs take their starting values from the settings, so a test
 * changes a setting before it creates the dialog that should see it.
 */
#include "core/settings/AdultPassword.h"
#include "core/settings/LiveOption.h"
#include "core/settings/NetworkPassword.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "platform/Registry.h"
#include "tests/support/ScopedCredentials.h"
#include "tests/support/SettingsFileText.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/account/windows/ClientLoginDlg.h"
#include "ui/account/windows/EnterPasswordDlg.h"
#include "ui/account/windows/SetPasswordDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UrlOpener.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

class AccountDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // Settings are registered before they are given values. The name is set before the
        // password is stored, because the credential store files a password under a name, as the
        // Kept lookup further down shows.
        settings.RegisterString("Username", "Profile", "", false);
        settings.RegisterString("Password", "Profile", "", false);
        settings.RegisterDWORD("AutoLogin", "Network", 0, false);
        settings.RegisterString("ShowAdultPassword", "Images", "", false);
        settings.SetString("Username", "Member.One", true);
        (void)StoreNetworkPassword(settings, "stored secret");
        // Recording the text keeps a message box from blocking the test. The runner captures the
        // fixture, so TearDown has to put the previous one back before the fixture is destroyed.
        m_previous = SetMessageDlgRunner([this](CMessageDlg& dialog) { messages.push_back(dialog.MessageText().toStdString()); });
    }
    void TearDown() override { (void)SetMessageDlgRunner(m_previous); }

    static QLineEdit& Edit(QWidget& dialog, int id)
    {
        auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, id));
        EXPECT_NE(edit, nullptr) << id;
        return *edit;
    }

    // Expected messages are read from the string table, so a change of wording does not break the
    // tests. An id without a string gives an empty text.
    static std::string Text(unsigned id) { return LoadStringResource(id).value_or(""); }

    // Sends a left press and release near the top left corner of the control. sendEvent delivers
    // at once and does not take ownership, so the events can live on the stack and the effect is
    // visible on return. The release carries NoButton as its held buttons because Qt reports the
    // state after the button went up. A failed ASSERT here leaves only this helper, not the
    // calling test.
    static void Click(QWidget& dialog, int id)
    {
        QWidget* const link = GetDlgItem(dialog, id);
        ASSERT_NE(link, nullptr);
        const QPointF local(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, local, link->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, local, link->mapToGlobal(local), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(link, &press);
        QApplication::sendEvent(link, &release);
    }

    // Reads a setting directly, past the password functions, to show what the settings themselves
    // hold.
    std::string Stored(const char* name)
    {
        std::string value;
        EXPECT_TRUE(settings.GetStdString(name, value));
        return value;
    }

    // Declared before the settings, so it is constructed first and destroyed last; the credential
    // store stays scoped for as long as the settings exist.
    tulk::test::ScopedCredentials credentials;
    CLiveOption settings;
    std::vector<std::string> messages;

private:
    MessageDlgRunner m_previous;
};

TEST_F(AccountDialogsTest, TheStoredPasswordIsOfferedOnlyWithAutomaticSignIn)
{
    {
        // AutoLogin is still 0 here, so the password edit stays empty although the fixture has
        // stored a password. The name is filled in but cannot be edited.
        CClientLoginDlg dialog(settings, nullptr);
        dialog.InitDialog();
        EXPECT_EQ(Edit(dialog, CClientLoginDlg::kUserNameId).text(), QStringLiteral("Member.One"));
        EXPECT_FALSE(Edit(dialog, CClientLoginDlg::kUserNameId).isEnabled());
        EXPECT_TRUE(Edit(dialog, CClientLoginDlg::kPasswordId).text().isEmpty());
        EXPECT_EQ(Edit(dialog, CClientLoginDlg::kPasswordId).echoMode(), QLineEdit::Password);
        EXPECT_FALSE(qobject_cast<QCheckBox*>(GetDlgItem(dialog, CClientLoginDlg::kAutoLoginId))->isChecked());
    }
    settings.SetDWORD("AutoLogin", 1, true);
    // A second dialog is needed to see the changed setting; this one offers the stored password
    // and shows the box ticked.
    CClientLoginDlg dialog(settings, nullptr);
    dialog.InitDialog();
    EXPECT_EQ(Edit(dialog, CClientLoginDlg::kPasswordId).text(), QStringLiteral("stored secret"));
    EXPECT_TRUE(qobject_cast<QCheckBox*>(GetDlgItem(dialog, CClientLoginDlg::kAutoLoginId))->isChecked());
}

// A profile whose settings file still holds the password of an older
// version: the dialog offers it, moved into the credential store, and keeps
// the typed one there too; no file of the profile holds either afterwards.
TEST_F(AccountDialogsTest, SigningInLeavesNoPasswordInTheProfilesFiles)
{
    // The home is created before the registry is reset and the profile opened, so the files land
    // under it, and it outlives them for the search at the end.
    const tulk::test::TempHome home;
    platform::RegistryReset();
    const char* const key = "Software\\Project Tulk\\AccountDialogsTest";
    {
        CLiveOption profile;
        ASSERT_TRUE(profile.Open(key, nullptr));
        profile.RegisterString("Username", "Profile", "", true);
        profile.RegisterString("Password", "Profile", "", true);
        // Automatic sign-in is on by default in this profile, so the dialog fills in the password
        // without AutoLogin being set.
        profile.RegisterDWORD("AutoLogin", "Network", 1, true);
        profile.SetString("Username", "member.two", true);
        // Written as a plain setting, not through StoreNetworkPassword, to reproduce the older
        // layout. The flush that follows comes before the dialog is created, so the dialog meets a
        // profile that was already written out.
        profile.SetString("Password", "older secret", true);
        (void)profile.Flush();

        CClientLoginDlg dialog(profile, nullptr);
        dialog.InitDialog();
        EXPECT_EQ(Edit(dialog, CClientLoginDlg::kPasswordId).text(), QStringLiteral("older secret"));
        Edit(dialog, CClientLoginDlg::kPasswordId).setText(QStringLiteral("typed secret"));
        EXPECT_TRUE(dialog.OnCommand(CClientLoginDlg::kSignInId));
        EXPECT_EQ(dialog.result(), IDOK);
        (void)profile.Flush();
    }
    // The inner block has ended, so the dialog and the profile are gone before the registry is
    // reset and the stored results are read.
    platform::RegistryReset();

    EXPECT_EQ(credentials.Kept("member.two"), "typed secret");
    EXPECT_EQ(tulk::test::ReadSettingsFileText(key, "Profile", "Password"), "");
    platform::RegistryReset();
    // The typed password never reached a file (the older one may linger in
    // the database's free pages until they are reused).
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        std::ifstream file(entry.path(), std::ios::binary);
        // Binary mode and istreambuf_iterator keep the bytes exactly as they are, including
        // whitespace and zero bytes, so the text is found even inside a database file.
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        EXPECT_EQ(bytes.find("typed secret"), std::string::npos) << entry.path();
    }
}

// The name is checked (lowered first) before the password is looked at; a
// refused entry keeps the dialog open and writes nothing.
TEST_F(AccountDialogsTest, SignInChecksTheNameThenThePassword)
{
    // The second and third rows have no password either, yet expect the complaint about the name,
    // which proves the order of the checks. The fourth has a valid name despite its capitals and
    // so gets as far as the password. The accepted row has to stay last: it replaces the stored
    // password, while the refused rows expect to find "stored secret" untouched.
    const struct {
        const char* user;
        const char* password;
        std::optional<unsigned> message;
    } cases[] = {{"ab", "pw", IDS_USERNAME_INVALID},
                 {"two words", "", IDS_USERNAME_INVALID},
                 {"ab@c", "", IDS_USERNAME_INVALID},
                 {"Member.One", "", IDS_PASSWORD_REQUIRED},
                 {"MEMBER_two", "new secret", std::nullopt}};
    for (const auto& c : cases) {
        messages.clear();
        // A new dialog for each row starts with result 0, so a result left by an earlier row
        // cannot hide a failure.
        CClientLoginDlg dialog(settings, nullptr);
        dialog.InitDialog();
        // setText works from code even when the edit is disabled for the user.
        Edit(dialog, CClientLoginDlg::kUserNameId).setText(QString::fromUtf8(c.user));
        Edit(dialog, CClientLoginDlg::kPasswordId).setText(QString::fromUtf8(c.password));
        qobject_cast<QCheckBox*>(GetDlgItem(dialog, CClientLoginDlg::kAutoLoginId))->setChecked(true);
        EXPECT_TRUE(dialog.OnCommand(CClientLoginDlg::kSignInId));
        if (c.message) {
            EXPECT_EQ(messages, std::vector<std::string>{Text(*c.message)}) << c.user;
            EXPECT_EQ(dialog.result(), 0) << c.user;
            EXPECT_EQ(LoadNetworkPassword(settings), "stored secret");
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(dialog.result(), IDOK);
            // Signing in stored the typed password under the name in the settings; the name typed
            // into the dialog did not replace it.
            EXPECT_EQ(LoadNetworkPassword(settings), "new secret");
            EXPECT_EQ(Stored("Password"), "") << "kept in the credential store only";
            std::uint32_t autoLogin = 0;
            ASSERT_TRUE(settings.GetDWORD("AutoLogin", autoLogin));
            EXPECT_EQ(autoLogin, 1U);
            EXPECT_EQ(Stored("Username"), "Member.One") << "the typed name is only checked";
        }
    }
}

// Without a keyring the password lasts for this run only: the member who
// ticks "Sign me in automatically" learns at once that the next start asks
// for it. With a keyring, on unticking, or with the box ticked from the
// settings, nothing is said.
TEST_F(AccountDialogsTest, TickingAutomaticSignInWithoutAKeyringSaysTheNextStartAsks)
{
    for (const bool keyring : {true, false}) {
        SCOPED_TRACE(keyring ? "keyring" : "no keyring");
        // The flag is inverted: WithoutKeyring(true) takes the keyring away, which happens in the
        // second round.
        credentials.WithoutKeyring(!keyring);
        // The previous round left AutoLogin at 1. Without this reset the box would start ticked
        // and the first click would untick it.
        settings.SetDWORD("AutoLogin", 0, true);
        messages.clear();
        CClientLoginDlg dialog(settings, nullptr);
        dialog.InitDialog();
        auto* const check = qobject_cast<QCheckBox*>(GetDlgItem(dialog, CClientLoginDlg::kAutoLoginId));
        ASSERT_NE(check, nullptr);
        // click() acts as the user would, toggling the box and emitting clicked(). The first click
        // ticks it and may bring the message; the second unticks it and must stay silent.
        check->click();
        ASSERT_TRUE(check->isChecked());
        EXPECT_EQ(messages, keyring ? std::vector<std::string>{}
                                    : std::vector<std::string>{Text(IDS_PASSWORD_ASKED_AT_START)});
        messages.clear();
        check->click();
        EXPECT_TRUE(messages.empty()) << "unticked";

        // Here the box becomes ticked while the dialog is being set up, not by a click, so no
        // message may appear even without a keyring.
        settings.SetDWORD("AutoLogin", 1, true);
        CClientLoginDlg ticked(settings, nullptr);
        ticked.InitDialog();
        EXPECT_TRUE(qobject_cast<QCheckBox*>(GetDlgItem(ticked, CClientLoginDlg::kAutoLoginId))->isChecked());
        EXPECT_TRUE(messages.empty()) << "ticked from the settings";
    }
}

TEST_F(AccountDialogsTest, TheLinksSwitchAccountsOrOpenTheLostPasswordPage)
{
    std::vector<std::string> opened;
    // The opener replaces the real browser call and reports success. It holds a reference to a
    // local vector, so the previous opener is put back at the end of the test.
    const UrlOpener previous = SetUrlOpener([&opened](const QString& url) {
        opened.push_back(url.toStdString());
        return true;
    });
    CClientLoginDlg dialog(settings, nullptr);
    dialog.InitDialog();
    Click(dialog, CClientLoginDlg::kLostPasswordLinkId);
    // ASSERT stops the test when nothing was opened, which keeps the access to opened[0] valid.
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_NE(opened[0].find("id=lostpassword"), std::string::npos) << opened[0];
    EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
    // The same dialog is used again: the first link left it open with result 0, while this one
    // ends it with a result of its own, distinct from IDOK.
    Click(dialog, CClientLoginDlg::kOtherAccountLinkId);
    EXPECT_EQ(dialog.result(), CClientLoginDlg::kSwitchAccount);
    (void)SetUrlOpener(previous);
}

TEST_F(AccountDialogsTest, WithoutAPasswordOnlyNewAndConfirmMustAgree)
{
    CSetPasswordDlg dialog(settings, nullptr);
    dialog.InitDialog();
    // No adult password has been stored in this test, so there is nothing to confirm and the field
    // for the existing one is disabled.
    EXPECT_FALSE(GetDlgItem(dialog, CSetPasswordDlg::kExistingId)->isEnabled());
    // "one" and "One" differ only in case and still count as a mismatch. After the refusal,
    // correcting the confirmation in the same dialog is enough.
    Edit(dialog, CSetPasswordDlg::kNewId).setText(QStringLiteral("one"));
    Edit(dialog, CSetPasswordDlg::kConfirmId).setText(QStringLiteral("One"));
    EXPECT_TRUE(dialog.OnCommand(IDOK));
    EXPECT_EQ(messages, std::vector<std::string>{Text(IDS_PASSWORD_MISMATCH)});
    EXPECT_EQ(dialog.result(), 0);
    Edit(dialog, CSetPasswordDlg::kConfirmId).setText(QStringLiteral("one"));
    EXPECT_TRUE(dialog.OnCommand(IDOK));
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.GetNewPassword(), "one");

    CSetPasswordDlg empty(settings, nullptr);
    empty.InitDialog();
    EXPECT_TRUE(empty.OnCommand(IDOK));
    EXPECT_EQ(empty.result(), IDOK) << "new and confirm both empty set no password";
    EXPECT_EQ(empty.GetNewPassword(), "");
}

TEST_F(AccountDialogsTest, ThePasswordDialogsCheckTheStoredDigest)
{
    // From here on a password exists, so the field for the existing one is enabled and checked.
    // Case matters: "kids0ut" is refused and "Kids0ut" accepted.
    StoreAdultPassword(settings, "Kids0ut");
    {
        CSetPasswordDlg dialog(settings, nullptr);
        dialog.InitDialog();
        EXPECT_TRUE(GetDlgItem(dialog, CSetPasswordDlg::kExistingId)->isEnabled());
        Edit(dialog, CSetPasswordDlg::kExistingId).setText(QStringLiteral("kids0ut"));
        EXPECT_TRUE(dialog.OnCommand(IDOK));
        EXPECT_EQ(messages, std::vector<std::string>{Text(IDS_PASSWORD_INCORRECT)});
        EXPECT_EQ(dialog.result(), 0);
        Edit(dialog, CSetPasswordDlg::kExistingId).setText(QStringLiteral("Kids0ut"));
        Edit(dialog, CSetPasswordDlg::kNewId).setText(QStringLiteral("next"));
        Edit(dialog, CSetPasswordDlg::kConfirmId).setText(QStringLiteral("next"));
        EXPECT_TRUE(dialog.OnCommand(IDOK));
        EXPECT_EQ(dialog.result(), IDOK);
    }
    // Drops the message from the refused attempt above, so that the count below covers only the
    // two wrong entries.
    messages.clear();
    CEnterPasswordDlg enter(settings, nullptr);
    enter.InitDialog();
    EXPECT_EQ(Edit(enter, CEnterPasswordDlg::kPasswordId).echoMode(), QLineEdit::Password);
    for (int attempt = 0; attempt < 2; ++attempt) {
        Edit(enter, CEnterPasswordDlg::kPasswordId).setText(QStringLiteral("wrong"));
        EXPECT_TRUE(enter.OnCommand(IDOK));
        EXPECT_EQ(enter.result(), 0) << "a wrong password may be tried again";
    }
    EXPECT_EQ(messages.size(), 2U);
    // The old password is still the right one, although the first dialog accepted "next": that
    // dialog only hands the new password back through GetNewPassword and leaves storing it to its
    // caller.
    Edit(enter, CEnterPasswordDlg::kPasswordId).setText(QStringLiteral("Kids0ut"));
    EXPECT_TRUE(enter.OnCommand(IDOK));
    EXPECT_EQ(enter.result(), IDOK);
    // The setting must not contain the password as readable text, because only its digest is kept
    // there.
    EXPECT_EQ(Stored("ShowAdultPassword").find("Kids0ut"), std::string::npos);
}

} // namespace
