/*
 * Opens the plugin's modal properties dialog under a real QApplication and checks its title,
 * parent and label from inside the dialog's own event loop, then accepts it so that the blocking
 * call can return.
 */
#include "plugins/tessera/TesseraImpl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>

TEST(TesseraDialog, PropertiesShowAnOwnedBoxThatOkCloses)
{
    int argc = 1;
    char name[] = "tessera_dialog";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QWidget owner;
    bool seen = false;
    // Queued before ShowProperties is called, because that call blocks; the timer fires once the
    // dialog's loop runs.
    QTimer::singleShot(0, qApp, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Properties"));
        EXPECT_EQ(dialog->parentWidget(), &owner);
        auto* text = dialog->findChild<QLabel*>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), QStringLiteral("TODO"));
        dialog->accept();
    });
    auto* plugin = new tessera::TesseraImpl;
    EXPECT_EQ(plugin->ShowProperties(reinterpret_cast<std::uintptr_t>(&owner)), platform::S_OK);
    plugin->Release();
    EXPECT_TRUE(seen);
}
