/*
 * Checks the transcoding notice in its two forms, with and without the question for the connection
 * speed. Each test fills a settings object, builds the dialog over it, works its controls through
 * their ids and then reads the settings back. AsksForSpeed depends on three settings still having
 * their defaults, so the tests change these one at a time or reset them between dialogs. The
 * settings must be registered before a dialog is built, and InitDialog must run before a control
 * is looked up.
 */
#include "ui/account/options/windows/TransHelperDlg.h"

#include "core/settings/LiveOption.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/windows/PixelCount.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/UiTheme.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QString>

#include <cstdint>

namespace {

using tulk::test::BuildPath;

// Holds the settings at the values with which the speed is asked for: speed 1, slots 1 and not
// asked yet.
class TransHelperDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init(); // the program's colours, as the application sets them up
        m_settings.RegisterDWORD("ConnectionType", "Network", 1, false);
        m_settings.RegisterDWORD("TotalSlots", "Network", 1, false);
        m_settings.RegisterDWORD("HasAskedForConnectionType", "Network", 0, false);
        m_settings.RegisterDWORD("HideTranscodeHelper", "Application", 0, false);
    }

    // The 99 is a value no test expects, so a read that leaves it unset cannot pass for a stored
    // answer.
    std::uint32_t Stored(const char* name)
    {
        std::uint32_t value = 99;
        EXPECT_TRUE(m_settings.GetDWORD(name, value));
        return value;
    }

    // Gives null when the dialog has no speed list, which is how a test recognises the notice that
    // does not ask.
    static QComboBox* Speeds(QWidget& dialog)
    {
        return qobject_cast<QComboBox*>(GetDlgItem(dialog, CTransHelperDlg::kSpeedListId));
    }
    static QCheckBox& DoNotShow(QWidget& dialog)
    {
        auto* box = qobject_cast<QCheckBox*>(GetDlgItem(dialog, CTransHelperDlg::kDoNotShowId));
        EXPECT_NE(box, nullptr);
        return *box;
    }

    // Leaves a picture of the dialog in the build directory; a failed save fails the test.
    static void Grab(CTransHelperDlg& dialog, const char* name)
    {
        dialog.show();
        EXPECT_TRUE(dialog.grab().save(QString::fromUtf8(BuildPath("BINARY_DIR")) + QStringLiteral("/") +
                                       QString::fromUtf8(name)));
    }

    CLiveOption m_settings;
};

TEST_F(TransHelperDlgTest, AsksForTheSpeedOnlyWhileItWasNeverAskedNorSet)
{
    struct Case {
        const char* name;
        std::uint32_t value;
    };
    {
        CTransHelperDlg dialog(m_settings, nullptr);
        EXPECT_TRUE(dialog.AsksForSpeed()) << "all three at their defaults";
        dialog.InitDialog();
        ASSERT_NE(Speeds(dialog), nullptr);
        EXPECT_EQ(Speeds(dialog)->count(), 3);
        EXPECT_EQ(Speeds(dialog)->currentIndex(), 1);
        EXPECT_EQ(Speeds(dialog)->itemData(2).toUInt(), 10u) << "the most connections of a LAN";
        EXPECT_EQ(DoNotShow(dialog).text(), QStringLiteral("Do not tell me again"));
        Grab(dialog, "transcode-notice-asking.png");
    }
    // Each case moves one of the three settings off its default, which alone must be enough to
    // drop the question. The settings object is new each time so that no case inherits the change
    // of another.
    for (const Case& c : {Case {"HasAskedForConnectionType", 1}, Case {"ConnectionType", 2}, Case {"TotalSlots", 2}}) {
        CLiveOption settings;
        settings.RegisterDWORD("ConnectionType", "Network", 1, false);
        settings.RegisterDWORD("TotalSlots", "Network", 1, false);
        settings.RegisterDWORD("HasAskedForConnectionType", "Network", 0, false);
        // Registered as 1 here, unlike in the fixture, to show that the check box starts from the
        // stored value.
        settings.RegisterDWORD("HideTranscodeHelper", "Application", 1, false);
        settings.SetDWORD(c.name, c.value, true);
        CTransHelperDlg dialog(settings, nullptr);
        EXPECT_FALSE(dialog.AsksForSpeed()) << c.name;
        dialog.InitDialog();
        EXPECT_EQ(Speeds(dialog), nullptr) << c.name;
        EXPECT_TRUE(DoNotShow(dialog).isChecked()) << "HideTranscodeHelper is set";
        EXPECT_EQ(DoNotShow(dialog).text(), QStringLiteral("Do not explain this again"));
        // Only the first case has the value 1, so the picture is written once.
        if (c.value == 1)
            Grab(dialog, "transcode-notice.png");
    }
}

TEST_F(TransHelperDlgTest, OkStoresTheAnswersAndNeverAsksAgain)
{
    {
        CTransHelperDlg dialog(m_settings, nullptr);
        dialog.InitDialog();
        DoNotShow(dialog).setChecked(true);
        Speeds(dialog)->setCurrentIndex(2);
        (void)dialog.OnCommand(IDOK);
        EXPECT_EQ(dialog.result(), IDOK);
    }
    EXPECT_EQ(Stored("HasAskedForConnectionType"), 1u);
    EXPECT_EQ(Stored("HideTranscodeHelper"), 1u);
    EXPECT_EQ(Stored("ConnectionType"), 2u);
    // The list entry at index 2 carries 10 as its data, yet OK stores just the index as the speed
    // and leaves the slots at 1.
    EXPECT_EQ(Stored("TotalSlots"), 1u);

    // Keeping the preselected speed counts as an answer too.
    m_settings.SetDWORD("HasAskedForConnectionType", 0, true);
    // The speed has to go back to 1 as well, since a speed of 2 would by itself keep the dialog
    // from asking.
    m_settings.SetDWORD("ConnectionType", 1, true);
    {
        CTransHelperDlg dialog(m_settings, nullptr);
        dialog.InitDialog();
        ASSERT_TRUE(dialog.AsksForSpeed());
        DoNotShow(dialog).setChecked(false);
        (void)dialog.OnCommand(IDOK);
    }
    EXPECT_EQ(Stored("HideTranscodeHelper"), 0u);
    // Speed and slots are both 1 again, so only the asked flag written by OK can turn the question
    // off.
    EXPECT_FALSE(CTransHelperDlg(m_settings, nullptr).AsksForSpeed());
}

TEST_F(TransHelperDlgTest, EscapeStoresNothing)
{
    CTransHelperDlg dialog(m_settings, nullptr);
    dialog.InitDialog();
    // Both controls are moved away from the stored values first: had anything been stored, the
    // flag would read 1 and the speed 0.
    DoNotShow(dialog).setChecked(true);
    Speeds(dialog)->setCurrentIndex(0);
    dialog.reject();
    EXPECT_EQ(Stored("HasAskedForConnectionType"), 0u);
    EXPECT_EQ(Stored("HideTranscodeHelper"), 0u);
    EXPECT_EQ(Stored("ConnectionType"), 1u);
}

// Both notices show their picture inside the first frame, at the left of
// the texts: a thumbnail in light gray beside the same in colour.
TEST_F(TransHelperDlgTest, ThePictureOfPreparedFilesStandsInTheFirstFrame)
{
    for (const bool asking : {true, false}) {
        // The asked flag alone switches between the two forms, as the other two settings keep
        // their defaults.
        m_settings.SetDWORD("HasAskedForConnectionType", asking ? 0 : 1, true);
        CTransHelperDlg dialog(m_settings, nullptr);
        ASSERT_EQ(dialog.AsksForSpeed(), asking);
        dialog.InitDialog();
        dialog.show();
        QLabel* picture = nullptr;
        // Labels that only carry text have a null pixmap, so the one with a pixmap is the picture.
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (!label->pixmap().isNull())
                picture = label;
        ASSERT_NE(picture, nullptr) << asking;
        const QWidget* frame = GetDlgItem(dialog, CTransHelperDlg::kPictureFrameId);
        ASSERT_NE(frame, nullptr);
        // A geometry is relative to the parent widget, so this comparison, and the grab below in
        // the dialog's coordinates, rely on picture and frame being direct children of the dialog.
        EXPECT_TRUE(frame->geometry().contains(picture->geometry())) << asking;
        const QImage shown = dialog.grab(picture->geometry()).toImage();
        EXPECT_GT(tulk::test::CountPixels(shown, QColor(206, 206, 206)), 100) << "the gray thumbnail";
        EXPECT_GT(tulk::test::CountPixels(shown, QColor(70, 160, 80)), 100) << "the coloured one";
    }
}

} // namespace
