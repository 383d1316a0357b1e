#include "core/settings/LiveOption.h"
#include "core/settings/NetworkPassword.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ScopedCredentials.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/account/OptionsSession.h"
#include "ui/account/options/windows/OptionDialog.h"
#include "ui/account/options/windows/OptionDialog_Identity.h"
#include "ui/account/options/windows/OptionDialog_MoreAboutMe.h"
#include "ui/account/options/windows/OptionDialog_StartupShutdown.h"
#include "ui/account/options/windows/OptionDialog_Transcode.h"
#include "ui/account/options/windows/OptionPageFactories.h"
#include "ui/account/options/windows/OptsDlg.h"
#include "ui/account/windows/AccountEdits.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroTreeCtrl.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

constexpr int kStandInEditId = 100;

// A page of the mask that the profile pages leave to others: one edit (bound
// to "ListenPort" with the range 1..65000 on the connection page), a caption
// naming its bit, and a leave that can be refused.
class StandInPage : public COptionDialog {
public:
    // TemplateFor runs while the base's arguments are evaluated, so the template is registered
    // before the base constructor receives its id. Pages other than the connection page get an
    // empty binding list and so load, check and save no option.
    StandInPage(unsigned bit, CLiveOption& options)
        : COptionDialog(TemplateFor(bit), bit == COptsDlg::kPageConnection ? kBindings : kNoBindings, options)
    {
    }

    // Refuses just the leaving step, and just while the flag is set; any other reason passes, so
    // the page can still be selected in the first place.
    bool OnPageChange(int reason) override { return reason != kLeaving || !refuseLeaving; }
    bool refuseLeaving = false;

private:
    // The two arrays differ in length, so the choice between them in the constructor reduces them
    // to plain pointers and the length is lost. The empty entry at the end therefore has to stay:
    // it marks where the list stops.
    static constexpr OptionBinding kBindings[] = {
        {"ListenPort", OptionBinding::kEdit, kStandInEditId, -1, OptionBinding::kRange, 1, 65000}, {}};
    static constexpr OptionBinding kNoBindings[] = {{}};

    static int TemplateFor(unsigned bit)
    {
        // One id per page bit: bit 256 gives 39256. The registered templates outlive the page, so
        // a later test that builds the same page finds its template and does not register it
        // again.
        const int id = 39000 + static_cast<int>(bit);
        if (FindDialogTemplate(id) == nullptr)
            RegisterDialogTemplate(
                {id, "Page " + std::to_string(bit), 260, 190, {{kStandInEditId, DlgItemKind::Edit, "", 10, 10, 80, 12}}});
        return id;
    }
};

constexpr unsigned kOtherPages[] = {COptsDlg::kPageChatAndPrivacy, COptsDlg::kPageMyImages, COptsDlg::kPageDownloads,
                                    COptsDlg::kPageWatermarks,     COptsDlg::kPageConnection, COptsDlg::kPageTranscode,
                                    COptsDlg::kPageStartupShutdown, COptsDlg::kPageEditor};

class OptionsFrameTest : public ::testing::Test {
protected:
    // Every option the real pages read has a known value before a dialog is built. Tests rely on
    // these: alias "Ann", stored password "old secret", port 4100, and a signed-in session.
    void SetUp() override
    {
        // Qt needs its application object before the first widget is constructed.
        TestApp();
        for (const char* name : {"Username", "Password", "ScreenName", "EmailAddress", "UserFullName", "UserCity",
                                 "UserCountry", "UserBio", "UserEmail", "UserURL", "AvatarFileGUID"})
            settings.RegisterString(name, "Profile", "", false);
        settings.RegisterString("LastAvatarDir", "Application", "C:\\", false);
        settings.RegisterDWORD("UserGender", "Profile", 0, false);
        settings.RegisterDWORD("ListenPort", "Network", 4100, false);
        settings.Register("UserBirthday", "Profile", CLiveOption::OPTION_BINARY, 0);
        settings.SetString("Username", "member", true);
        settings.SetString("ScreenName", "Ann", true);
        const std::uint16_t birthday[8] = {1990, 5, 4, 17, 0, 0, 0, 0};
        settings.SetBinary("UserBirthday", birthday, sizeof birthday, true);
        (void)StoreNetworkPassword(settings, "old secret");
        // The profile pages disable their controls when signed out, so signed in is the normal
        // state here; the one test about being signed out switches it off itself.
        session.SetSignedIn(true);
        // SetOptionPageFactory returns the factory it replaces, which is kept for TearDown. The
        // lambda copies the bit because it is called long after this loop has ended.
        for (const unsigned bit : kOtherPages)
            m_replaced[bit] = SetOptionPageFactory(bit, [bit](CLiveOption& options) -> std::unique_ptr<COptionDialog> {
                return std::make_unique<StandInPage>(bit, options);
            });
        // Records the text instead of opening a modal box, which would wait for a click that never
        // comes. The lambda holds this fixture's address, so it must be uninstalled before the
        // fixture is destroyed.
        m_previousRunner = SetMessageDlgRunner(
            [this](CMessageDlg& dialog) { messages.push_back(dialog.MessageText().toStdString()); });
    }

    void TearDown() override
    {
        (void)SetMessageDlgRunner(m_previousRunner);
        for (auto& [bit, factory] : m_replaced)
            (void)SetOptionPageFactory(bit, factory);
    }

    // Lists one level of the tree, in display order: the children of the given item, or the
    // top-level group headings when the parent is null.
    static std::vector<std::string> Labels(const QTreeWidgetItem* parent, const QTreeWidget& tree)
    {
        std::vector<std::string> labels;
        const int count = parent ? parent->childCount() : tree.topLevelItemCount();
        for (int i = 0; i < count; ++i)
            labels.push_back((parent ? parent->child(i) : tree.topLevelItem(i))->text(0).toStdString());
        return labels;
    }

    std::string Text(const char* name)
    {
        std::string text;
        // A failed read gets a text of its own, so that a test expecting an empty option cannot
        // pass because the option could not be read.
        return settings.GetStdString(name, text) != 0 ? text : "(unreadable)";
    }

    static QLineEdit& Edit(QWidget& page, int id)
    {
        auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(page, id));
        EXPECT_NE(edit, nullptr) << id;
        return *edit;
    }

    ScopedCredentials credentials;
    CLiveOption settings;
    // Takes the settings by reference, so it has to be declared after them: it is then built later
    // and destroyed earlier.
    OptionsSession session{settings};
    std::vector<std::string> messages;

private:
    MessageDlgRunner m_previousRunner;

protected:
    // Protected because two tests put the program's own pages back for a while. An entry may be
    // empty when the program registered no page for that bit.
    std::map<unsigned, OptionPageFactory> m_replaced; // the program's own pages of the stand-ins' bits
};

TEST_F(OptionsFrameTest, TheTreeFollowsThePageMaskAndOpensOnTheStartPage)
{
    COptsDlg all(settings, COptsDlg::kAllPages, COptsDlg::kPageIdentity, nullptr);
    all.InitDialog();
    const QTreeWidget& tree = *all.Tree();
    EXPECT_EQ(Labels(nullptr, tree), (std::vector<std::string>{"My Profile", "Media Files", "Extended Bio", "Network",
                                                               "Windows and Warnings"}));
    EXPECT_EQ(Labels(tree.topLevelItem(0), tree), (std::vector<std::string>{"Project Tulk Identity", "Page 2"}));
    EXPECT_EQ(Labels(tree.topLevelItem(1), tree), (std::vector<std::string>{"Page 4", "Page 8", "Page 16", "Page 2048"}));
    EXPECT_EQ(Labels(tree.topLevelItem(2), tree),
              (std::vector<std::string>{"More About Me", "Physical Address", "Electronic Address"}));
    EXPECT_EQ(Labels(tree.topLevelItem(3), tree), (std::vector<std::string>{"Page 256", "Page 512"}));
    EXPECT_EQ(Labels(tree.topLevelItem(4), tree), (std::vector<std::string>{"Page 1024"}));
    EXPECT_TRUE(tree.topLevelItem(0)->font(0).bold());
    EXPECT_EQ(all.SelectedPage(), all.FindPage(COptsDlg::kPageIdentity));
    EXPECT_TRUE(all.SelectedPage()->IsShown());
    EXPECT_EQ(all.Pages().size(), 12U);
    // The frame's template reserves two areas by placeholder controls: the tree covers at least
    // its area, and the page fills its own exactly.
    EXPECT_TRUE(all.Tree()->geometry().contains(all.GetDlgItemRect(COptionControllerDialog::kTreePlaceholderId)));
    EXPECT_EQ(all.SelectedPage()->geometry(), all.GetDlgItemRect(COptionControllerDialog::kPagePlaceholderId));

    // A group with no page in the mask gets no heading, so a single one remains.
    COptsDlg bio(settings, COptsDlg::kExtendedBioPages, COptsDlg::kPageMoreAboutMe, nullptr);
    bio.InitDialog();
    EXPECT_EQ(Labels(nullptr, *bio.Tree()), std::vector<std::string>{"Extended Bio"});
    EXPECT_EQ(bio.SelectedPage(), bio.FindPage(COptsDlg::kPageMoreAboutMe));

    COptsDlg none(settings, COptsDlg::kExtendedBioPages, COptsDlg::kPageIdentity, nullptr);
    none.InitDialog();
    EXPECT_EQ(none.SelectedPage(), nullptr) << "a start page outside the mask selects nothing";
    for (COptionDialog* page : none.Pages())
        EXPECT_FALSE(page->IsShown());
}

// OK works in two passes: every page is checked first, and saving starts when all have passed. The
// identity page holds a valid change here while the connection page holds 0, outside 1 to 65000,
// so saving page by page would already have stored "Bea".
TEST_F(OptionsFrameTest, APageFailingOnOkIsSelectedAndNothingIsSavedAnywhere)
{
    COptsDlg dialog(settings, COptsDlg::kAllPages, COptsDlg::kPageIdentity, nullptr);
    dialog.InitDialog();
    COptionDialog& identity = *dialog.FindPage(COptsDlg::kPageIdentity);
    COptionDialog& connection = *dialog.FindPage(COptsDlg::kPageConnection);
    SetEditText(identity, COptionDialog_Identity::kScreenNameId, "Bea");
    SetEditText(connection, kStandInEditId, "0");
    dialog.accept();
    EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
    EXPECT_EQ(dialog.SelectedPage(), &connection);
    EXPECT_EQ(messages, std::vector<std::string>{"This field must be in the range of 1 to 65000."});
    EXPECT_EQ(Text("ScreenName"), "Ann") << "the page before the failing one saved nothing either";

    // The same dialog is accepted again after the correction, and now the edits of both pages are
    // stored, including the one typed before the failure.
    SetEditText(connection, kStandInEditId, "80");
    dialog.accept();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(Text("ScreenName"), "Bea");
    std::uint32_t port = 0;
    EXPECT_TRUE(settings.GetDWORD("ListenPort", port));
    EXPECT_EQ(port, 80U);
    EXPECT_TRUE(dialog.IsIdentityChanged());
    // A new alias alone marks the identity as changed; no password was typed, so none is handed
    // over.
    EXPECT_FALSE(dialog.NewPassword());
}

// The frame asks the current page before it switches. On a refusal the selection, the shown page
// and the wanted page must all stay as they were.
TEST_F(OptionsFrameTest, APageRefusingToBeLeftKeepsItsItem)
{
    COptsDlg dialog(settings, COptsDlg::kAllPages, COptsDlg::kPageConnection, nullptr);
    dialog.InitDialog();
    auto& connection = dynamic_cast<StandInPage&>(*dialog.FindPage(COptsDlg::kPageConnection));
    connection.refuseLeaving = true;
    dialog.SelectPage(*dialog.FindPage(COptsDlg::kPageTranscode));
    // Runs the pending events before looking, so that anything the frame queues on a change of
    // selection has taken effect.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.SelectedPage(), &connection);
    EXPECT_TRUE(connection.IsShown());
    EXPECT_FALSE(dialog.FindPage(COptsDlg::kPageTranscode)->IsShown());

    connection.refuseLeaving = false;
    dialog.SelectPage(*dialog.FindPage(COptsDlg::kPageTranscode));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.SelectedPage(), dialog.FindPage(COptsDlg::kPageTranscode));
    EXPECT_FALSE(connection.IsShown());
    // The dialog itself is not shown in this test, so isVisible() would be false for every page.
    // isHidden() looks at the page's own state and not at its parents'.
    EXPECT_TRUE(connection.isHidden());
}

// Separates two kinds of change: edits that wait for OK and are dropped by Cancel, and actions
// such as Reset, the chosen folder and removing the picture, which write to the settings at once
// and survive it.
TEST_F(OptionsFrameTest, CancelStoresNothingButWhatThePagesStoreAtOnce)
{
    settings.SetString("AvatarFileGUID", "0A0000000000000000000000000000FF", true); // no thumbnail: no picture
    // Starts at 0 so that the 1 read at the end can only come from the Reset button.
    settings.RegisterDWORD("ShutdownWhileOnlineConfirm", "Application", 0, false);
    const OptionPageFactory standIn =
        SetOptionPageFactory(COptsDlg::kPageStartupShutdown, m_replaced[COptsDlg::kPageStartupShutdown]);
    COptsDlg dialog(settings, COptsDlg::kAllPages, COptsDlg::kPageMoreAboutMe, nullptr);
    (void)SetOptionPageFactory(COptsDlg::kPageStartupShutdown, standIn);
    dialog.InitDialog();
    qobject_cast<QAbstractButton*>(
        GetDlgItem(*dialog.FindPage(COptsDlg::kPageStartupShutdown), COptionDialog_StartupShutdown::kResetId))
        ->click();
    auto& about = dynamic_cast<COptionDialog_MoreAboutMe&>(*dialog.FindPage(COptsDlg::kPageMoreAboutMe));
    SetEditText(about, COptionDialog_MoreAboutMe::kFullNameId, "Ann Example");
    SetEditText(*dialog.FindPage(COptsDlg::kPageIdentity), COptionDialog_Identity::kScreenNameId, "Bea");
    EXPECT_EQ(about.Picture(), nullptr);
    // No file was chosen, yet the folder the picker ended in is stored.
    about.TakeChosenFiles({}, "/pictures/avatars");
    about.OnRemove();
    dialog.reject();
    EXPECT_EQ(dialog.result(), IDCANCEL);
    EXPECT_EQ(Text("UserFullName"), "");
    EXPECT_EQ(Text("ScreenName"), "Ann");
    EXPECT_EQ(Text("LastAvatarDir"), "/pictures/avatars") << "the picker's folder is kept at once";
    EXPECT_EQ(Text("AvatarFileGUID"), "") << "the removal too";
    // The flag stays set after Cancel because the removal is already in the settings.
    EXPECT_TRUE(dialog.IsAvatarChanged());
    std::uint32_t confirm = 0;
    EXPECT_TRUE(settings.GetDWORD("ShutdownWhileOnlineConfirm", confirm));
    EXPECT_EQ(confirm, 1U) << "Reset set the warnings back at once";
}

// Runs the identity page alone through one row per case. A new password equal to the stored one is
// no change, so neither the current password nor the confirmation is asked for. Otherwise the
// current password is compared with the stored one, and the confirmation with the new one.
TEST_F(OptionsFrameTest, TheIdentityPageChecksAPasswordChangeAndHandsTheNewPasswordToTheFrame)
{
    struct Case {
        const char* name;
        const char* screenName;
        const char* current;
        const char* newPassword;
        const char* confirm;
        bool passes;
        unsigned message; // 0: none
        bool identityChanged;
        const char* handedOver; // null: no new password
    };
    const Case cases[] = {
        {"nothing changed", "Ann", "", "", "", true, 0, false, nullptr},
        {"only the alias, no password asked", "Bea", "", "", "", true, 0, true, nullptr},
        {"new equal to the stored one", "Ann", "", "old secret", "", true, 0, false, nullptr},
        {"wrong current password", "Ann", "guess", "new secret", "new secret", false, IDS_PASSWORD_INCORRECT, false,
         nullptr},
        {"confirmation differs", "Ann", "old secret", "new secret", "new secrex", false, IDS_PASSWORD_MISMATCH,
         false, nullptr},
        {"accepted change", "Ann", "old secret", "new secret", "new secret", true, 0, true, "new secret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture collects messages over all cases; clearing them lets each row expect exactly
        // its own.
        messages.clear();
        COptsDlg dialog(settings, COptsDlg::kPageIdentity, COptsDlg::kPageIdentity, nullptr);
        dialog.InitDialog();
        COptionDialog& page = *dialog.FindPage(COptsDlg::kPageIdentity);
        SetEditText(page, COptionDialog_Identity::kScreenNameId, c.screenName);
        SetEditText(page, COptionDialog_Identity::kCurrentPasswordId, c.current);
        SetEditText(page, COptionDialog_Identity::kNewPasswordId, c.newPassword);
        SetEditText(page, COptionDialog_Identity::kConfirmId, c.confirm);
        EXPECT_EQ(Edit(page, COptionDialog_Identity::kNewPasswordId).echoMode(), QLineEdit::Password);
        dialog.accept();
        EXPECT_EQ(dialog.result() == IDOK, c.passes);
        EXPECT_EQ(messages, c.message ? std::vector<std::string>{LoadStringResource(c.message).value_or("")}
                                      : std::vector<std::string>{});
        EXPECT_EQ(dialog.IsIdentityChanged(), c.identityChanged);
        // An empty result and a null in the table both become "(none)", so that they can be
        // compared as text.
        EXPECT_EQ(dialog.NewPassword().value_or("(none)"), c.handedOver ? c.handedOver : "(none)");
        EXPECT_EQ(LoadNetworkPassword(settings), "old secret") << "the page itself never stores a password";
        // The cases share one set of settings. The second row stores "Bea"; left there, the "Ann"
        // typed by the next row would count as an identity change, which that row says must not
        // happen.
        settings.SetString("ScreenName", "Ann", true);
    }
}

// The first dialog is opened signed out and accepted unedited; the second is signed in with one
// edited address field. Together they show that disabled controls keep their values and that an
// edit sets the profile flag but not the identity flag.
TEST_F(OptionsFrameTest, ProfilePagesMarkProfileChangesAndAreDisabledWhenSignedOut)
{
    // Value 1 is shown as "Female", which sorting puts at index 0. The list index is thus not the
    // stored value, and saving the index would turn 1 into 0 and report a profile change.
    settings.SetDWORD("UserGender", 1, true);
    session.SetSignedIn(false);
    COptsDlg dialog(settings, COptsDlg::kExtendedBioPages, COptsDlg::kPageMoreAboutMe, nullptr);
    dialog.InitDialog();
    COptionDialog& about = *dialog.FindPage(COptsDlg::kPageMoreAboutMe);
    auto* gender = qobject_cast<QComboBox*>(GetDlgItem(about, COptionDialog_MoreAboutMe::kGenderId));
    ASSERT_NE(gender, nullptr);
    EXPECT_EQ(gender->itemText(0).toStdString(), "Female") << "sorted by label";
    EXPECT_EQ(gender->currentText().toStdString(), "Female");
    EXPECT_FALSE(GetDlgItem(about, COptionDialog_MoreAboutMe::kFullNameId)->isEnabled());
    EXPECT_FALSE(GetDlgItem(about, COptionDialog_MoreAboutMe::kChooseId)->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.result(), IDOK) << "disabled pages still load and save";
    EXPECT_FALSE(dialog.IsProfileChanged());

    session.SetSignedIn(true);
    COptsDlg changed(settings, COptsDlg::kExtendedBioPages, COptsDlg::kPagePAddress, nullptr);
    changed.InitDialog();
    // The edit with this id is the one bound to "UserCity", as the last check shows.
    SetEditText(*changed.FindPage(COptsDlg::kPagePAddress), 11008, "Leeds");
    EXPECT_TRUE(GetDlgItem(*changed.FindPage(COptsDlg::kPagePAddress), 11008)->isEnabled());
    changed.accept();
    EXPECT_TRUE(changed.IsProfileChanged());
    EXPECT_FALSE(changed.IsIdentityChanged());
    EXPECT_EQ(Text("UserCity"), "Leeds");
}

// A page of the template's radio buttons: two in the first group, the third
// starting the next one; and a port edit that clamps to its range.
class RadioPage : public COptionDialog {
public:
    static constexpr int kTemplateId = 39999;
    explicit RadioPage(CLiveOption& options) : COptionDialog(TemplateId(), kBindings, options)
    {
        // Works beside the range in the binding, and both must agree: this one corrects the text
        // when the edit loses focus, while the binding makes validation fail until then.
        UseNumberEdit(kPortId, 1, 65000);
    }
    static constexpr int kFirstId = 201;
    static constexpr int kPortId = 210;

private:
    // A radio binding names just the first button of its group; the option stores the index of the
    // ticked one, so 0 means id 201 and 1 means id 202.
    static constexpr OptionBinding kBindings[] = {
        {"UserGender", OptionBinding::kRadio, kFirstId, -1, OptionBinding::kNoCheck, 0, 0},
        {"ListenPort", OptionBinding::kEdit, kPortId, -1, OptionBinding::kRange, 1, 65000},
        {}};

    static int TemplateId()
    {
        using K = DlgItemKind;
        // The final true on the first and third buttons marks the start of a group. Ids 201 and
        // 202 therefore form one group of two, and 203 opens the next.
        RegisterDialogTemplate({kTemplateId, "Radios", 200, 100,
                                {{kFirstId, K::RadioButton, "first", 5, 5, 80, 10, 0, true},
                                 {kFirstId + 1, K::RadioButton, "second", 5, 20, 80, 10},
                                 {kFirstId + 2, K::RadioButton, "third", 5, 35, 80, 10, 0, true},
                                 {kPortId, K::Edit, "", 5, 50, 80, 12}}});
        return kTemplateId;
    }
};

// Follows the radio binding through load, click, compare and save, then the port edit through a
// failed check, a loss of focus and a passed check.
TEST_F(OptionsFrameTest, ARadioGroupEndsAtTheNextGroupStartAndANumberEditClampsWhenLeft)
{
    const auto button = [](QWidget& page, int id) { return qobject_cast<QAbstractButton*>(GetDlgItem(page, id)); };
    settings.SetDWORD("UserGender", 1, true);
    RadioPage page(settings);
    page.InitDialog();
    EXPECT_TRUE(button(page, RadioPage::kFirstId + 1)->isChecked());
    EXPECT_FALSE(page.IsControlChanged(RadioPage::kFirstId, true));

    button(page, RadioPage::kFirstId)->click();
    EXPECT_FALSE(button(page, RadioPage::kFirstId + 1)->isChecked()) << "a click clears the group's other buttons";
    button(page, RadioPage::kFirstId + 2)->setChecked(true);
    EXPECT_TRUE(button(page, RadioPage::kFirstId)->isChecked()) << "the third button is in another group";
    // The ticked index is now 0 while the option still holds 1.
    EXPECT_TRUE(page.IsControlChanged(RadioPage::kFirstId, true));

    // Qt ignores unticking the checked button of an auto-exclusive group, so this step needs
    // buttons whose grouping is not left to Qt.
    button(page, RadioPage::kFirstId)->setChecked(false);
    // With no button ticked the group counts as index 2, its size. The stored 5 differs from that,
    // so the control is changed, and saving replaces 5 with 2.
    settings.SetDWORD("UserGender", 5, true);
    EXPECT_TRUE(page.IsControlChanged(RadioPage::kFirstId, true)) << "an index beyond the group counts as changed";
    page.SaveControls(RadioPage::kFirstId);
    std::uint32_t stored = 0;
    EXPECT_TRUE(settings.GetDWORD("UserGender", stored));
    EXPECT_EQ(stored, 2U) << "none ticked: the size of the group";

    QWidget* const port = GetDlgItem(page, RadioPage::kPortId);
    SetEditText(page, RadioPage::kPortId, "0");
    EXPECT_FALSE(page.ValidateControls(true, RadioPage::kPortId));
    // The event is sent directly to the edit, so the test does not depend on the window really
    // having the focus. Leaving the edit raises 0 to the lower limit 1.
    QFocusEvent leave(QEvent::FocusOut);
    QCoreApplication::sendEvent(port, &leave);
    EXPECT_EQ(Edit(page, RadioPage::kPortId).text().toStdString(), "1");
    EXPECT_TRUE(page.ValidateControls(true, RadioPage::kPortId));
}

// A picture of the dialog on each of its twelve pages, for people to look
// at: build/options-page-<bit>.png. Every page fits the frame's page area.
TEST_F(OptionsFrameTest, EveryPageOfTheProgramIsDrawnIntoTheBuildFolder)
{
    for (auto& [bit, factory] : m_replaced)
        factory = SetOptionPageFactory(bit, factory); // the program's page (or none) while this test runs
    // The application registers "Media Streams" over its thumbnail view's files.
    const OptionPageFactory applications = SetOptionPageFactory(
        COptsDlg::kPageTranscode, [](CLiveOption& options) -> std::unique_ptr<COptionDialog> {
            // The page is built without a thumbnail view, which is enough for drawing it.
            return std::make_unique<COptionDialog_Transcode>(options, nullptr);
        });
    settings.SetString("UserFullName", "Ann Example", true);
    GetUiTheme().Init();
    COptsDlg dialog(settings, COptsDlg::kAllPages, COptsDlg::kPageIdentity, nullptr);
    dialog.InitDialog();
    dialog.show();
    EXPECT_EQ(dialog.Pages().size(), 12U);
    // Visits 1, 2, 4 and so on up to kPageEditor, so it relies on the page bits having no gaps and
    // on kPageEditor being the highest.
    for (unsigned bit = 1; bit <= COptsDlg::kPageEditor; bit <<= 1) {
        COptionDialog* const page = dialog.FindPage(bit);
        ASSERT_NE(page, nullptr) << bit;
        dialog.SelectPage(*page);
        // The change of page has to be finished before the dialog is grabbed, or the picture could
        // show the page before.
        QCoreApplication::processEvents();
        ASSERT_EQ(dialog.SelectedPage(), page);
        EXPECT_TRUE(page->rect().contains(page->childrenRect())) << bit << ": nothing is cut off";
        const QString file = QString::fromUtf8(BuildPath("BINARY_DIR")) + QStringLiteral("/options-page-%1.png").arg(bit);
        EXPECT_TRUE(dialog.grab().save(file)) << bit;
    }
    (void)SetOptionPageFactory(COptsDlg::kPageTranscode, applications);
    // Must come after the line above: the transcode bit has to hold the program's factory again
    // before this swap reads it, or the map would keep this test's lambda and TearDown would
    // install it for good.
    for (auto& [bit, factory] : m_replaced)
        factory = SetOptionPageFactory(bit, factory);
}

} // namespace
