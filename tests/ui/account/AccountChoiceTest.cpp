/*
 * Exercises saving, listing and choosing local accounts against a registry that is reset around
 * each test. The fixture opens one global options object at kRoot, and the account records live in
 * keys below it, each named by its GUID. Two tests drive ChooseUserAccount with lambdas standing
 * in for the windows and create no QApplication. The last test builds the real dialog and reads
 * its effect back through the same global options.
 */
#include "core/settings/LiveOption.h"
#include "platform/Registry.h"
#include "tests/support/ScopedCredentials.h"
#include "tests/support/SettingsFileText.h"
#include "tests/support/TempHome.h"
#include "ui/account/LocalAccounts.h"
#include "ui/account/windows/AccountMgmtDlg.h"
#include "ui/account/windows/ChooseUserProfile.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/StaticLink.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kRoot = "Software\\Project Tulk\\Project Tulk\\2.0";
constexpr const char* kAlice = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
constexpr const char* kBob = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB";

class AccountChoiceTest : public ::testing::Test {
protected:
    // The reset runs before the open, so nothing left in the registry can leak in. A failed
    // ASSERT_TRUE here is fatal to the setup, and gtest then skips the test body instead of
    // running it on unopened options.
    void SetUp() override
    {
        platform::RegistryReset();
        ASSERT_TRUE(m_global.Open(kRoot, nullptr));
        m_global.RegisterString("DefaultUser", "Global", "", true);
    }
    void TearDown() override
    {
        // Closed before the reset, so the options do not still hold a key while the registry is
        // cleared.
        m_global.Close();
        platform::RegistryReset();
    }
    // A failing ASSERT_TRUE returns from this helper only; the calling test is marked failed but
    // carries on. The record's password is left unset.
    static void Save(const char* guid, const char* user, const char* screen)
    {
        AccountRecord record;
        record.ClientGUID = guid;
        record.Username = user;
        record.ScreenName = screen;
        ASSERT_TRUE(SaveAccountRecord(record));
    }

    // Members are built in this order before SetUp and destroyed in reverse after TearDown, so the
    // home and the credentials outlive m_global.
    tulk::test::TempHome m_home;
    tulk::test::ScopedCredentials m_credentials;
    CLiveOption m_global;
};

// The saved account's password goes to the credential store under its user
// name; the account's key holds the rest of the record only.
TEST_F(AccountChoiceTest, ASavedAccountKeepsItsPasswordOutOfItsKey)
{
    AccountRecord record;
    record.ClientGUID = kAlice;
    record.Username = "alice";
    record.Password = "wonderland";
    ASSERT_TRUE(SaveAccountRecord(record));
    EXPECT_EQ(m_credentials.Kept("alice"), "wonderland");
    const std::string key = std::string(kRoot) + "\\" + kAlice;
    EXPECT_EQ(tulk::test::ReadSettingsFileText(key, "Profile", "Username"), "alice");
    EXPECT_EQ(tulk::test::ReadSettingsFileText(key, "Profile", "Password"), "");
}

// Without accounts the new-account flow runs whatever askAlways says. A sole account is taken
// silently even if DefaultUser names another, but with askAlways it leads to the new-account flow,
// not to the dialog. With two accounts the default is taken only when it is set and askAlways is
// off.
TEST_F(AccountChoiceTest, TheChoiceByAccountsDefaultUserAndAskAlways)
{
    struct Case {
        std::vector<const char*> accounts;
        const char* defaultUser;
        bool askAlways;
        std::vector<std::string> expected; // the flows run, then the result
    };
    const std::vector<Case> cases = {
        {{}, "", false, {"new", "none"}},
        {{}, "", true, {"new", "none"}},
        {{kAlice}, kBob, false, {kAlice}},
        {{kAlice}, "", true, {"new", "none"}},
        {{kAlice, kBob}, kBob, false, {kBob}},
        {{kAlice, kBob}, kBob, true, {"dialog", kAlice}},
        {{kAlice, kBob}, "", false, {"dialog", kAlice}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.accounts.size()) + " " + c.defaultUser + (c.askAlways ? " asking" : ""));
        platform::HKEY root = nullptr;
        if (platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, kRoot, 0, platform::KEY_ALL_ACCESS, &root)
            == platform::ERROR_SUCCESS) {
            // Both accounts go before each row, so an outcome does not hang on the rows before it.
            // The result is dropped because an account that was not saved has no key to delete.
            for (const char* guid : {kAlice, kBob})
                (void)platform::RegDeleteTree(root, guid);
            EXPECT_EQ(platform::RegCloseKey(root), platform::ERROR_SUCCESS);
        }
        for (const char* guid : c.accounts)
            Save(guid, "someone", "Someone");
        m_global.SetString("DefaultUser", c.defaultUser, true);
        std::vector<std::string> ran;
        AccountChoiceFlows flows;
        // Reports that no account was made, which is why the rows that reach this flow end in
        // "none".
        flows.newAccount = [&ran](std::string&) {
            ran.emplace_back("new");
            return false;
        };
        flows.accountDialog = [&ran](std::string& guid) {
            ran.emplace_back("dialog");
            guid = kAlice;
            return static_cast<int>(QDialog::Accepted);
        };
        std::string chosen;
        // The call finishes before its result is appended, so the flows' own entries come first:
        // the sixth row gives "dialog", then kAlice.
        ran.push_back(ChooseUserAccount(kRoot, m_global, c.askAlways, flows, chosen) ? chosen : "none");
        EXPECT_EQ(ran, c.expected);
    }
}

TEST_F(AccountChoiceTest, TheDialogComesBackAfterAFailedNewAccountAndCancels)
{
    Save(kAlice, "alice", "Alice");
    Save(kBob, "bob", "Bob");
    // The first answer runs the new-account flow, which fails, so the dialog returns. 57 brings it
    // back without starting that flow, and Rejected ends the loop: three showings, one new
    // account.
    const std::vector<int> answers = {CAccountMgmtDlg::kNewAccount, 57, QDialog::Rejected};
    std::size_t shown = 0;
    int newAccounts = 0;
    AccountChoiceFlows flows;
    flows.newAccount = [&newAccounts](std::string&) {
        ++newAccounts;
        return false;
    };
    // A fourth showing would make at() throw, so a loop that never ends fails the test instead of
    // hanging it.
    flows.accountDialog = [&](std::string&) { return answers.at(shown++); };
    std::string chosen;
    EXPECT_FALSE(ChooseUserAccount(kRoot, m_global, false, flows, chosen));
    EXPECT_EQ(shown, 3u);
    EXPECT_EQ(newAccounts, 1);
}

TEST_F(AccountChoiceTest, TheDialogListsNamedAccountsSortedAndRemembersTheDefault)
{
    int argc = 1;
    char name[] = "ui_account_tests";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    // Saved ahead of Bob so that the order of saving differs from the sorted order checked below.
    Save("CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC", "zed", "Zed");
    Save(kBob, "bob", "Bob");
    // A key that never had its values written (the profile of a failed save).
    platform::HKEY unnamed = nullptr;
    ASSERT_EQ(platform::RegCreateKeyEx(platform::HKEY_CURRENT_USER, (std::string(kRoot) + "\\DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD").c_str(),
                                       0, nullptr, platform::REG_OPTION_NON_VOLATILE, platform::KEY_ALL_ACCESS,
                                       nullptr, &unnamed, nullptr),
              platform::ERROR_SUCCESS);
    ASSERT_EQ(platform::RegCloseKey(unnamed), platform::ERROR_SUCCESS);
    std::vector<std::string> accounts;
    ListLocalAccounts(accounts);
    // The listing counts the key without values too; it is the dialog that leaves it out.
    EXPECT_EQ(accounts.size(), 3u);
    CLiveOption saved;
    ASSERT_TRUE(saved.Open(std::string(kRoot) + "\\" + kBob, nullptr));
    saved.Register("ClientGUID", "Network", CLiveOption::OPTION_STRING, 0);
    std::string stored;
    ASSERT_TRUE(saved.GetString("ClientGUID", stored));
    EXPECT_EQ(stored, kBob);
    saved.Close();

    CAccountMgmtDlg dialog(kRoot, m_global);
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetBannerText(), QStringLiteral("Project Tulk Accounts"));
    EXPECT_FALSE(dialog.windowIcon().isNull());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Project Tulk"));
    ASSERT_NE(dialog.List(), nullptr);
    ASSERT_EQ(dialog.List()->count(), 3 - 1) << "an account without a screen name is not offered";
    EXPECT_EQ(dialog.List()->item(0)->text().toStdString(), "bob (Bob)");
    EXPECT_EQ(dialog.List()->currentRow(), 0);
    dialog.AlwaysUse()->setChecked(true);
    // With the box checked, accepting stores the selected GUID as DefaultUser in the options
    // object the dialog was given, so m_global sees it without reopening.
    dialog.accept();
    std::string chosen;
    ASSERT_TRUE(dialog.GetSelectedGuid(chosen));
    EXPECT_EQ(chosen, kBob);
    std::string defaultUser;
    ASSERT_TRUE(m_global.GetString("DefaultUser", defaultUser));
    EXPECT_EQ(defaultUser, kBob);

    // The link ends a fresh dialog with the new-account answer.
    CAccountMgmtDlg again(kRoot, m_global);
    again.InitDialog();
    auto* const link = dynamic_cast<CStaticLink*>(GetDlgItem(again, CAccountMgmtDlg::kNewAccountLinkId));
    ASSERT_NE(link, nullptr);
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers synchronously, so the result can be read on the next line without an
    // event loop.
    QApplication::sendEvent(link, &click);
    EXPECT_EQ(again.result(), CAccountMgmtDlg::kNewAccount);
}

} // namespace
