/*
 * Drives the message dialogs without a user. Most tests install a runner with SetMessageDlgRunner,
 * which receives the built dialog in place of a modal run, or construct the dialog directly and
 * read its fields and child widgets. One test leaves the runner unset and lets a timer press OK
 * from inside the modal loop. The runner is state shared across tests, so the fixture drops it
 * after each one.
 */
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/OkDlg.h"
#include "ui/controls/YesNoCancelDlg.h"
#include "ui/controls/YesNoWarnDlg.h"
#include "core/text/StringIds.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QAbstractButton>
#include <QImage>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace {

class MessageDlgTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    // The runners capture locals of a test body by reference; one left installed would write to
    // dead variables when a later test shows a dialog.
    void TearDown() override { SetMessageDlgRunner({}); }
};

} // namespace

TEST_F(MessageDlgTest, InjectedRunnerSeesTheDialog)
{
    QString seenText, seenBanner, seenTitle;
    int seenBitmap = 0;
    SetMessageDlgRunner([&](CMessageDlg& dialog) {
        seenText = dialog.MessageText();
        seenBanner = dialog.GetBannerText();
        seenTitle = dialog.windowTitle();
        seenBitmap = dialog.BannerBitmapId();
    });
    // The runner returns nothing, yet the call gives 0, the same result as the modal run ended
    // with OK further down.
    EXPECT_EQ(ShowMessageDlgText("The transfer failed.", IDB_MESSAGE_BANNER), 0);
    EXPECT_EQ(seenText, QStringLiteral("The transfer failed."));
    EXPECT_EQ(seenBanner, QStringLiteral("Project Tulk"));
    EXPECT_EQ(seenTitle, QStringLiteral("Project Tulk"));
    EXPECT_EQ(seenBitmap, IDB_MESSAGE_BANNER);
}

TEST_F(MessageDlgTest, StringTableMessages)
{
    QString seenText = QStringLiteral("not run");
    SetMessageDlgRunner([&](CMessageDlg& dialog) { seenText = dialog.MessageText(); });
    EXPECT_EQ(ShowMessageDlg(IDS_PRODUCT_NAME, IDB_MESSAGE_BANNER), 0);
    EXPECT_EQ(seenText, QStringLiteral("Project Tulk"));
    // An id with no string still shows a dialog, with an empty message. seenText held the product
    // name before this call, so only a second run of the runner can have emptied it.
    EXPECT_EQ(ShowMessageDlg(4'000'000'000u, IDB_MESSAGE_BANNER), 0);
    EXPECT_EQ(seenText, QString());
}

TEST_F(MessageDlgTest, MessageIsPlainText)
{
    CMessageDlg dialog("<b>bold</b> <img src=\"http://example.invalid/x.png\">", IDB_MESSAGE_BANNER);
    const QString text = dialog.MessageText();
    EXPECT_EQ(text, QStringLiteral("<b>bold</b> <img src=\"http://example.invalid/x.png\">"));
    dialog.InitDialog();
    auto* label = qobject_cast<QLabel*>(GetDlgItem(dialog, IDC_DIALOG_TEXT));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), text);
    // QLabel::text() returns its source string in either format, so the comparison above would
    // pass for rich text too. The format is what shows that the tags are displayed as typed.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(MessageDlgTest, ModalRunEndsWithOk)
{
    // Presses OK once the modal dialog is up; gives up (closing every dialog)
    // after a bounded number of tries so a fault cannot hang the test.
    int tries = 0;
    bool pressedOk = false;
    // ShowMessageDlgText blocks until the dialog closes, so the press has to come from a timer
    // that fires within the dialog's own event loop.
    QTimer presser;
    presser.setInterval(10);
    QObject::connect(&presser, &QTimer::timeout, &presser, [&] {
        // Before the dialog is up there is no active modal widget; the cast then gives null and
        // the tick counts as a try.
        if (auto* dialog = dynamic_cast<CMessageDlg*>(QApplication::activeModalWidget())) {
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
                if (button->text() == QStringLiteral("OK")) {
                    pressedOk = true;
                    // The click can end the dialog, so the flag is set first and the handler
                    // returns without touching the buttons again.
                    button->click();
                    return;
                }
            }
        }
        // 1000 tries at 10 ms are about ten seconds. Rejecting the dialogs unblocks the call
        // below, and pressedOk, still false, then fails the test.
        if (++tries > 1000) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(widget))
                    dialog->reject();
            }
        }
    });
    presser.start();
    EXPECT_EQ(ShowMessageDlgText("Done.", IDB_MESSAGE_BANNER), 0);
    presser.stop();
    EXPECT_TRUE(pressedOk);
}

// The notices' icon at their top left is a sign, not an empty ring: inside
// its ring it has ink of the ring's colour (the information sign's "i").
TEST_F(MessageDlgTest, TheNoticesIconShowsItsSign)
{
    std::vector<std::unique_ptr<CVadroDlg>> notices;
    notices.push_back(std::make_unique<CMessageDlg>("The transfer failed.", IDB_MESSAGE_BANNER));
    notices.push_back(std::make_unique<COkDlg>(QStringLiteral("Done."), nullptr, nullptr, nullptr, false));
    notices.push_back(std::make_unique<CYesNoWarnDlg>(std::string("Delete?"), nullptr, nullptr, nullptr));
    notices.push_back(std::make_unique<CYesNoCancelDlg>(QStringLiteral("Copy?"), nullptr, nullptr, nullptr));
    for (const auto& notice : notices) {
        notice->InitDialog();
        SCOPED_TRACE(notice->windowTitle().toStdString());
        QImage icon;
        for (const QLabel* label : notice->findChildren<QLabel*>())
            if (!label->pixmap().isNull() && label->pixmap().size() == QSize(32, 32))
                icon = label->pixmap().toImage();
        ASSERT_FALSE(icon.isNull());
        // The ring's colour is taken from the icon itself, at its top centre, so the test needs no
        // fixed colour.
        const QRgb ring = icon.pixel(16, 1);
        int ink = 0;
        // Counts the ring's colour in the inner 20 x 20 square, columns and rows 6 to 25. An empty
        // ring would give about 0 of 400 pixels; the sign must give more than 40.
        for (int y = 6; y < 26; ++y)
            for (int x = 6; x < 26; ++x)
                ink += icon.pixel(x, y) == ring ? 1 : 0;
        EXPECT_GT(ink, 40);
    }
}
