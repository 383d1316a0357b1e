/*
 * Drives the message dialogs by their commands and checks the answer they end with, the setting a
 * ticked box writes, and what they paint. Most tests build a dialog, call InitDialog to create and
 * fill its controls, tick the box if there is one, and then send a button's id through OnCommand
 * or call reject, so no modal loop is needed. The prompter test does run a modal loop, and a timer
 * closes the box from inside it. The dialogs that keep a key share the fixture's settings, so
 * values written by one step are seen by the next.
 */
#include "core/settings/LiveOption.h"
#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/StringIds.h"
#include "tests/support/windows/PixelCount.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/DialogBanner.h"
#include "ui/controls/DialogPromptView.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/ConfirmLoginDlg.h"
#include "ui/controls/NoProfileDlg.h"
#include "ui/controls/OkDlg.h"
#include "ui/controls/OverwriteDlg.h"
#include "ui/controls/RichReadDlg.h"
#include "ui/controls/RtfViewCtrl.h"
#include "ui/controls/SharePrivateDlg.h"
#include "ui/controls/StaticLink.h"
#include "ui/controls/UpdateErrDlg.h"
#include "ui/controls/YesNoCancelDlg.h"
#include "ui/controls/YesNoDlg.h"
#include "ui/controls/YesNoWarnDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>
#include <memory>
#include <vector>

namespace {

// Holds a fresh settings store for each test, so a key set to zero in one test does not silence a
// dialog in another.
class KeyedMessageDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // The keys start at 1, the value that keeps a question being asked; a zero read later must
        // have been written by the test or by a dialog.
        settings.RegisterDWORD("ShowDownloadHelper", "Application", 1, false);
        settings.RegisterDWORD("DoImageCopy", "Application", 1, false);
        settings.RegisterDWORD("FileDeleteConfirm", "Application", 1, false);
        settings.RegisterDWORD("UploadPrivateCheck", "Application", 1, false);
    }

    std::uint32_t Value(const char* key)
    {
        // 99 is a value no test expects, so a read that leaves the variable untouched also fails
        // the caller's comparison.
        std::uint32_t value = 99;
        EXPECT_TRUE(settings.GetDWORD(key, value));
        return value;
    }

    static void Tick(QWidget& dialog, int checkId)
    {
        auto* check = qobject_cast<QCheckBox*>(GetDlgItem(dialog, checkId));
        // A failed ASSERT returns from Tick alone; the calling test records the failure and
        // carries on.
        ASSERT_NE(check, nullptr);
        // isHidden tells whether the box itself was hidden. isVisible would be false here in any
        // case, since the dialog has not been shown.
        EXPECT_FALSE(check->isHidden());
        check->setChecked(true);
    }

    CLiveOption settings;
};

TEST_F(KeyedMessageDlgTest, AnInformationBoxTickedOnOkIsNotShownAgain)
{
    {
        // The inner scope destroys this dialog before the next one is made on the same key, so the
        // second must take its state from the settings.
        COkDlg dialog(QStringLiteral("Queued."), "ShowDownloadHelper", nullptr, &settings, false);
        dialog.InitDialog();
        Tick(dialog, COkDlg::kCheckId);
        dialog.reject(); // Escape writes nothing
        EXPECT_EQ(Value("ShowDownloadHelper"), 1U);
    }
    COkDlg dialog(QStringLiteral("Queued."), "ShowDownloadHelper", nullptr, &settings, false);
    dialog.InitDialog();
    Tick(dialog, COkDlg::kCheckId);
    EXPECT_TRUE(dialog.OnCommand(IDOK));
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(Value("ShowDownloadHelper"), 0U);

    // Without a key there is nothing to store, so the box that offers to store it is hidden.
    COkDlg keyless(QStringLiteral("Queued."), nullptr, nullptr, &settings, true);
    keyless.InitDialog();
    EXPECT_TRUE(GetDlgItem(keyless, COkDlg::kCheckId)->isHidden());
}

TEST_F(KeyedMessageDlgTest, CancelAndATickedNoKeepTheKeyAndATickedYesStoresZero)
{
    {
        CYesNoCancelDlg dialog(QStringLiteral("Copy them?"), "DoImageCopy", nullptr, &settings);
        dialog.InitDialog();
        Tick(dialog, CYesNoCancelDlg::kCheckId);
        EXPECT_TRUE(dialog.OnCommand(IDCANCEL));
        EXPECT_EQ(dialog.result(), IDCANCEL);
        EXPECT_EQ(Value("DoImageCopy"), 1U);
    }
    // The key is still 1 after the cancelled dialog, so this one starts from the same state with a
    // new, unticked box.
    CYesNoCancelDlg dialog(QStringLiteral("Copy them?"), "DoImageCopy", nullptr, &settings);
    dialog.InitDialog();
    Tick(dialog, CYesNoCancelDlg::kCheckId);
    EXPECT_TRUE(dialog.OnCommand(IDNO));
    EXPECT_EQ(dialog.result(), IDNO);
    EXPECT_EQ(Value("DoImageCopy"), 1U);

    // Cancel and No have both left 1 behind, so the zero read below can come from this Yes alone.
    CYesNoCancelDlg yes(QStringLiteral("Copy them?"), "DoImageCopy", nullptr, &settings);
    yes.InitDialog();
    Tick(yes, CYesNoCancelDlg::kCheckId);
    EXPECT_TRUE(yes.OnCommand(IDYES));
    EXPECT_EQ(Value("DoImageCopy"), 0U);
}

// A long text grows the dialog; the buttons and the box move by half the
// widening so that they stay centred, and the separator spans the new width.
TEST_F(KeyedMessageDlgTest, ALongTextGrowsTheDialogAndKeepsTheButtonsCentred)
{
    const QString shortText = QStringLiteral("Delete it?");
    // The first part is 144 letters without a space, which cannot be wrapped between words; the
    // rest wraps and adds lines.
    const QString longText = QStringLiteral("Averyveryverylongwordwithoutanybreak").repeated(4) +
                             QStringLiteral(" and then a great many more words that need several lines").repeated(6);
    CYesNoWarnDlg small(shortText.toStdString(), "FileDeleteConfirm", nullptr, &settings);
    CYesNoWarnDlg large(longText.toStdString(), "FileDeleteConfirm", nullptr, &settings);
    small.InitDialog();
    large.InitDialog();
    // The short dialog serves as the measure: positions are compared as differences from it, so
    // the test does not depend on fonts or on the template's own numbers.
    const int dx = large.width() - small.width();
    const int dy = large.height() - small.height();
    EXPECT_GT(dy, 0);
    for (const int id : {IDYES, IDNO, CYesNoWarnDlg::kCheckId}) {
        // The halving is in whole pixels: a dialog 60 wider moves its buttons by 30, and one 61
        // wider by 30 as well. Downwards they move by the full growth, since the text above them
        // takes all of it.
        EXPECT_EQ(GetDlgItem(large, id)->x() - GetDlgItem(small, id)->x(), dx / 2) << id;
        EXPECT_EQ(GetDlgItem(large, id)->y() - GetDlgItem(small, id)->y(), dy) << id;
    }
    EXPECT_EQ(GetDlgItem(large, IDC_DIALOG_SEPARATOR)->width() - GetDlgItem(small, IDC_DIALOG_SEPARATOR)->width(), dx);
}

TEST_F(KeyedMessageDlgTest, TheOverwriteProfileAndSignInQuestionsAnswerWithTheirButtons)
{
    COverwriteDlg overwrite(nullptr);
    overwrite.InitDialog();
    EXPECT_TRUE(overwrite.OnCommand(IDCANCEL));
    EXPECT_EQ(overwrite.result(), IDCANCEL);

    CNoProfileDlg profile(nullptr);
    profile.InitDialog();
    EXPECT_TRUE(GetDlgItem(profile, CNoProfileDlg::kCheckId)->isHidden()) << "it keeps no key";
    EXPECT_TRUE(profile.OnCommand(IDYES));
    EXPECT_EQ(profile.result(), IDYES);

    // A new dialog for each answer, so that the result read cannot be left over from the answer
    // before.
    for (const int answer : {IDOK, IDCANCEL}) {
        CConfirmLoginDlg signIn(nullptr);
        signIn.InitDialog();
        EXPECT_TRUE(signIn.OnCommand(answer));
        EXPECT_EQ(signIn.result(), answer);
    }
}

// The notice shows the program's icon; the questions and the update
// failure the warning triangle; the plain yes/no question the notices' "i".
TEST_F(KeyedMessageDlgTest, EachBoxShowsItsIconAtTheTopLeft)
{
    const QColor programArrow(52, 150, 84);
    const QColor warningYellow(255, 210, 40);
    const QColor informationRing(46, 106, 197);
    struct Case {
        // Held by pointer to the common base, because the dialogs are of different classes and
        // widgets cannot be copied into the vector.
        std::unique_ptr<CVadroDlg> dialog;
        QColor colour;
    };
    std::vector<Case> cases;
    // The null key keeps the settings out of this test; what matters here is the picture, not the
    // box.
    cases.push_back({std::make_unique<COkDlg>(QStringLiteral("Done."), nullptr, nullptr, &settings, false), programArrow});
    cases.push_back({std::make_unique<CYesNoWarnDlg>(std::string("Delete?"), nullptr, nullptr, &settings), warningYellow});
    cases.push_back({std::make_unique<CYesNoCancelDlg>(QStringLiteral("Copy?"), nullptr, nullptr, &settings), warningYellow});
    cases.push_back({std::make_unique<COverwriteDlg>(nullptr), warningYellow});
    cases.push_back({std::make_unique<CNoProfileDlg>(nullptr), warningYellow});
    cases.push_back({std::make_unique<CUpdateErrDlg>(QStringLiteral("https://example.net/update"), nullptr), warningYellow});
    cases.push_back({std::make_unique<CYesNoDlg>(IDS_PRODUCT_NAME), informationRing});
    for (Case& c : cases) {
        CVadroDlg& dialog = *c.dialog;
        dialog.InitDialog();
        dialog.show();
        QLabel* icon = nullptr;
        // The icon is recognised by its width of 32 pixels, which tells it from labels that hold
        // text or a picture of another width.
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (!label->pixmap().isNull() && label->pixmap().width() == 32)
                icon = label;
        ASSERT_NE(icon, nullptr) << dialog.windowTitle().toStdString();
        EXPECT_LT(icon->x(), dialog.width() / 4) << dialog.windowTitle().toStdString();
        // Taken from the painted dialog and not from the label's pixmap, so an icon that is
        // covered or not drawn fails too.
        const QImage shown = dialog.grab(icon->geometry()).toImage();
        // More than 30 of the icon's pixels, out of 1024 if it is 32 high, are enough to tell the
        // icons apart. typeid on the reference gives the dialog's real class for the message.
        EXPECT_GT(tulk::test::CountPixels(shown, c.colour), 30)
            << dialog.windowTitle().toStdString() << " " << typeid(dialog).name();
        dialog.hide();
    }
}

// The sign-in question shows the sharing picture (an envelope with a green
// arrow) at its left, beside its text.
TEST_F(KeyedMessageDlgTest, TheSignInQuestionShowsTheSharingPictureBesideItsText)
{
    CConfirmLoginDlg dialog(nullptr);
    dialog.InitDialog();
    dialog.show();
    QLabel* picture = nullptr;
    QLabel* text = nullptr;
    // A label counts as the picture if it has a pixmap; the text is found by its opening words, so
    // a change to that wording has to be made here as well.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->pixmap().isNull())
            picture = label;
        else if (label->text().startsWith(QStringLiteral("To share albums")))
            text = label;
    }
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(picture->pixmap().size(), QSize(77, 30)) << "bitmap 16050";
    EXPECT_LE(picture->geometry().right(), text->geometry().left()) << "the text is beside the picture";
    // The two colours are counted in the same grab; both must be there, so a picture of the right
    // size with the wrong content fails.
    const QImage shown = dialog.grab(picture->geometry()).toImage();
    EXPECT_GT(tulk::test::CountPixels(shown, QColor(40, 150, 60)), 20) << "the arrow";
    EXPECT_GT(tulk::test::CountPixels(shown, QColor(90, 110, 140)), 40) << "the envelope";
}

// The share question names its kind in the banner and the box; OK answers
// Yes and stores the ticked box, a ticked Cancel keeps the question.
TEST_F(KeyedMessageDlgTest, TheShareQuestionKeepsItsKeyUnlessTickedAndOk)
{
    // Both kinds use the same key; neither dialog is answered in this loop, so the key still holds
    // 1 afterwards.
    for (const bool isPrivate : {true, false}) {
        CSharePrivateDlg dialog(isPrivate, "Share it?", "UploadPrivateCheck", nullptr, &settings);
        dialog.InitDialog();
        EXPECT_EQ(dialog.GetBannerText(), isPrivate ? QStringLiteral("About to share a private album")
                                                    : QStringLiteral("About to share a public album"));
        ASSERT_NE(dialog.GetBanner(), nullptr);
        EXPECT_FALSE(dialog.GetBanner()->Bitmap().isNull()) << "the sharing banner's picture";
        EXPECT_EQ(qobject_cast<QCheckBox*>(GetDlgItem(dialog, CSharePrivateDlg::kCheckId))->text(),
                  isPrivate ? QStringLiteral("Do not &warn me again about private sharing")
                            : QStringLiteral("Do not &warn me again about public sharing"));
        // The warning icon at the top left: its yellow triangle, keyed.
        QLabel* icon = nullptr;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (!label->pixmap().isNull() && label->pixmap().width() == 32)
                icon = label;
        ASSERT_NE(icon, nullptr);
        dialog.show();
        // mapTo gives the icon's place in the dialog whatever its direct parent is, whereas
        // geometry is relative to that parent.
        const QImage shown = dialog.grab(QRect(icon->mapTo(&dialog, QPoint(0, 0)), icon->size())).toImage();
        EXPECT_GT(tulk::test::CountPixels(shown, QColor(255, 210, 40)), 150) << "icon 6112";
        // Magenta is the colour the keying takes out; a single pixel of it on screen would mean
        // that the icon was drawn without its transparency.
        EXPECT_EQ(tulk::test::CountPixels(shown, QColor(255, 0, 255)), 0);
    }
    {
        CSharePrivateDlg cancelled(true, "Share it?", "UploadPrivateCheck", nullptr, &settings);
        cancelled.InitDialog();
        Tick(cancelled, CSharePrivateDlg::kCheckId);
        cancelled.reject();
        // Closing this dialog with reject gives IDNO, not IDCANCEL, so callers have one negative
        // answer to test for.
        EXPECT_EQ(cancelled.result(), IDNO);
        EXPECT_EQ(Value("UploadPrivateCheck"), 1U);
    }
    CSharePrivateDlg ok(true, "Share it?", "UploadPrivateCheck", nullptr, &settings);
    ok.InitDialog();
    Tick(ok, CSharePrivateDlg::kCheckId);
    // The accepting button carries the id IDYES, so that is the command to send for OK.
    EXPECT_TRUE(ok.OnCommand(IDYES));
    EXPECT_EQ(ok.result(), IDYES);
    EXPECT_EQ(Value("UploadPrivateCheck"), 0U);

    CSharePrivateDlg keyless(true, "Share it?", nullptr, nullptr, &settings);
    keyless.InitDialog();
    EXPECT_TRUE(GetDlgItem(keyless, CSharePrivateDlg::kCheckId)->isHidden());
}

// Closes the information box once it is up and counts it; after a bounded
// number of tries it stops looking, so a fault cannot hang the test.
int ShowOkAndCount(CLiveOption& settings, const char* key)
{
    int shown = 0;
    // Counts the timer ticks that found no box, which includes ticks after a box was closed.
    int tries = 0;
    QTimer closer;
    closer.setInterval(5);
    // The lambda refers to locals of this function; the timer is a local too, so it stops and
    // disconnects before they are gone.
    QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
        // Ask blocks while its box is open, but the box's own event loop still delivers timer
        // events, so the box can be closed from here.
        if (auto* dialog = dynamic_cast<COkDlg*>(QApplication::activeModalWidget())) {
            ++shown;
            dialog->reject();
        } else if (++tries > 2000) {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* stuck = dynamic_cast<COkDlg*>(widget))
                    stuck->reject();
        }
    });
    // Must start before Ask, which does not return until the box is closed.
    closer.start();
    CDialogPromptView view;
    CPrompter prompter(view, &settings);
    // A notice answers kPromptOk both when its key suppresses it and when the box is rejected, so
    // the count is what tells the two apart.
    EXPECT_EQ(prompter.Ask(Prompt{IDS_PRODUCT_NAME, {}, key, PromptKind::Notice}), kPromptOk);
    return shown;
}

TEST_F(KeyedMessageDlgTest, AKeyedNoticeShowsUnlessItsKeyIsZero)
{
    settings.SetDWORD("ShowDownloadHelper", 0, true);
    EXPECT_EQ(ShowOkAndCount(settings, "ShowDownloadHelper"), 0);
    // Any value but zero shows the notice, so 2 is used here to rule out a comparison with 1.
    settings.SetDWORD("ShowDownloadHelper", 2, true);
    EXPECT_EQ(ShowOkAndCount(settings, "ShowDownloadHelper"), 1);
    // This key was never registered; a key that cannot be read must not hide the notice.
    EXPECT_EQ(ShowOkAndCount(settings, "NotAKey"), 1);
}

TEST_F(KeyedMessageDlgTest, TheReadOnlyTextShowsItsFileAndLinksItsPage)
{
    // Deletes the folder and the file in it when the test ends.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.path().toStdString() + "/";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the dialog reads the file.
    std::ofstream(path + "Policy.rtf") << "{\\rtf1\\ansi We keep your address to ourselves.\\par}";
    CRichReadDlg dialog(IDS_PRODUCT_NAME, nullptr, path);
    // File and link are set before InitDialog, which loads the one and passes the address to the
    // other's control.
    dialog.SetFile("Policy.rtf");
    dialog.SetLink(QStringLiteral("https://example.net/r?id=privacy"));
    dialog.InitDialog();
    EXPECT_TRUE(dialog.Viewer()->toPlainText().contains(QStringLiteral("We keep your address to ourselves.")))
        << dialog.Viewer()->toPlainText().toStdString();
    EXPECT_TRUE(dialog.Viewer()->isReadOnly());
    auto* link = dynamic_cast<CStaticLink*>(GetDlgItem(dialog, CRichReadDlg::kLinkId));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetUrl(), QStringLiteral("https://example.net/r?id=privacy"));

    // A file that is not there leaves the viewer empty, and the dialog still opens.
    CRichReadDlg missing(IDS_PRODUCT_NAME, nullptr, path);
    missing.SetFile("Absent.rtf");
    missing.InitDialog();
    EXPECT_TRUE(missing.Viewer()->toPlainText().isEmpty());
}

} // namespace
