// The network side first: its payload container has a parameter named
// "slots", which Qt's headers would take for their keyword.
#include "netcore/directory/CurlHandlePool.h"
#include "netcore/directory/EndpointTable.h"
#include "netcore/VadroNetCore.h"
#include "tests/support/NullNetCore.h"

#include "app/services/windows/AutoUpdateDlg.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "imaging/windows/ModalRunner.h"
#include "platform/Registry.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ScopedCredentials.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/account/LocalAccounts.h"
#include "ui/account/windows/CreateAccountProgressDlg.h"
#include "ui/account/windows/GuestRegisterDlg.h"
#include "ui/account/windows/NewAccountFlow.h"
#include "ui/account/windows/ProgramIcon.h"
#include "ui/account/windows/SignInExistingDlg.h"
#include "ui/account/windows/SuggestNameDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/YesNoDlg.h"

#include <QCheckBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QThread>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tulk::test {
namespace {

// Accounts live in subkeys of this key, named by their GUID: Saved() opens kRoot + "\" + guid, and
// ListLocalAccounts(kRoot) gives the GUIDs found there.
constexpr const char* kRoot = "Software\\Project Tulk\\Project Tulk\\2.0";

std::string Text(unsigned id)
{
    return LoadStringResource(id).value_or("");
}

std::string Field(const QWidget& dialog, int id)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, id)))
        return edit->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(dialog, id)))
        return label->text().toStdString();
    return "<none>";
}

// Returns void because ASSERT_NE needs that. A missing edit ends this helper only: the failure is
// recorded, but the calling step runs on.
void Type(QWidget& dialog, int id, const std::string& text)
{
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, id));
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(QString::fromStdString(text));
}

// Stands in for the member: each dialog the flow opens is answered by the
// next step of the script, which notes what the member saw.
class ScriptedMember : public IModalRunner {
public:
    using Step = std::function<int(CVadroDlg&)>;

    // Puts one scripted step in place of the modal loop. InitDialog comes first because the steps
    // read and fill the dialog's controls.
    int RunModal(CVadroDlg& dialog) override
    {
        dialog.InitDialog();
        // A dialog beyond the script's end fails the test but is still answered, with IDCANCEL, so
        // that the flow can unwind instead of waiting.
        if (steps.empty()) {
            ADD_FAILURE() << "an unexpected dialog " << typeid(dialog).name();
            return IDCANCEL;
        }
        // The step is copied and removed before it runs. AwaitServer() pumps events, and the
        // update question opens during that pumping, which enters RunModal again: the inner call
        // must find the next step at the front, not the one still running. The copy stays valid
        // once its deque entry is gone.
        const Step step = steps.front();
        steps.pop_front();
        return step(dialog);
    }

    std::deque<Step> steps;
    std::vector<std::string> seen;
};

// Runs the whole new-account flow against a loopback server, with a script in the member's place.
// A test fills member.steps in the order in which dialogs open, calls Run(), then compares
// member.seen, messages, the server's recorded requests and the written registry values. The
// server is shared by the suite, while the registry, the core and the script start afresh for each
// test.
class NewAccountFlowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<LoopbackServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_server && s_server->IsRunning());
        // The server outlives the single test, so a fault or a reply set by an earlier one would
        // otherwise still be in force here.
        for (const char* command : {"directory endpoints", "fault none", "account_reset", "clear"})
            ASSERT_EQ(s_server->Command(command), "ok") << command;
        // The endpoint table is also reached through a global accessor and not owned by the
        // fixture, so it is emptied to keep one test's entries out of the next.
        GetEndpointTable().Clear();
        // Short limits make a stuck transfer fail within seconds. TearDown puts the defaults back
        // with an empty limits value.
        CurlHandlePool::SetLimits({.transferSeconds = 5, .connectSeconds = 5, .stallSeconds = 2});
        TestApp();
        // The reset has to come before m_global opens its key. TearDown goes the other way round:
        // it closes m_global, then resets.
        platform::RegistryReset();
        ASSERT_TRUE(m_global.Open(kRoot, nullptr));
        // The registration form takes the inviter's names from these two options for its greeting.
        // Empty defaults give the plain welcome.
        m_global.RegisterString("InviteSenderUsername", "Global", "", false);
        m_global.RegisterString("InviteSenderAlias", "Global", "", false);
        const auto handler = MakeRefCounted<NullEventHandler>();
        const auto database = MakeRefCounted<NullDatabase>();
        ASSERT_EQ(VadroNetCore::Startup(handler.get(), database.get(), NoPeerRequests(), Clock::Real(), &m_core),
                  VNC_OK);
        // Set before a flow runs: the server dialogs fetch the directory from this URL over HTTPS,
        // with the loopback server's own CA file as the certificate path.
        m_core->SetProperty("Version", "2.0.0.1");
        m_core->SetProperty("CertificatePath", s_server->CaPath());
        m_core->SetProperty("NetworkDirectoryURL", s_server->HttpsUrl("/directory"));
        // Message boxes are noted as text and not shown. The lambda holds this, so TearDown must
        // put the previous runner back before the fixture goes away.
        m_previousRunner = SetMessageDlgRunner([this](CMessageDlg& dialog) {
            messages.push_back(dialog.MessageText().toStdString());
        });
    }

    void TearDown() override
    {
        (void)SetMessageDlgRunner(m_previousRunner);
        (void)VadroNetCore::Shutdown();
        // The core is gone after Shutdown, and this is a plain pointer to it.
        m_core = nullptr;
        CurlHandlePool::SetLimits({});
        m_global.Close();
        platform::RegistryReset();
    }

    // True means that the account is written and may start, with its GUID in guid. When the flow
    // ends without an account the result is false, and the tests that look at guid then expect it
    // empty.
    bool Run(std::string& guid) { return RunNewAccountFlow(guid, m_global, m_core); }

    // The registration form: notes the name it came with and whether the
    // passwords were empty, then fills it in and clicks "Create".
    ScriptedMember::Step Register(std::string user, std::string password, bool news = true)
    {
        // The arguments are captured by value, since the step runs long after Register() has
        // returned. An untouched form is noted as "form " with its trailing blank; one that came
        // with a name as "form alice2".
        return [this, user, password, news](CVadroDlg& dialog) {
            member.seen.push_back("form " + Field(dialog, CGuestRegisterDlg::kUserNameId) +
                                  (Field(dialog, CGuestRegisterDlg::kPasswordId).empty() ? "" : " with password"));
            // An empty user keeps the name the form came with, which is how a test accepts a
            // suggested name.
            if (!user.empty())
                Type(dialog, CGuestRegisterDlg::kUserNameId, user);
            Type(dialog, CGuestRegisterDlg::kScreenNameId, "Pat");
            Type(dialog, CGuestRegisterDlg::kEmailId, "pat@example.net");
            // Both password fields get the same text, as the form refuses passwords that differ
            // before it checks anything else.
            Type(dialog, CGuestRegisterDlg::kPasswordId, password);
            Type(dialog, CGuestRegisterDlg::kConfirmId, password);
            qobject_cast<QCheckBox*>(GetDlgItem(dialog, CGuestRegisterDlg::kNewsId))->setChecked(news);
            (void)dialog.OnCommand(CGuestRegisterDlg::kCreateId);
            // IDOK once the form has accepted the input. A refused form stays open and gives 0.
            return dialog.result();
        };
    }

    // Answers with a fixed code and leaves the dialog untouched. The note is kept as a pointer
    // until the step runs, so it must be a string literal or live as long.
    ScriptedMember::Step Answer(int result, const char* note)
    {
        return [this, result, note](CVadroDlg&) {
            member.seen.emplace_back(note);
            return result;
        };
    }

    // A server dialog left to its exchange until it closes.
    ScriptedMember::Step AwaitServer()
    {
        // A result of 0 means that the dialog is still open. It closes with 1 (IDOK) when its
        // exchange succeeds, 2 (IDCANCEL) after a reported failure, and 101 when the name is taken
        // and suggestions follow. If the wait times out, the step notes "server 0" besides the
        // failed expectation.
        return [this](CVadroDlg& dialog) {
            EXPECT_TRUE(PumpUntil([&] { return dialog.result() != 0; }));
            member.seen.push_back("server " + std::to_string(dialog.result()));
            return dialog.result();
        };
    }

    // Notes the choices on offer, then picks one and confirms. The radio number counts from 1, so
    // Suggestion(2) takes "alice2" out of alice1 to alice4. The cast to CSuggestNameDlg is
    // unchecked: this step must stand in the script where the suggestions open.
    ScriptedMember::Step Suggestion(int radio)
    {
        return [this, radio](CVadroDlg& dialog) {
            std::string names = "names";
            for (const int id : CSuggestNameDlg::kRadioIds) {
                auto* button = qobject_cast<QRadioButton*>(GetDlgItem(dialog, id));
                // isHidden() asks whether the button itself was hidden. isVisible() would be false
                // for these buttons whatever their state, because the dialog is never shown here.
                if (button != nullptr && !button->isHidden())
                    names += " " + button->text().toStdString();
            }
            member.seen.push_back(names);
            static_cast<CSuggestNameDlg&>(dialog).Choose(radio);
            (void)dialog.OnCommand(IDOK);
            return dialog.result();
        };
    }

    // The saved account's value of the Profile section.
    std::string Saved(const std::string& guid, const char* name)
    {
        // Opens the account's key with an option object of its own, so the value comes from what
        // was written. Three outcomes stay apart: "<no key>" when the key can't be opened,
        // "<unset>" when the value can't be read, and an empty string for a value that is there
        // but empty.
        CLiveOption account;
        if (!account.Open(std::string(kRoot) + "\\" + guid, nullptr))
            return "<no key>";
        account.Register(name, "Profile", CLiveOption::OPTION_STRING, 0);
        std::string value;
        return account.GetStdString(name, value) ? value : "<unset>";
    }

    static std::unique_ptr<LoopbackServer> s_server;
    tulk::test::ScopedCredentials m_credentials;
    CLiveOption m_global;
    ScriptedMember member;
    // Makes member the current modal runner, so the flow's dialogs reach the script. It must be
    // declared after member: members are destroyed in reverse order, and the scope has to end
    // while the runner still exists.
    CurrentInstance<IModalRunner>::Scope m_memberScope{member};
    std::vector<std::string> messages;
    TempHome m_home;

private:
    MessageDlgRunner m_previousRunner;
    // The core SetUp started, whose directory the server dialogs fetch.
    VadroNetCore* m_core = nullptr;
};

std::unique_ptr<LoopbackServer> NewAccountFlowTest::s_server;

// The path with one detour: "alice" is taken, the server dialog closes with 101, the second
// suggestion is chosen, and the form returns with "alice2" but without the first password. The
// second attempt closes with 1.
TEST_F(NewAccountFlowTest, ATakenNameOffersSuggestionsAndTheNewAccountIsWritten)
{
    member.steps = {Register("alice", "first"), AwaitServer(), Suggestion(2),
                    Register("", "secret", false), AwaitServer()};
    std::string guid;
    ASSERT_TRUE(Run(guid));
    EXPECT_EQ(member.seen, (std::vector<std::string>{
                               "form ", "server 101",
                               "names alice1 alice2 alice3 alice4 " + Text(IDS_CHOOSE_DIFFERENT_NAME),
                               "form alice2", "server 1"}));
    EXPECT_TRUE(messages.empty());
    // What the server was asked: the news only while the box was ticked.
    EXPECT_EQ(s_server->Recorded(-1, "user"), "alice2");
    EXPECT_EQ(s_server->Recorded(-1, "alias"), "Pat");
    // Negative indexes count back from the latest request. Here -1 is the second creation, made
    // with the news box cleared, and -3 the first one, made with it ticked; the second server
    // dialog's directory fetch lies between them.
    EXPECT_EQ(s_server->Recorded(-1, "optin"), "none");
    EXPECT_EQ(s_server->Recorded(-3, "optin"), Text(IDS_NEWS_OPT_IN_CODE)); // before it, the directory

    // A GUID is 32 characters here, without braces or dashes.
    EXPECT_EQ(guid.size(), 32u);
    EXPECT_EQ(ListLocalAccounts(kRoot), std::vector<std::string>{guid});
    EXPECT_EQ(Saved(guid, "Username"), "alice2");
    EXPECT_EQ(m_credentials.Kept("alice2"), "secret");
    EXPECT_EQ(Saved(guid, "Password"), "<unset>") << "the password stays out of the account's key";
    EXPECT_EQ(Saved(guid, "ScreenName"), "Pat");
    EXPECT_EQ(Saved(guid, "EmailAddress"), "pat@example.net");
}

// Cancel in the suggestions backs out of them only: the form comes back with
// what the member typed, and the member goes on from there.
TEST_F(NewAccountFlowTest, CancellingTheSuggestionsBringsBackTheFilledForm)
{
    auto cancel = [this](CVadroDlg& dialog) {
        member.seen.emplace_back("names cancelled");
        (void)dialog.OnCommand(IDCANCEL);
        return dialog.result();
    };
    // Notes the two fields that Register() is about to overwrite, then runs a Register step
    // directly on the same dialog. One opened form therefore leaves two entries in seen: "kept
    // ..." and "form alice".
    auto typedBefore = [this](CVadroDlg& dialog) {
        member.seen.push_back("kept " + Field(dialog, CGuestRegisterDlg::kScreenNameId) + " " +
                              Field(dialog, CGuestRegisterDlg::kEmailId));
        return Register("alice7", "secret")(dialog);
    };
    member.steps = {Register("alice", "first"), AwaitServer(), cancel, typedBefore, AwaitServer()};
    std::string guid;
    ASSERT_TRUE(Run(guid)) << "the flow went on after the cancelled suggestions";
    EXPECT_EQ(member.seen, (std::vector<std::string>{"form ", "server 101", "names cancelled",
                                                     "kept Pat pat@example.net", "form alice", "server 1"}));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(guid.size(), 32u);
    EXPECT_EQ(Saved(guid, "Username"), "alice7");
}

// A keyring that refuses the password: the account is written and starts,
// and the member is told that the password lasts for this run only.
TEST_F(NewAccountFlowTest, APasswordTheKeyringRefusesIsReportedAndTheAccountStarts)
{
    m_credentials.RefuseWrites(true);
    member.steps = {Register("dana", "secret"), AwaitServer()};
    std::string guid;
    ASSERT_TRUE(Run(guid));
    EXPECT_EQ(guid.size(), 32u);
    EXPECT_EQ(Saved(guid, "Username"), "dana");
    EXPECT_EQ(Saved(guid, "Password"), "<unset>");
    std::string text;
    // The expected message is built from the same string resource and the name, so a change of
    // wording doesn't break the test.
    ASSERT_TRUE(LoadFormatString(text, IDS_PASSWORD_NOT_KEPT, "dana"));
    EXPECT_EQ(messages, std::vector<std::string>{text});
}

// The registration form is left with kSignInExisting, which makes the flow open the sign-in
// dialog. That dialog stays open after a wrong password and closes by itself after the right one.
TEST_F(NewAccountFlowTest, AnExistingAccountIsAddedAfterAWrongPassword)
{
    auto signIn = [this](CVadroDlg& dialog) {
        auto& existing = static_cast<CSignInExistingDlg&>(dialog);
        // The program's icon, as on the registration form.
        const QImage icon = dialog.windowIcon().pixmap(32, 32).toImage();
        // Checked before the comparison, because two null images would compare equal.
        EXPECT_FALSE(icon.isNull());
        EXPECT_EQ(icon, ProgramIcon().pixmap(32, 32).toImage());
        QWidget* const button = GetDlgItem(dialog, CSignInExistingDlg::kSignInId);
        Type(dialog, CSignInExistingDlg::kUserNameId, "bob");
        Type(dialog, CSignInExistingDlg::kPasswordId, "wrong");
        existing.OnSignIn();
        // The button is disabled while the exchange runs. Its being enabled again is the sign that
        // the refusal has arrived, and only then is the status text read.
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(PumpUntil([&] { return button->isEnabled(); }));
        member.seen.push_back("status " + Field(dialog, CAccountServerDlg::kStatusId));
        auto* user = qobject_cast<QLineEdit*>(GetDlgItem(dialog, CSignInExistingDlg::kUserNameId));
        // After a refusal the user name is selected, so that typing replaces it.
        EXPECT_EQ(user->selectedText(), QStringLiteral("bob"));
        Type(dialog, CSignInExistingDlg::kPasswordId, "builder");
        existing.OnSignIn();
        EXPECT_TRUE(PumpUntil([&] { return dialog.result() != 0; }));
        return dialog.result();
    };
    member.steps = {Answer(CGuestRegisterDlg::kSignInExisting, "existing"), signIn};
    std::string guid;
    ASSERT_TRUE(Run(guid));
    EXPECT_EQ(member.seen, (std::vector<std::string>{"existing", "status " + Text(IDS_INVALID_LOGIN)}));
    EXPECT_EQ(guid, "B0B00000000000000000000000000002");
    EXPECT_EQ(Saved(guid, "Username"), "bob");
    EXPECT_EQ(m_credentials.Kept("bob"), "builder");
    EXPECT_EQ(Saved(guid, "Password"), "<unset>");
    // Empty, not "<unset>": the value can be read although it holds no text.
    EXPECT_EQ(Saved(guid, "ScreenName"), "");
}

// A refusal, a failed exchange and an answer that neither makes the account
// nor says why all end the wait with a message; the form comes back without
// passwords.
TEST_F(NewAccountFlowTest, ARefusedOrEmptyAnswerEndsTheWaitWithAMessage)
{
    struct Case {
        const char* reply;
        unsigned text;
    };
    // The flow runs several times within one fixture, so the loop clears the notes itself. Nothing
    // in the loop lifts a fault, which is why the case that sets one comes last.
    for (const Case c : {Case{"account_reply error 4010", IDS_SERVER_CONNECT_ERROR},
                         Case{"account_reply error 9999", IDS_ACCOUNT_SERVER_ERROR},
                         Case{"account_reply silent", IDS_ACCOUNT_SERVER_ERROR},
                         Case{"fault status500", IDS_SERVER_UNAVAILABLE}}) {
        ASSERT_EQ(s_server->Command(c.reply), "ok");
        messages.clear();
        member.seen.clear();
        // The refusal closes the server dialog with 2 and the form opens again. The third step
        // cancels that form, which ends the flow with false.
        member.steps = {Register("newbie", "pw"), AwaitServer(), Answer(IDCANCEL, "cancel")};
        std::string guid;
        EXPECT_FALSE(Run(guid)) << c.reply;
        EXPECT_EQ(messages, std::vector<std::string>{Text(c.text)}) << c.reply;
        EXPECT_EQ(member.seen, (std::vector<std::string>{"form ", "server 2", "cancel"})) << c.reply;
        EXPECT_TRUE(ListLocalAccounts(kRoot).empty()) << c.reply;
    }
}

// The server's GUID names the account's key: one that is no GUID writes
// nothing, and no session may open on the account.
TEST_F(NewAccountFlowTest, AnAccountThatCannotBeWrittenIsReportedAndNotStarted)
{
    ASSERT_EQ(s_server->Command("account_reply bad_guid"), "ok");
    // Two steps only: the form must not come back after this failure, as a third dialog would find
    // the script empty and fail the test.
    member.steps = {Register("newbie", "pw"), AwaitServer()};
    std::string guid;
    EXPECT_FALSE(Run(guid));
    EXPECT_TRUE(guid.empty());
    std::string text;
    ASSERT_TRUE(LoadFormatString(text, IDS_ACCOUNT_NOT_SAVED, "newbie"));
    EXPECT_EQ(messages, std::vector<std::string>{text});
    EXPECT_TRUE(ListLocalAccounts(kRoot).empty());
}

// The directory's notice without leave to go on is shown, and its stop
// ends the flow before anything is asked of the account server.
TEST_F(NewAccountFlowTest, ADirectoryThatSaysStopEndsTheFlow)
{
    ASSERT_EQ(s_server->Command("directory message"), "ok");
    member.steps = {Register("newbie", "pw"), AwaitServer()};
    std::string guid;
    EXPECT_FALSE(Run(guid));
    EXPECT_EQ(messages, std::vector<std::string>{"Maintenance tonight"});
    // Lets events still in the queue run first, so that a request started by one of them could
    // show up as the last one recorded.
    QCoreApplication::processEvents();
    EXPECT_EQ(s_server->Recorded(-1, "path"), "/directory");
    EXPECT_TRUE(ListLocalAccounts(kRoot).empty());
}

// The directory's update offer is the member's question; an update that is
// not started lets an optional offer go on to the account and ends the flow
// on a mandatory one. Accepted, the installer is fetched and, as its
// signature is no release's, refused.
TEST_F(NewAccountFlowTest, TheUpdateOfferIsAskedAndOnlyAMandatoryOneEndsTheFlow)
{
    // Builds the answer to the update question. The two kinds of offer share one dialog class and
    // are told apart by their text.
    auto question = [this](int answer) -> ScriptedMember::Step {
        return [this, answer](CVadroDlg& dialog) {
            const auto* yesNo = dynamic_cast<CYesNoDlg*>(&dialog);
            EXPECT_NE(yesNo, nullptr);
            const bool mandatory = yesNo && yesNo->MessageText().toStdString() == Text(IDS_UPDATE_QUESTION_MANDATORY);
            member.seen.push_back(std::string(mandatory ? "mandatory" : "optional") +
                                  (answer == IDYES ? " yes" : " no"));
            return answer;
        };
    };
    auto download = [this](CVadroDlg& dialog) {
        EXPECT_NE(dynamic_cast<CAutoUpdateDlg*>(&dialog), nullptr);
        // No button is pressed: the dialog closes by itself once the fetched installer is refused,
        // and the loop below expects IDCANCEL from it.
        EXPECT_TRUE(PumpUntil([&] { return dialog.result() != 0; }));
        member.seen.push_back("download " + std::to_string(dialog.result()));
        return dialog.result();
    };
    // The field made follows from the offer alone, not from the answer, because even an accepted
    // update doesn't get started here.
    const struct {
        const char* directory;
        int answer;
        bool made;
    } cases[] = {{"update_required", IDNO, false},
                 {"update_required", IDYES, false},
                 {"update_newer", IDNO, true},
                 {"update_newer", IDYES, true}};
    for (const auto& c : cases) {
        const std::string name = std::string(c.directory) + (c.answer == IDYES ? " accepted" : " declined");
        // The element's index gives each case its own name, newbie0 to newbie3, as accounts made
        // in earlier cases stay. It needs c to be a reference into the array; a copy would have no
        // index.
        const std::string user = "newbie" + std::to_string(&c - cases);
        // Accounts add up over the cases, so the change is checked and not the total: the count
        // stays 0 in the first two, then goes from 0 to 1 and from 1 to 2.
        const std::size_t accounts = ListLocalAccounts(kRoot).size();
        ASSERT_EQ(s_server->Command("clear"), "ok");
        ASSERT_EQ(s_server->Command(std::string("directory ") + c.directory), "ok");
        messages.clear();
        member.seen.clear();
        member.steps = {Register(user, "pw"), AwaitServer(), question(c.answer)};
        if (c.answer == IDYES)
            member.steps.push_back(download);
        std::string guid;
        EXPECT_EQ(Run(guid), c.made) << name;

        std::vector<std::string> seen{"form ", std::string(c.made ? "optional" : "mandatory") +
                                                   (c.answer == IDYES ? " yes" : " no")};
        if (c.answer == IDYES)
            seen.emplace_back("download " + std::to_string(IDCANCEL));
        // The server entry comes last because the question and the download open while
        // AwaitServer() is still waiting. It is 1 even for a mandatory offer, so there the flow's
        // end shows in Run()'s result, not in this code.
        seen.emplace_back("server 1");
        EXPECT_EQ(member.seen, seen) << name;
        EXPECT_EQ(messages, c.answer == IDYES ? std::vector<std::string>{Text(IDS_UPDATE_NOT_VERIFIED)}
                                              : std::vector<std::string>{})
            << name;
        bool fetched = false;
        bool asked = false;
        // Looks through the requests since "clear" for the installer and for this user, so the
        // check doesn't depend on their order.
        for (int i = 0; i < std::stoi(s_server->Command("count")); ++i) {
            fetched = fetched || s_server->Recorded(i, "path") == "/update/setup.bin";
            asked = asked || s_server->Recorded(i, "user") == user;
        }
        EXPECT_EQ(fetched, c.answer == IDYES) << name;
        EXPECT_EQ(asked, c.made) << name << ": the account server is asked only when the flow goes on";
        EXPECT_EQ(ListLocalAccounts(kRoot).size(), accounts + (c.made ? 1 : 0)) << name;
        EXPECT_EQ(guid.size(), c.made ? 32u : 0u) << name;
    }
}

TEST_F(NewAccountFlowTest, CancelWhileCreatingIgnoresTheLateAnswer)
{
    ASSERT_EQ(s_server->Command("fault delay 1"), "ok");
    auto cancel = [this](CVadroDlg& dialog) {
        // Waits for the creating stage, so that the cancel falls after the directory step and into
        // the account request.
        EXPECT_TRUE(PumpUntil([&] { return Field(dialog, CAccountServerDlg::kStatusId) == Text(IDS_CREATING_ACCOUNT); }));
        (void)dialog.OnCommand(IDCANCEL);
        // The answer comes after the window closed.
        EXPECT_TRUE(PumpUntil([&] { return s_server->Command("count") != "0" && s_server->Recorded(-1, "user") == "newbie"; }));
        // Gives the delayed answer time to arrive, then lets it be handled while the dialog object
        // still exists. It must change neither the result nor the messages.
        QThread::msleep(1500);
        QCoreApplication::processEvents();
        return dialog.result();
    };
    member.steps = {Register("newbie", "pw"), cancel, Answer(IDCANCEL, "cancel")};
    std::string guid;
    EXPECT_FALSE(Run(guid));
    EXPECT_TRUE(messages.empty());
    // The "cancel" here is noted by the form that came back; the lambda that cancelled the server
    // dialog notes nothing.
    EXPECT_EQ(member.seen, (std::vector<std::string>{"form ", "cancel"}));
    EXPECT_TRUE(ListLocalAccounts(kRoot).empty());
}

} // namespace
} // namespace tulk::test
