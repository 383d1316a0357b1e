/*
 * Drives the registration form and the name suggestions directly, without the account flow or a
 * server. A test builds a dialog, calls InitDialog() to get its controls, fills them by id and
 * sends the command a click would send. The outcome is read from dialog.result(), where 0 means
 * still open, and from the texts that the fixture's message runner collects. Movies opened by the
 * form go to a recording modal runner, and the shipped privacy policy is loaded into its reader to
 * check that its text can be read.
 */
#include "app/services/windows/FlashHostDlg.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "tests/support/BuildPaths.h"
#include "imaging/windows/ModalRunner.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"
#include "ui/account/LocalAccounts.h"
#include "ui/account/windows/GuestRegisterDlg.h"
#include "ui/account/windows/SuggestNameDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/RichReadDlg.h"
#include "ui/controls/RtfViewCtrl.h"
#include "ui/controls/VadroButton.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <optional>
#include <string>
#include <vector>

namespace {

class RegistrationDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // The form's header is made from these two options, so they are registered before a form
        // is built. Empty defaults mean that there is no inviter.
        global.RegisterString("InviteSenderUsername", "Global", "", false);
        global.RegisterString("InviteSenderAlias", "Global", "", false);
        // The lambda holds this, so TearDown has to restore the previous runner while the fixture
        // still exists.
        m_previous = SetMessageDlgRunner([this](CMessageDlg& dialog) { messages.push_back(dialog.MessageText().toStdString()); });
    }
    void TearDown() override { (void)SetMessageDlgRunner(m_previous); }

    static void Type(QWidget& dialog, int id, const char* text)
    {
        auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, id));
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(QString::fromUtf8(text));
    }

    static std::string Text(unsigned id) { return LoadStringResource(id).value_or(""); }

    // The label is used without a null check, so call this only after InitDialog().
    static std::string Header(QWidget& dialog)
    {
        return qobject_cast<QLabel*>(GetDlgItem(dialog, CGuestRegisterDlg::kHeaderId))->text().toStdString();
    }

    CLiveOption global;
    std::vector<std::string> messages;

private:
    MessageDlgRunner m_previous;
};

// One filling of the form. The refusal is the string id of the expected message; nullopt means
// that the form must accept the input and close.
struct FormCase {
    const char* user;
    const char* password;
    const char* confirm;
    const char* email;
    std::optional<unsigned> refusal;
};

// The first failing check is the one reported, in the form's order.
TEST_F(RegistrationDialogsTest, TheFormChecksInItsOrder)
{
    // The early rows break several rules at once to pin the order: differing passwords are
    // reported before a missing name, a missing password before the bad name "ab". "ab" is too
    // short while the four characters of "Ab.C" pass, capitals and dot included. The address may
    // be empty; otherwise it needs text before the @ and a dot after it with text on both sides,
    // so "a.b@c" fails, and blanks or a second address are refused.
    const FormCase cases[] = {
        {"", "one", "two", "", IDS_PASSWORDS_DIFFER},
        {"", "", "", "", IDS_USERNAME_REQUIRED},
        {"ab", "", "", "", IDS_PASSWORD_REQUIRED},
        {"ab", "pw", "pw", "a@b.c", IDS_USERNAME_INVALID},
        {"new member", "pw", "pw", "", IDS_USERNAME_INVALID},
        {"Ab.C", "pw", "pw", "", std::nullopt},
        {"member", "pw", "pw", "a@b.c", std::nullopt},
        {"member", "pw", "pw", "@b.c", IDS_INVALID_EMAIL_ADDRESS},
        {"member", "pw", "pw", "a@.c", IDS_INVALID_EMAIL_ADDRESS},
        {"member", "pw", "pw", "a@bc", IDS_INVALID_EMAIL_ADDRESS},
        {"member", "pw", "pw", "a@b.", IDS_INVALID_EMAIL_ADDRESS},
        {"member", "pw", "pw", "a @b.c", IDS_INVALID_EMAIL_ADDRESS},
        {"member", "pw", "pw", "a@b.c;d@e.f", IDS_INVALID_EMAIL_ADDRESS},
        {"member", "pw", "pw", "a.b@c", IDS_INVALID_EMAIL_ADDRESS},
    };
    for (const FormCase& c : cases) {
        messages.clear();
        CGuestRegisterDlg dialog(global, nullptr);
        dialog.InitDialog();
        Type(dialog, CGuestRegisterDlg::kUserNameId, c.user);
        Type(dialog, CGuestRegisterDlg::kPasswordId, c.password);
        Type(dialog, CGuestRegisterDlg::kConfirmId, c.confirm);
        Type(dialog, CGuestRegisterDlg::kEmailId, c.email);
        // The command counts as handled whether or not the input is accepted, so only the result
        // and the messages tell the two apart.
        EXPECT_TRUE(dialog.OnCommand(CGuestRegisterDlg::kCreateId));
        const std::string label = std::string(c.user) + " / " + c.email;
        if (c.refusal) {
            EXPECT_EQ(messages, std::vector<std::string>{Text(*c.refusal)}) << label;
            EXPECT_EQ(dialog.result(), 0) << label;
        } else {
            EXPECT_TRUE(messages.empty()) << label;
            EXPECT_EQ(dialog.result(), IDOK) << label;
        }
    }
}

// Takes an account through the form: SetAccount() before InitDialog() fills the fields,
// GetAccount() after "Create" reads them back. The name comes back in lower case, "Pat.Two" as
// "pat.two", and the fields left alone come back unchanged.
TEST_F(RegistrationDialogsTest, TheAccountComesBackLoweredWithTheNewsChoice)
{
    AccountRecord before;
    before.Username = "taken";
    before.ScreenName = "Pat";
    before.EmailAddress = "pat@example.net";
    before.Password = "old";
    CGuestRegisterDlg dialog(global, nullptr);
    dialog.SetAccount(before);
    dialog.InitDialog();
    EXPECT_EQ(qobject_cast<QLineEdit*>(GetDlgItem(dialog, CGuestRegisterDlg::kUserNameId))->text(), QStringLiteral("taken"));
    // The record carries the password "old", yet the field starts empty: an earlier password isn't
    // put back into the form.
    EXPECT_TRUE(qobject_cast<QLineEdit*>(GetDlgItem(dialog, CGuestRegisterDlg::kPasswordId))->text().isEmpty());
    EXPECT_EQ(qobject_cast<QLineEdit*>(GetDlgItem(dialog, CGuestRegisterDlg::kPasswordId))->echoMode(), QLineEdit::Password);
    EXPECT_EQ(qobject_cast<QLineEdit*>(GetDlgItem(dialog, CGuestRegisterDlg::kUserNameId))->maxLength(), 40);
    auto* news = qobject_cast<QCheckBox*>(GetDlgItem(dialog, CGuestRegisterDlg::kNewsId));
    EXPECT_TRUE(news->isChecked());
    news->setChecked(false);
    Type(dialog, CGuestRegisterDlg::kUserNameId, "Pat.Two");
    Type(dialog, CGuestRegisterDlg::kPasswordId, "secret");
    Type(dialog, CGuestRegisterDlg::kConfirmId, "secret");
    EXPECT_TRUE(dialog.OnCommand(CGuestRegisterDlg::kCreateId));
    ASSERT_EQ(dialog.result(), IDOK);
    AccountRecord after;
    EXPECT_TRUE(dialog.GetAccount(after));
    EXPECT_EQ(after.Username, "pat.two");
    EXPECT_EQ(after.Password, "secret");
    EXPECT_EQ(after.ScreenName, "Pat");
    EXPECT_EQ(after.EmailAddress, "pat@example.net");
    EXPECT_EQ(after.NewsOptIn, 0);

    // The next showing asks for the news again.
    CGuestRegisterDlg again(global, nullptr);
    // This record says 0 for the news, but the box is ticked all the same: the earlier choice
    // isn't carried into a new form.
    again.SetAccount(after);
    again.InitDialog();
    EXPECT_TRUE(qobject_cast<QCheckBox*>(GetDlgItem(again, CGuestRegisterDlg::kNewsId))->isChecked());
}

// Three greetings: the plain welcome without an inviter, the user name alone, and the user name
// with the alias in brackets. A new dialog is built after each change of the options, and only the
// start of the invitation is compared.
TEST_F(RegistrationDialogsTest, TheHeaderGreetsTheInviter)
{
    {
        CGuestRegisterDlg dialog(global, nullptr);
        dialog.InitDialog();
        EXPECT_EQ(Header(dialog), Text(IDS_REGISTER_WELCOME));
    }
    global.SetString("InviteSenderUsername", "sam", true);
    {
        CGuestRegisterDlg dialog(global, nullptr);
        dialog.InitDialog();
        EXPECT_TRUE(Header(dialog).starts_with("sam has invited you to share files!")) << Header(dialog);
    }
    global.SetString("InviteSenderAlias", "Sam Smith", true);
    CGuestRegisterDlg dialog(global, nullptr);
    dialog.InitDialog();
    EXPECT_TRUE(Header(dialog).starts_with("sam (Sam Smith) has invited you")) << Header(dialog);
}

TEST_F(RegistrationDialogsTest, SuggestionsShowFourNamesAndADifferentName)
{
    const std::vector<std::string> six{"pat1", "pat2", "pat3", "pat4", "pat5", "pat6"};
    CSuggestNameDlg dialog(six, nullptr);
    dialog.InitDialog();
    // Six names are given but only four fit: the first four buttons take pat1 to pat4 and the
    // fifth offers a different name. The fifth and sixth names are dropped.
    for (int k = 0; k < 5; ++k) {
        auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(dialog, CSuggestNameDlg::kRadioIds[k]));
        ASSERT_NE(radio, nullptr);
        EXPECT_FALSE(radio->isHidden()) << k;
        EXPECT_EQ(radio->text().toStdString(), k < 4 ? six[static_cast<std::size_t>(k)] : Text(IDS_CHOOSE_DIFFERENT_NAME));
    }
    // The first suggestion is chosen from the start, so confirming at once takes "pat1".
    EXPECT_EQ(dialog.GetChosenName(), "pat1");
    qobject_cast<QRadioButton*>(GetDlgItem(dialog, CSuggestNameDlg::kRadioIds[2]))->click();
    EXPECT_EQ(dialog.GetChosenName(), "pat3");
    // Choose() counts from 1 while kRadioIds is indexed from 0, so 5 is the last button. Its
    // chosen name is empty, which tells the caller that no suggestion was taken.
    dialog.Choose(5);
    EXPECT_EQ(dialog.GetChosenName(), "");
    EXPECT_TRUE(dialog.OnCommand(IDOK));
    EXPECT_EQ(dialog.result(), IDOK);

    // Without suggestions the "different name" choice moves up to the first button and the next
    // one is hidden, so the chosen name is empty from the start.
    CSuggestNameDlg none({}, nullptr);
    none.InitDialog();
    EXPECT_EQ(qobject_cast<QRadioButton*>(GetDlgItem(none, CSuggestNameDlg::kRadioIds[0]))->text().toStdString(),
              Text(IDS_CHOOSE_DIFFERENT_NAME));
    EXPECT_TRUE(GetDlgItem(none, CSuggestNameDlg::kRadioIds[1])->isHidden());
    none.Choose(3); // a hidden button: nothing changes
    EXPECT_EQ(none.GetChosenName(), "");
}

// Notes the movies the form opens instead of showing them.
class MovieRecorder : public IModalRunner {
public:
    // Only the movie's address is read; the dialog is neither initialised nor shown. A dialog of
    // another class is noted as such, so the comparison fails with a clear entry.
    int RunModal(CVadroDlg& dialog) override
    {
        const auto* movie = dynamic_cast<CFlashHostDlg*>(&dialog);
        opened.push_back(movie ? movie->MovieUrl() : "<another dialog>");
        return IDOK;
    }
    std::vector<std::string> opened;
};

// The link to an existing account answers 100; the two picture buttons show
// their pictures and open their movies; the window has the program's icon.
TEST_F(RegistrationDialogsTest, TheExistingAccountLinkAndTheMovieButtons)
{
    GetUiTheme().Init(); // the program's colours, for the grab below
    CGuestRegisterDlg dialog(global, nullptr);
    dialog.InitDialog();
    EXPECT_FALSE(dialog.windowIcon().pixmap(32, 32).isNull());

    MovieRecorder recorder;
    // Declared after the recorder so that it ends first, and the current runner doesn't outlive
    // its object. From here on, a click on a movie button is noted and returns at once.
    const CurrentInstance<IModalRunner>::Scope scope(recorder);
    for (const int id : {CGuestRegisterDlg::kHowItWorksId, CGuestRegisterDlg::kBenefitsId}) {
        auto* button = dynamic_cast<CVadroButton*>(GetDlgItem(dialog, id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_GE(button->GetIdealSize().width(), 64) << id << ": the button shows its picture";
        EXPECT_GE(button->GetIdealSize().height(), 48) << id;
        button->click();
    }
    EXPECT_EQ(recorder.opened, (std::vector<std::string>{Text(IDS_MOVIE_HOW_IT_WORKS), Text(IDS_MOVIE_BENEFITS)}));
    EXPECT_EQ(dialog.result(), 0) << "the movies leave the form open";
    // The form as the member sees it, kept in the build folder.
    dialog.show();
    // Lets the pending events of show() be handled before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(QString::fromUtf8(tulk::test::BuildPath("BINARY_DIR")) +
                                   QStringLiteral("/registration-form.png")));

    QWidget* const link = GetDlgItem(dialog, CGuestRegisterDlg::kExistingLinkId);
    ASSERT_NE(link, nullptr);
    // The link gets a press and a release at the same point inside it, which together make a
    // click.
    SendMouse(*link, QEvent::MouseButtonPress, QPoint(2, 2));
    SendMouse(*link, QEvent::MouseButtonRelease, QPoint(2, 2));
    EXPECT_EQ(dialog.result(), CGuestRegisterDlg::kSignInExisting);
}

TEST_F(RegistrationDialogsTest, TheShippedPolicyIsReadableRichText)
{
    // The folder is passed with its closing slash, and SetFile() gives the file name before
    // InitDialog(). The check reads the viewer's plain text, so it covers the loading as well as
    // the display.
    CRichReadDlg policy(IDS_POLICY_BANNER, nullptr, std::string(tulk::test::BuildPath("POLICY_FOLDER")) + "/");
    policy.SetFile(Text(IDS_POLICY_FILE));
    policy.InitDialog();
    EXPECT_TRUE(policy.Viewer()->toPlainText().contains(QStringLiteral("Email and Privacy Policy")));
}

} // namespace
