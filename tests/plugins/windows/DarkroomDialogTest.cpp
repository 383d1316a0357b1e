/*
 * Loads the Darkroom plug-in into a PluginManager of its own and asks it twice to show its
 * settings. The request blocks while the modal dialog is open, so each answer is queued
 * beforehand. OK must return one settings byte through the record, and Cancel must return none.
 */
#include "media/plugins/PluginManager.h"
#include "tests/support/BuildPaths.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QTimer>

namespace {

// Answers Darkroom's settings dialog once it shows: sets the check box and
// presses OK or Cancel.
void AnswerDialog(bool check, bool accept)
{
    // A zero timer fires only when an event loop runs, here the dialog's own.
    QTimer::singleShot(0, qApp, [check, accept] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->windowTitle().endsWith(QStringLiteral("Darkroom.so Properties")));
        auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("fastDecode"));
        ASSERT_NE(box, nullptr);
        box->setChecked(check);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}

TEST(DarkroomDialog, OkStoresTheCheckBoxAndCancelChangesNothing)
{
    int argc = 1;
    char name[] = "darkroom_dialog";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    PluginManager manager;
    ASSERT_EQ(manager.Load(tulk::test::BuildPath("DARKROOM")), 1);

    PluginNotification record;
    record.code = PC_ShowProperties;
    AnswerDialog(false, true);
    ASSERT_EQ(manager.SendPluginNotification(&record, 4097, 0), PS_Ok);
    ASSERT_EQ(record.param2, 1u);
    ASSERT_EQ(record.param4, 1u);
    EXPECT_EQ(*reinterpret_cast<const std::uint8_t*>(record.param3), 0); // fast decode now off

    // A fresh record keeps the first answer's values from showing up in the checks after Cancel.
    record = PluginNotification{};
    record.code = PC_ShowProperties;
    AnswerDialog(true, false);
    ASSERT_EQ(manager.SendPluginNotification(&record, 4097, 0), PS_Ok);
    EXPECT_EQ(record.param2, 0u);
    EXPECT_EQ(record.param3, 0u);
}

} // namespace
