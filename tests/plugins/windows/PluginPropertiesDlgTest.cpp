/*
 * Tests the plug-in settings dialog against real plug-in modules, a settings store and the shared
 * plug-in manager. The fixture loads three modules, which get the handles 4097, 4098 and 4099 in
 * load order, and switches the second off. The tests then follow a setting from Darkroom's window
 * through the dialog into the store and back into a newly loaded Darkroom, and check that a decode
 * on another thread waits while that window is open. Modal windows block their caller, so the code
 * that answers them is queued first.
 */
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/PluginPictureService.h"
#include "media/plugins/ImagePlugins.h"
#include "media/plugins/PluginManager.h"
#include "media/plugins/windows/PluginPropertiesDlg.h"
#include "platform/Registry.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DngWriter.h"
#include "tests/support/TempHome.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/SortHeaderCtrl.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroListCtrl.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QTimer>
#include <QTreeWidgetItem>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

constexpr int kSettingsButton = 12178;

std::string TestModule(int kind)
{
    return std::string(tulk::test::BuildPath("TEST_MODULES")) + "/TestNative" + std::to_string(kind) + ".so";
}

// Darkroom and two of the tests' plug-ins, one switched off and one whose
// name call throws, loaded as the program loads them, over a settings store
// in a home of its own.
class PluginPropertiesDlgTest : public ::testing::Test {
protected:
    // The order matters: the registry is emptied before the store opens its keys in it, and the
    // QApplication exists before the theme or any widget is used.
    void SetUp() override
    {
        platform::RegistryReset();
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
        GetUiTheme().Init();
        m_options.emplace();
        ASSERT_TRUE(m_options->Open("Software\\Project Tulk\\Test", nullptr));
        // The manager is shared by the whole process, so plug-ins still loaded are removed first.
        // The tests rely on handles starting again at 4097.
        m_plugins.UnloadAll();
        ASSERT_EQ(m_plugins.Load(tulk::test::BuildPath("DARKROOM")), 1);
        ASSERT_EQ(m_plugins.Load(TestModule(1)), 1);
        ASSERT_EQ(m_plugins.Load(TestModule(3)), 1);
        ASSERT_EQ(m_plugins.GetCount(), 3u);
        ASSERT_EQ(m_plugins.Kill(4098), PS_Ok);
    }
    void TearDown() override
    {
        // The teardown runs against the order of SetUp, with the application outliving the
        // plug-ins and the store.
        m_plugins.UnloadAll();
        m_options.reset(); // it closes its keys before the registry goes
        m_application.reset();
        platform::RegistryReset();
    }

    // Answers Darkroom's settings window once it shows: sets its check box,
    // runs `whileOpen`, and presses OK.
    static void AnswerDarkroom(bool fastDecode, std::function<void()> whileOpen = {})
    {
        // The lambda copies its values because AnswerDarkroom has returned by the time the timer
        // fires inside the window's event loop. An ASSERT that fails in here leaves only the
        // lambda, and the window then stays open.
        QTimer::singleShot(0, qApp, [fastDecode, whileOpen] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            auto* box = window->findChild<QCheckBox*>(QStringLiteral("fastDecode"));
            ASSERT_NE(box, nullptr);
            box->setChecked(fastDecode);
            // The default argument is an empty std::function, which tests false; calling it would
            // throw.
            if (whileOpen)
                whileOpen();
            window->accept();
        });
    }

    static QString Cell(CVadroListCtrl& list, int row, int column)
    {
        return list.topLevelItem(row)->text(column);
    }

    tulk::test::TempHome m_home;
    // QApplication keeps referring to argc and argv for as long as it lives, so they are members,
    // declared ahead of m_application to be destroyed after it.
    int m_argc = 1;
    // The 15 characters and the closing zero fill the array exactly, so a longer name needs a
    // larger array.
    char m_name[16] = "plugin_settings";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
    std::optional<CLiveOption> m_options;
    PluginManager& m_plugins = GetPluginManager();
};

} // namespace

TEST_F(PluginPropertiesDlgTest, ListsEachNamedPluginWithItsStateAndSettingsFollowTheSelection)
{
    CPluginPropertiesDlg dialog(m_plugins, *m_options, nullptr);
    dialog.show();
    CVadroListCtrl& list = *dialog.GetList();
    // The plug-in whose name call throws has no row, and is switched off.
    ASSERT_EQ(list.topLevelItemCount(), 2);
    EXPECT_EQ(Cell(list, 0, 0), QStringLiteral("RAW Decoder"));
    EXPECT_EQ(Cell(list, 0, 1), QStringLiteral("On"));
    EXPECT_EQ(Cell(list, 1, 0), QStringLiteral("Test native"));
    EXPECT_EQ(Cell(list, 1, 1), QStringLiteral("Off"));
    // The fixture switched off only 4098, so this change comes from the dialog, which met the
    // exception when it asked for the name.
    EXPECT_FALSE(m_plugins.IsActive(4099));
    EXPECT_EQ(list.headerItem()->text(0), QStringLiteral("Plugin"));
    EXPECT_EQ(list.headerItem()->text(1), QStringLiteral("Status"));
    // The column titles show above the rows, in the sort header.
    EXPECT_EQ(list.header(), static_cast<QHeaderView*>(list.SortHeader()));
    // A widget counts as visible only while its parents are shown, so this depends on the show()
    // call above.
    EXPECT_TRUE(list.header()->isVisible());
    EXPECT_GT(list.header()->height(), 0);
    EXPECT_EQ(dialog.GetBannerText(), QStringLiteral("Plugin Settings"));

    // No row has been selected by the test yet, so the dialog itself must have chosen the first
    // one.
    EXPECT_EQ(dialog.GetSelectedHandle(), 4097u);
    QWidget* const settings = GetDlgItem(dialog, kSettingsButton);
    ASSERT_NE(settings, nullptr);
    // The button's state is refreshed by this call, so it is repeated after each change of
    // selection before the state is read.
    dialog.UpdateDialogControls(true);
    EXPECT_TRUE(settings->isEnabled());
    list.DeselectAll();
    dialog.UpdateDialogControls(true);
    EXPECT_FALSE(settings->isEnabled());
    EXPECT_EQ(dialog.GetSelectedHandle(), 0u);

    // The selection is restored so that the saved picture shows a chosen row. The result of saving
    // is ignored, so a failed write doesn't fail the test.
    list.SelectItem(0);
    dialog.UpdateDialogControls(true);
    (void)dialog.grab().save(QString::fromUtf8(tulk::test::BuildPath("BUILD_DIR")) + QStringLiteral("/plugin-settings.png"));
}

TEST_F(PluginPropertiesDlgTest, SettingsKeepThePluginsAnswerAndTheNextStartSendsItBack)
{
    {
        CPluginPropertiesDlg dialog(m_plugins, *m_options, nullptr);
        dialog.show();
        // This must be queued before ShowSettings, which doesn't return until the window has been
        // answered.
        AnswerDarkroom(false);
        dialog.ShowSettings();
    }
    // 9 is neither state of the check box, so a read that leaves the byte alone can't pass for a
    // stored 0.
    std::uint8_t stored = 9;
    // The byte is stored under "RAW Decoder v1.0", while the list shows the same plug-in as "RAW
    // Decoder".
    ASSERT_EQ(m_options->GetBinary("RAW Decoder v1.0", &stored, 1), 1u);
    EXPECT_EQ(stored, 0);

    // A new session loads Darkroom afresh (fast decode on) and hands it the
    // stored byte: its window then opens with the box cleared.
    m_plugins.UnloadAll();
    ASSERT_EQ(m_plugins.Load(tulk::test::BuildPath("DARKROOM")), 1);
    ASSERT_TRUE(SendStoredPluginSettings(m_plugins, 4097, *m_options));
    // It starts as the wrong answer, so the test fails if the timer never gets to look at the
    // window.
    bool shownChecked = true;
    // Capturing by reference works because the notification below returns only after the window
    // has closed, while this variable is still alive.
    QTimer::singleShot(0, qApp, [&shownChecked] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        shownChecked = window->findChild<QCheckBox*>(QStringLiteral("fastDecode"))->isChecked();
        window->reject();
    });
    PluginNotification record;
    record.code = PC_ShowProperties;
    ASSERT_EQ(m_plugins.SendPluginNotification(&record, 4097, 0), PS_Ok);
    EXPECT_FALSE(shownChecked);
}

TEST_F(PluginPropertiesDlgTest, DoubleClickOpensTheSettingsAndDoneCloses)
{
    CPluginPropertiesDlg dialog(m_plugins, *m_options, nullptr);
    dialog.show();
    CVadroListCtrl& list = *dialog.GetList();
    AnswerDarkroom(false);
    // The signal is emitted directly, so the test covers the dialog's reaction to a double click
    // without depending on mouse positions.
    emit list.itemDoubleClicked(list.topLevelItem(0), 0);
    std::uint8_t stored = 9;
    ASSERT_EQ(m_options->GetBinary("RAW Decoder v1.0", &stored, 1), 1u);
    EXPECT_EQ(stored, 0);

    auto* const done = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, IDOK));
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->text(), QStringLiteral("Done"));
    done->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(PluginPropertiesDlgTest, ARawDecodeWaitsWhileTheSettingsWindowIsOpenAndFinishesAfterIt)
{
    // Darkroom is not thread-safe: while its window is open on the UI thread
    // the plug-in lock is held, so a RAW picture decoded on an image thread
    // waits for it, and the UI thread's own enabling and painting go on
    // meanwhile.
    PluginPictureService pictures;
    const CurrentInstance<IPluginPictureDecoder>::Scope current(pictures);
    const std::string raw = (m_home.path() / "camera.CR2").string();
    ASSERT_TRUE(tulk::test::WriteSyntheticDng(raw, 256, 170));
    CPluginPropertiesDlg dialog(m_plugins, *m_options, nullptr);
    dialog.show();
    // The future is declared outside the callback because one made by std::async waits in its
    // destructor. Inside, it would hold the UI thread until the decode ended, and the decode is
    // waiting for the window to close. It also comes after raw, so the thread is finished before
    // the string it refers to goes away.
    std::future<std::pair<int, int>> decoded;
    // True is the failing value, so a callback that never ran can't pass.
    bool decodedWhileOpen = true;
    AnswerDarkroom(true, [&] {
        decoded = std::async(std::launch::async, [&raw] {
            const auto image = CLiveImageDecoder().DecodeToJpeg(raw, CLiveImageDecoder::kNoTransformation, 100, 100,
                                                                32, 80, 0, 0);
            return image ? std::make_pair(image->GetWidth(), image->GetHeight()) : std::make_pair(0, 0);
        });
        // These rounds let paint and other events run on the UI thread while the plug-in lock is
        // held; a UI path that waited for the lock would hang here.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        dialog.UpdateDialogControls(true);
        (void)dialog.grab();
        // A timeout after 300 ms is the expected result: the decode is still waiting.
        decodedWhileOpen = decoded.wait_for(std::chrono::milliseconds(300)) == std::future_status::ready;
    });
    dialog.ShowSettings();
    // An invalid future means the callback never started the decode, and waiting on one is not
    // allowed.
    ASSERT_TRUE(decoded.valid());
    ASSERT_EQ(decoded.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(decodedWhileOpen);
    // The 256 x 170 picture is fitted into 100 x 100: the width becomes 100 and the height 170 x
    // 100 / 256 = 66.4, cut to 66. A failed decode would give 0 x 0.
    EXPECT_EQ(decoded.get(), std::make_pair(100, 66));
}
