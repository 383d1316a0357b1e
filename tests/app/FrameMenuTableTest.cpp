/*
 * Checks the main window's menus and shortcut keys in two ways. The first tests compare the
 * installed menu bar, the loaded pop-up menus and the key lookup with tables written out by hand,
 * so a change to a menu or key must be made here too. The later tests send key presses and
 * menu-opening signals through real Qt widgets. Commands then run against a fake host, whose flags
 * set the program's state beforehand and whose recorded calls show what was carried out. The
 * fixture builds all of this anew for each test.
 */
#include "app/FrameAccelerators.h"
#include "app/FrameCommandIds.h"
#include "app/FrameCommands.h"
#include "app/FrameMenuTable.h"
#include "core/settings/LiveOption.h"
#include "tests/app/FakeFrameCommandHost.h"
#include "tests/app/FakeFrameServices.h"
#include "ui/controls/MenuResource.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The menus and keys as the main window's resources give them, written
// apart from the program's table. An item with id 0 is a separator.
struct PartItem {
    // Compared character for character, so the tab before the key name, the ampersand of the
    // mnemonic and any padding spaces count.
    const char* text;
    int id;
};
// One menu with its items in display order. The pop-up menus below leave the title empty, and
// their test does not compare it.
struct PartPopup {
    const char* title;
    std::vector<PartItem> items;
};

// The order is part of the check, since titles and items are compared by position. The
// "<placeholder>" texts are what the items hold before their menu is first opened; the last test
// sees one of them replaced on opening.
const std::vector<PartPopup> kMenuBar = {
    {"&File",
     {{"Sign &In...\tAlt+I", 2144}, {"Sign &Out\tAlt+O", 2146}, {"", 0},
      {"Sign In With a Different Username...\tCtrl+D", 10186}, {"", 0}, {"Manage &Transfers...\tCtrl+M", 2048},
      {"My &Profile and Preferences...       \tCtrl+P", 2049}, {"", 0}, {"E&xit", 57665}}},
    {"&View",
     {{"&Full Screen\tF11", 10254}, {"Select &All\tCtrl+A", 10300}, {"", 0}, {"<placeholder>", 10196},
      {"<placeholder>", 10197}, {"<placeholder>", 10201}, {"", 0}, {"&Show All\tAlt+S", 10225},
      {"&Hide All\tAlt+H", 10214}}},
    {"&Albums",
     {{"Add &Individual Album...\tCtrl+I", 10141}, {"Instant Album &Builder...\tCtrl+B", 2054},
      {"Manage &Watched Folders...\tCtrl+W", 10067}}},
    {"&Share",
     {{"&Share an Album...\tCtrl+S", 4036}, {"", 0}, {"View &Invites Sent...\tCtrl+N", 10144},
      {"&Albums Viewed...", 10145}, {"&Files Viewed...", 10191}}},
    {"&Contacts",
     {{"Find and &Add Contacts...", 10312}, {"", 0}, {"Manage &Groups...", 2060},
      {"Manage &Ignored Contacts...", 2058}}},
    {"&Tools",
     {{"Search for Files...\tCtrl+F", 10077}, {"", 0}, {"Manage &Watermarks...", 10237},
      {"Manage &Plugins...", 10234}, {"&Open Inbox...\tCtrl+O", 10074}, {"", 0},
      {"&Database Maintenance...", 10091}}},
    {"&Help",
     {{"&Help Topics\tF1", 57667}, {"", 0}, {"Technical &Support...", 2050}, {"&Project Tulk Online...", 10083},
      {"", 0}, {"&About Project Tulk...", 57664}}},
};

// Keyed by the number given to LoadMenuResource. A command may have another text here than in the
// menu bar: 2058 is "Manage &Ignored Contacts..." there and "Manage &Ignored List..." here.
const std::vector<std::pair<int, PartPopup>> kPopupMenus = {
    {14225,
     {"",
      {{"&Add Individual Album...", 2009}, {"&Instant Album Builder...", 2054},
       {"Manage &Watched Folders...", 10067}, {"", 0}, {"&Clear Search Results", 2156}}}},
    {7112,
     {"", {{"Find and &Add Contacts...", 10312}, {"", 0}, {"Manage &Groups...", 2060}, {"Manage &Ignored List...", 2058}}}},
    {7142, {"", {{"Open &Project Tulk", 2108}, {"Open &Inbox", 10383}, {"", 0}, {"&Exit", 2107}}}},
};

struct PartKey {
    QKeyCombination key;
    int id;
};

// Several keys may send one command, as Ctrl+C and Ctrl+Insert both send 57634, but a key stands
// here once because a lookup gives a single command.
const std::vector<PartKey> kAccelerators = {
    {Qt::CTRL | Qt::Key_I, 10141},          {Qt::CTRL | Qt::Key_W, 10067},
    {Qt::SHIFT | Qt::Key_F1, 57669},        {Qt::CTRL | Qt::SHIFT | Qt::Key_K, 10381},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_L, 2037}, {Qt::CTRL | Qt::Key_C, 57634},
    {Qt::CTRL | Qt::Key_Insert, 57634},     {Qt::SHIFT | Qt::Key_Delete, 57635},
    {Qt::CTRL | Qt::Key_X, 57635},          {Qt::CTRL | Qt::Key_V, 57637},
    {Qt::SHIFT | Qt::Key_Insert, 57637},    {Qt::ALT | Qt::Key_Backspace, 57643},
    {Qt::CTRL | Qt::Key_Z, 57643},          {Qt::CTRL | Qt::Key_M, 2048},
    {Qt::CTRL | Qt::Key_P, 2049},           {Qt::ALT | Qt::Key_I, 2144},
    {Qt::CTRL | Qt::Key_D, 10186},          {Qt::ALT | Qt::Key_O, 2146},
    {QKeyCombination(Qt::Key_F1), 57667},   {Qt::CTRL | Qt::Key_B, 2054},
    {Qt::CTRL | Qt::Key_L, 10229},          {Qt::CTRL | Qt::Key_R, 10230},
    {Qt::CTRL | Qt::Key_N, 10144},          {Qt::ALT | Qt::Key_1, 2101},
    {Qt::ALT | Qt::Key_2, 2100},            {Qt::ALT | Qt::Key_3, 2098},
    {Qt::ALT | Qt::Key_4, 2099},            {Qt::ALT | Qt::Key_0, 10389},
    {Qt::CTRL | Qt::Key_O, 10074},          {Qt::CTRL | Qt::Key_F, 10077},
    {QKeyCombination(Qt::Key_F11), 10254},  {Qt::ALT | Qt::Key_H, 10214},
    {Qt::CTRL | Qt::Key_A, 10300},          {Qt::ALT | Qt::Key_S, 10225},
    {Qt::ALT | Qt::Key_A, 10196},           {Qt::ALT | Qt::Key_C, 10197},
    {Qt::ALT | Qt::Key_T, 10201},           {Qt::CTRL | Qt::Key_S, 4036},
};

// Returns nothing because ASSERT_EQ needs a void function. A wrong count ends only this helper,
// before the loop could index past the shorter list; the calling test goes on to its next menu.
void ExpectItems(const QMenu& menu, const std::vector<PartItem>& items, const std::string& where)
{
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(static_cast<std::size_t>(actions.size()), items.size()) << where;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QAction* action = actions.at(static_cast<qsizetype>(i));
        // A separator has no text or command to compare, so its kind is the whole check.
        if (items[i].id == 0) {
            EXPECT_TRUE(action->isSeparator()) << where << " item " << i;
            continue;
        }
        EXPECT_EQ(action->text().toStdString(), items[i].text) << where << " item " << i;
        EXPECT_EQ(action->data().toInt(), items[i].id) << where << " item " << i;
    }
}

// The widget with the focus: records the keys that reach it, leaving out
// the presses of the modifier keys themselves.
class KeyRecorder : public QWidget {
public:
    KeyRecorder() { setFocusPolicy(Qt::StrongFocus); }
    std::vector<QKeyCombination> keys;

protected:
    // The base class is not called, so the event stays accepted and a recorded key does not travel
    // on to the parent widget.
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if (key != Qt::Key_Alt && key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Meta)
            keys.push_back(event->keyCombination());
    }
};

class FrameMenuTableTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, not of this list: the application has
    // to exist before any widget, and the host, services and settings before the commands that are
    // given them.
    FrameMenuTableTest() : m_qt(m_argc, m_argv), m_commands(m_host, m_services, m_settings) {}

    // QApplication keeps a reference to the count and uses the argument array for its whole life,
    // so both are members declared ahead of it.
    int m_argc = 1;
    // Nine letters and the terminating zero. It is a writable array because argv takes char*,
    // which a string literal does not convert to.
    char m_name[10] = "app_tests";
    char* m_argv[2] = {m_name, nullptr};
    QApplication m_qt;
    FakeFrameCommandHost m_host;
    FakeFrameServices m_services;
    CLiveOption m_settings;
    CFrameCommands m_commands;
};

TEST_F(FrameMenuTableTest, MenuBarAndPopupMenusAreThoseOfTheResources)
{
    QMenuBar bar;
    CFrameMenuTable::InstallMenuBar(bar, m_commands);
    const QList<QAction*> titles = bar.actions();
    // Stops the test on a wrong count, since the loop below indexes the titles by the expected
    // number.
    ASSERT_EQ(static_cast<std::size_t>(titles.size()), kMenuBar.size());
    for (std::size_t i = 0; i < kMenuBar.size(); ++i) {
        const QAction* title = titles.at(static_cast<qsizetype>(i));
        EXPECT_EQ(title->text().toStdString(), kMenuBar[i].title);
        ASSERT_NE(title->menu(), nullptr);
        ExpectItems(*title->menu(), kMenuBar[i].items, kMenuBar[i].title);
    }
    // The pop-ups are menu resources whose first sub-menu is the one shown.
    for (const auto& [id, popup] : kPopupMenus) {
        const std::unique_ptr<QMenu> menu = LoadMenuResource(id);
        ASSERT_NE(menu, nullptr) << id;
        ASSERT_EQ(menu->actions().size(), 1) << id;
        ASSERT_NE(menu->actions().at(0)->menu(), nullptr) << id;
        ExpectItems(*menu->actions().at(0)->menu(), popup.items, std::to_string(id));
    }
}

TEST_F(FrameMenuTableTest, EveryKeyOfTheAcceleratorTableSendsItsCommand)
{
    // The loop finds keys that are missing or send the wrong command; the count finds keys the
    // program has beyond those listed here.
    EXPECT_EQ(CFrameMenuTable::Accelerators().size(), kAccelerators.size());
    for (const PartKey& key : kAccelerators)
        EXPECT_EQ(CFrameAccelerators::CommandForKey(key.key), key.id) << key.key.toCombined();
    // Zero means that no command belongs to the key.
    EXPECT_EQ(CFrameAccelerators::CommandForKey(Qt::CTRL | Qt::Key_Q), 0);
    // Alt+A is in the table, but an additional Shift makes it a different key.
    EXPECT_EQ(CFrameAccelerators::CommandForKey(Qt::ALT | Qt::SHIFT | Qt::Key_A), 0);
    // The keypad flag is ignored: Alt with the keypad's 1 gives 2101, the same as Alt+1 of the
    // main row.
    EXPECT_EQ(CFrameAccelerators::CommandForKey(QKeyCombination(Qt::KeypadModifier | Qt::AltModifier, Qt::Key_1)), 2101);
}

TEST_F(FrameMenuTableTest, KeysComeBeforeTheMenuBarAndLeaveDisabledCommandsToTheFocus)
{
    QWidget window;
    auto* bar = new QMenuBar(&window);
    CFrameMenuTable::InstallMenuBar(*bar, m_commands);
    auto* focus = new KeyRecorder;
    auto* layout = new QVBoxLayout(&window);
    layout->setMenuBar(bar);
    layout->addWidget(focus);
    new CFrameAccelerators(window, m_commands);
    window.show();
    focus->setFocus();

    // Alt+A is also the mnemonic of "&Albums": the key wins.
    QTest::keyClick(focus, Qt::Key_A, Qt::AltModifier);
    // The command ran, and the empty record checked below shows that the focused widget did not
    // get the key as well.
    EXPECT_TRUE(m_host.albumPaneHidden);
    QTest::keyClick(focus, Qt::Key_4, Qt::AltModifier);
    EXPECT_EQ(m_host.Count("SetThumbStyle 4"), 1);
    EXPECT_TRUE(focus->keys.empty());

    // Copy has no handler, and sign-in is disabled while signed in: both keys
    // go on to the focus.
    m_host.signedIn = true;
    QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(focus, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(m_host.Count("SignIn 10"), 0);
    // Exactly the two keys whose commands could not run. The assertion also guards the indexing
    // that follows.
    ASSERT_EQ(focus->keys.size(), 2u);
    EXPECT_EQ(focus->keys[0], Qt::CTRL | Qt::Key_C);

    // Keys of another window are not the frame's.
    QDialog dialog;
    auto* inDialog = new KeyRecorder;
    (new QVBoxLayout(&dialog))->addWidget(inDialog);
    dialog.show();
    // The dialog is a top-level window without a parent. Its recorder gets the Alt+A, and the pane
    // stays as the first Alt+A left it.
    QTest::keyClick(inDialog, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(m_host.albumPaneHidden);
    EXPECT_EQ(inDialog->keys.size(), 1u);
}

// Ctrl+A selects the thumbnails, except in a text field with the focus (the
// search field), which keeps it, and the focus, for its own text.
TEST_F(FrameMenuTableTest, ATextFieldKeepsItsEditingKeys)
{
    QWidget window;
    auto* other = new KeyRecorder;
    auto* field = new QLineEdit(QStringLiteral("photo"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(other);
    layout->addWidget(field);
    new CFrameAccelerators(window, m_commands);
    window.show();
    // Select All is enabled only over thumbnails. Without this flag Ctrl+A would pass on to the
    // focus and the first count would stay at zero.
    m_host.thumbView = true;

    other->setFocus();
    QTest::keyClick(other, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(m_host.Count("SelectAllThumbs"), 1);

    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    // Still the one call made from the other widget; this Ctrl+A selected the field's own text
    // instead.
    EXPECT_EQ(m_host.Count("SelectAllThumbs"), 1);
    EXPECT_EQ(field->selectedText(), QStringLiteral("photo"));
    // Typing replaces the selection, so "photo" becomes "Road". Had the selection or the focus
    // been lost, the text would not end up as "Road" alone.
    QTest::keyClicks(field, QStringLiteral("Road"));
    EXPECT_EQ(field->text(), QStringLiteral("Road"));
    // Keys of the frame's other commands stay the frame's, Ctrl+D among them
    // (a delete key of the field under the X11 bindings).
    QTest::keyClick(field, Qt::Key_4, Qt::AltModifier);
    EXPECT_EQ(m_host.Count("SetThumbStyle 4"), 1);
    // With the cursor at the start, a Ctrl+D taken by the field as delete would leave "oad". At
    // the end of the text there would be nothing to delete, and the check below could not notice
    // it.
    field->home(false);
    QTest::keyClick(field, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(m_host.Count("RequestSwitchUser"), 1);
    EXPECT_EQ(field->text(), QStringLiteral("Road"));
}

TEST_F(FrameMenuTableTest, OpeningAPopupAsksTheUpdateHandlers)
{
    QMenuBar bar;
    CFrameMenuTable::InstallMenuBar(bar, m_commands);
    // Finds a menu by its place in the bar, counted from zero: 0 is File, 1 is View and 5 is
    // Tools. A menu inserted before these shifts the numbers.
    const auto popup = [&bar](int index) { return bar.actions().at(index)->menu(); };
    const auto find = [](QMenu* menu, int id) -> QAction* {
        for (QAction* action : menu->actions()) {
            if (action->data().toInt() == id)
                return action;
        }
        return nullptr;
    };

    m_host.signedIn = true;
    // Qt emits this signal just before a menu appears. Emitting it by hand runs the update without
    // putting a menu on the screen.
    emit popup(0)->aboutToShow();
    EXPECT_FALSE(find(popup(0), ID_SIGN_IN)->isEnabled());
    EXPECT_TRUE(find(popup(0), ID_SIGN_OUT)->isEnabled());
    EXPECT_TRUE(find(popup(0), ID_APP_EXIT)->isEnabled());

    m_host.signingIn = true;
    emit popup(5)->aboutToShow();
    EXPECT_FALSE(find(popup(5), ID_DATABASE_MAINTENANCE)->isEnabled());
    EXPECT_FALSE(find(popup(5), ID_PLUGINS)->isEnabled());
    m_host.signingIn = false;
    m_services.plugins = 1;
    // The states are refreshed on opening, so the menu is opened again after the host and services
    // change.
    emit popup(5)->aboutToShow();
    EXPECT_TRUE(find(popup(5), ID_DATABASE_MAINTENANCE)->isEnabled());
    EXPECT_TRUE(find(popup(5), ID_PLUGINS)->isEnabled());

    // Full screen only over a picture, Select All only over thumbnails.
    m_host.pictureView = true;
    emit popup(1)->aboutToShow();
    EXPECT_TRUE(find(popup(1), ID_FULL_SCREEN)->isEnabled());
    EXPECT_FALSE(find(popup(1), ID_SELECT_ALL)->isEnabled());
    // The pane is showing in this test, so the item offers to hide it, and the new text carries
    // its key after the tab.
    EXPECT_EQ(find(popup(1), ID_TOGGLE_ALBUM_PANE)->text().toStdString(), "Hide &Albums Pane\tAlt+A");
}

} // namespace
