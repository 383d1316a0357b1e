// The protocol's headers first: they name a parameter as Qt's keyword
// macros do ("slots").
#include "tests/ui/people/ChatTestSupport.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/runtime/CurrentInstance.h"
#include "core/xml/XmlDocument.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "netcore/requests/ContactHelpers.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/HoldCmd.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/people/InboxFixture.h"
#include "tests/ui/people/StoredThumbnail.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/UrlOpener.h"
#include "ui/controls/VadroButton.h"
#include "ui/controls/menus/MenuXP.h"
#include "ui/people/ChatLog.h"
#include "ui/people/windows/ChatWnd.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

using namespace tulk::test;

namespace {

const std::string kBob(32, 'B');

// What the history document holds: its anchors' targets and its pictures'
// names, in order.
struct HistoryParts {
    std::vector<QString> anchors;
    std::vector<QString> pictures;
    bool anyBold = false;
};

// Walks the document block by block and fragment by fragment, a fragment being a run of text in
// one format. Pictures are tested first, so a picture inside a link counts as a picture and not as
// an anchor. A link whose text changes format midway would add its target once for each fragment,
// which matters to tests that count anchors.
HistoryParts Parts(const QTextDocument& document)
{
    HistoryParts parts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                parts.pictures.push_back(format.toImageFormat().name());
            else if (format.isAnchor())
                parts.anchors.push_back(format.anchorHref());
        }
    }
    return parts;
}

// The session's local picture dispatcher, which decodes the invitations'
// pictures.
struct RunningPictures {
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor. A failed start is reported, but the test runs on.
    RunningPictures() { EXPECT_TRUE(images.Start()); }
    ~RunningPictures() { DispatchStop(&images); }
    // Declared before the scope that refers to it, so it is built first and destroyed last; the
    // current instance does not outlast the dispatcher.
    ImageDispatch images;
    CurrentInstance<ImageDispatch>::Scope current{images};
};

// Opens chat windows with one contact, kBob, over the inbox database, and takes the place of the
// person at the screen: message boxes, opened addresses, log file questions and closed windows end
// up in vectors that the tests compare. Settings and the contact's status are in place before a
// test calls Open.
class ChatWndTest : public InboxFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        InboxFixture::SetUp();
        // "0001" lets the member send; a test that sets "0000" gets the message about having to be
        // online instead.
        Settings().RegisterString("OnlineStatus", "Profile", "0001", false);
        Settings().RegisterDWORD("ChatTimestamp", "Application", 0, false);
        Settings().RegisterString("LastChatLogFile", "Application", "", false);
        Settings().RegisterString("LastSelectedAlbumGuid", "Application", "", false);
        AddContact(kBob, "0002");
        SetStatus("0001");
        // The message is noted and the runner returns at once, so no box waits for a click. This
        // runner and the opener below capture the fixture, so TearDown has to put the previous
        // ones back before the fixture goes.
        m_previousRunner = SetMessageDlgRunner([this](CMessageDlg& dialog) {
            m_messages.push_back(dialog.MessageText().toStdString());
        });
        m_previousOpener = SetUrlOpener([this](const QString& url) {
            m_opened.push_back(url.toStdString());
            return true;
        });
        // The process id keeps test processes that run side by side from writing to the same
        // chat.txt.
        m_dir = std::filesystem::temp_directory_path() / ("chatwnd-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        // The window goes first, while the settings and the fixture its callbacks refer to are
        // still there. If it has already been deleted the pointer is null, and deleting null does
        // nothing.
        delete m_window.data();
        (void)SetMessageDlgRunner(m_previousRunner);
        (void)SetUrlOpener(m_previousOpener);
        std::filesystem::remove_all(m_dir);
        InboxFixture::TearDown();
    }
    // Writes straight into the contact's record. Tests of the banner call it before Open; the
    // invitation test calls it on an open window and expects the next click to see the new status.
    // The assertion inside leaves only this helper, not the test that called it.
    void SetStatus(const std::string& status)
    {
        CLiveObjectPtr<CLiveObject> contact;
        contact.Attach(FindContactObject(kBob.c_str()));
        ASSERT_NE(ContactRecord(contact.get()), nullptr);
        ContactRecord(contact.get())->StatusFlag.SetValue(status);
    }
    // m_window follows the window opened last, and that is the one TearDown deletes. A test that
    // makes another window by other means has to delete it itself.
    CChatWnd& Open()
    {
        CChatWnd::Services services;
        services.settings = &Settings();
        // Answers the question for a log file without a dialog, with the same path each time, and
        // notes which path was offered as the starting point.
        services.askLogFile = [this](QWidget*, const std::string& initial) {
            m_initialLogFiles.push_back(initial);
            return (m_dir / "chat.txt").string();
        };
        services.closed = [this](const std::string& guid) { m_closed.push_back(guid); };
        m_window = CreateChatWindow(GetUiTheme(), kBob, std::move(services));
        return *m_window;
    }
    // Sends the press and the release directly, then lets queued events run, so the effect can be
    // checked as soon as this returns. Qt's text boxes insert the event's text and not its key
    // code: a letter needs both, while Return and End do without text.
    static void Press(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(&widget, &release);
        QApplication::processEvents();
    }
    // Counts the contact's rows in the table. DB_IsBlockedContact answers 1 here however many
    // there are, so only a count can show that a contact was added twice.
    static int BlockedRows()
    {
        const CT_BlockedContacts row;
        return DB_CountDBMatches(&row, &row.UserGUID, kBob);
    }

    // Becomes null by itself when the window is deleted, so a window that closes on its own leaves
    // no dangling pointer.
    QPointer<CChatWnd> m_window;
    MessageDlgRunner m_previousRunner;
    UrlOpener m_previousOpener;
    std::vector<std::string> m_messages, m_opened, m_closed, m_initialLogFiles;
    std::filesystem::path m_dir;
};

TEST_F(ChatWndTest, MessagesArePlainTextWithLinkAnchorsAndEmoticonPictures)
{
    CChatWnd& window = Open();
    EXPECT_EQ(window.windowTitle().toStdString(), "alias B - Project Tulk Chat");
    EXPECT_FALSE(window.windowIcon().pixmap(32, 32).isNull()) << "the program's icon";
    EXPECT_TRUE(window.History().isReadOnly());
    EXPECT_TRUE(window.History().toPlainText().contains(QStringLiteral("Conversation area:")));

    // One line carries four cases: markup, an image tag, an address without a scheme and an
    // emoticon. Exactly one anchor and one picture may come of it.
    window.ShowIncomingMessage("<b>bold</b> <img src=\"x.png\"> www.example.com :-||");
    const QString text = window.History().toPlainText();
    EXPECT_FALSE(text.contains(QStringLiteral("Conversation area:")));
    EXPECT_TRUE(text.contains(QStringLiteral("<b>bold</b> <img src=\"x.png\">")))
        << "markup shows as typed";
    const HistoryParts parts = Parts(*window.History().document());
    ASSERT_EQ(parts.anchors.size(), 1u);
    ASSERT_EQ(parts.pictures.size(), 1u) << "\":-||\" is one picture and no remote one is loaded";
    const QVariant face = window.History().document()->resource(QTextDocument::ImageResource, QUrl(parts.pictures[0]));
    EXPECT_FALSE(face.value<QImage>().isNull()) << "the emoticon is our own picture";

    emit window.History().anchorClicked(QUrl(parts.anchors[0]));
    EXPECT_EQ(m_opened, std::vector<std::string> {"http://www.example.com"});
}

// A time typed in a line reads as typed on the member's side and on the
// contact's, while the faces around it are still faces.
TEST_F(ChatWndTest, ATimeInALineKeepsItsColonsOnBothSides)
{
    CChatWnd& window = Open();
    window.Input().setPlainText(QStringLiteral(":) back at 00:09:05"));
    Press(window.Input(), Qt::Key_End); // a key in the box enables Send
    Press(window.Input(), Qt::Key_Return);
    window.ShowIncomingMessage("ok, 00:09:05 it is :-)");
    const QString text = window.History().toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral(" back at 00:09:05\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ok, 00:09:05 it is "))) << text.toStdString();
    // One picture stands for the member's ":)" and one for the contact's ":-)". A third would mean
    // that a piece of "00:09:05" had been taken for a face.
    EXPECT_EQ(Parts(*window.History().document()).pictures.size(), 2u) << "the two smiles and nothing more";
}

TEST_F(ChatWndTest, EnterSendsAndShiftEnterBreaksTheLine)
{
    CChatWnd& window = Open();
    EXPECT_FALSE(window.SendButton().isEnabled());
    Press(window.Input(), Qt::Key_H, Qt::NoModifier, QStringLiteral("h"));
    EXPECT_TRUE(window.SendButton().isEnabled());
    // Shift and Return add a line break, so "h" and "i" become "h\ni" in the box. The plain Return
    // further down sends that text, empties the box and disables Send again. In the history only
    // the first line carries the three-space indent.
    Press(window.Input(), Qt::Key_Return, Qt::ShiftModifier);
    Press(window.Input(), Qt::Key_I, Qt::NoModifier, QStringLiteral("i"));
    EXPECT_EQ(window.Input().toPlainText(), QStringLiteral("h\ni"));
    Press(window.Input(), Qt::Key_Return);
    EXPECT_TRUE(window.Input().toPlainText().isEmpty());
    EXPECT_TRUE(window.History().toPlainText().contains(QStringLiteral("says:")));
    EXPECT_TRUE(window.History().toPlainText().contains(QStringLiteral("   h\ni")));
    EXPECT_FALSE(window.SendButton().isEnabled());

    // Goes offline with text in the box. SendInput must refuse with a message and leave the text
    // there, so that nothing typed is lost.
    Settings().SetString("OnlineStatus", "0000", true);
    window.Input().setPlainText(QStringLiteral("kept"));
    window.SendInput();
    EXPECT_EQ(m_messages, std::vector<std::string> {"You must be online to use this feature."});
    EXPECT_EQ(window.Input().toPlainText(), QStringLiteral("kept"));
}

TEST_F(ChatWndTest, TheBannerAndButtonsFollowTheContact)
{
    // Set before Open, so the banner and the disabled controls are there from the start, without a
    // change of status while the window is open.
    SetStatus("0004");
    CChatWnd& window = Open();
    EXPECT_EQ(window.Banner().text().toStdString(), "alias B does not want to receive chat messages right now.");
    EXPECT_FALSE(window.Input().isEnabled());
    EXPECT_FALSE(window.SendFileButton().isEnabled());
    window.SendFile(); // stops without a word while the contact is unavailable
    EXPECT_TRUE(m_messages.empty());
}

// The window's menus show in the program's flat look, and the buttons'
// pictures without the art's magenta key colour.
TEST_F(ChatWndTest, TheMenusShowFlatAndTheButtonPicturesWithoutTheirKeyColour)
{
    CChatWnd& window = Open();
    window.show();
    for (QAction* const item : window.menuBar()->actions()) {
        QMenu* const menu = item->menu();
        // An action without a submenu returns null here, so every entry of the menu bar must carry
        // a menu.
        ASSERT_NE(menu, nullptr);
        menu->popup(window.mapToGlobal(QPoint(10, 10)));
        QApplication::processEvents();
        EXPECT_TRUE(CMenuXP::IsOwnerDrawn(*menu)) << menu->title().toStdString();
        menu->hide();
    }
    // The pictures lie on the buttons' right halves, clear of the skins'
    // rounded corners.
    for (CVadroButton* const button : {&window.SendAlbumButton(), &window.SendFileButton()}) {
        // Scans the right half of the button less a rim of 4 pixels. On a button 100 wide and 30
        // high that is columns 50 to 95 and rows 4 to 25. A single pixel of pure magenta fails the
        // test.
        const QImage shot = button->grab().toImage();
        int magenta = 0;
        for (int y = 4; y < shot.height() - 4; ++y)
            for (int x = shot.width() / 2; x < shot.width() - 4; ++x)
                magenta += shot.pixel(x, y) == qRgb(255, 0, 255) ? 1 : 0;
        EXPECT_EQ(magenta, 0);
    }
}

// A right-click on the history or the input box opens the Edit menu's
// commands in the program's flat look; those that change text are offered
// only in the input box.
TEST_F(ChatWndTest, TheRightClickMenuHoldsTheEditCommandsOfTheClickedBox)
{
    CChatWnd& window = Open();
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    // Gives the history a known text, so that the Select All chosen below has something to select
    // and the result can be compared.
    window.History().setPlainText(QStringLiteral("said before"));
    struct Shown {
        std::vector<std::string> items;
        std::vector<bool> enabled;
        bool flat = false;
    };
    std::vector<Shown> shown;
    // Stands in for showing the popup: it notes the items, their state and the look, then returns
    // Select All as if the member had picked it. The selections compared at the end show that the
    // command reached the box that was clicked.
    const PopupMenuRunner previous = SetPopupMenuRunner([&shown](QMenu& popup, QPoint) -> QAction* {
        Shown menu;
        menu.flat = CMenuXP::IsOwnerDrawn(popup);
        QAction* selectAll = nullptr;
        for (QAction* const action : popup.actions()) {
            menu.items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
            menu.enabled.push_back(action->isEnabled());
            if (action->text() == QStringLiteral("&Select All"))
                selectAll = action;
        }
        shown.push_back(menu);
        return selectAll;
    });
    // The box gets the focus first, as a real click would give it. The event goes to the viewport,
    // because that is the widget of a scroll area that lies under the mouse.
    const auto rightClick = [](QAbstractScrollArea& box) {
        box.setFocus();
        QApplication::processEvents();
        const QPoint at(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, box.viewport()->mapToGlobal(at));
        QApplication::sendEvent(box.viewport(), &event);
        QApplication::processEvents();
    };
    rightClick(window.History());
    window.Input().setPlainText(QStringLiteral("typed"));
    rightClick(window.Input());
    // Put back here because the runner refers to the local vector of menus, which is gone once the
    // test returns.
    SetPopupMenuRunner(previous);
    // Walking the menu bar with the keys takes the focus to it: the Edit
    // menu still offers what the input box it came from can do.
    window.menuBar()->setFocus(Qt::MenuBarFocusReason);
    QApplication::processEvents();
    // The Edit menu is found by its place, second in the bar, and its first item is Undo. Undo is
    // disabled for the history, so finding it enabled shows that the menu still goes by the input
    // box.
    QMenu* const edit = window.menuBar()->actions().at(1)->menu();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->actions().at(0)->isEnabled()) << edit->actions().at(0)->text().toStdString();

    ASSERT_EQ(shown.size(), 2u);
    const std::vector<std::string> items {"&Undo", "-", "Cu&t", "&Copy", "&Paste", "&Delete\tDel", "-", "&Select All"};
    for (const Shown& menu : shown) {
        EXPECT_EQ(menu.items, items);
        EXPECT_TRUE(menu.flat);
    }
    // Separators are listed too and report themselves as enabled, which accounts for the true at
    // the second and seventh places.
    EXPECT_EQ(shown[0].enabled, (std::vector<bool> {false, true, false, true, false, false, true, true}))
        << "in the history only Copy and Select All";
    // The text came from setPlainText, which clears Qt's undo history, and still Undo is expected
    // to be enabled: the state follows the kind of box, not whether there is something to undo.
    EXPECT_EQ(shown[1].enabled, (std::vector<bool> {true, true, true, true, true, true, true, true}));
    EXPECT_EQ(window.History().textCursor().selectedText(), QStringLiteral("said before"));
    EXPECT_EQ(window.Input().textCursor().selectedText(), QStringLiteral("typed"));
}

// The history and the input box write in the theme's chat font; the
// placeholder is drawn in the theme's colour for it.
TEST_F(ChatWndTest, TheBoxesWriteInTheThemesFontAndThePlaceholderInItsColour)
{
    GetUiTheme().Init();
    CChatWnd& window = Open();
    EXPECT_EQ(window.History().font(), GetUiTheme().GetFont(8));
    EXPECT_EQ(window.Input().font(), GetUiTheme().GetFont(8));

    // Returns the text colour of the first fragment that holds the placeholder. Without a
    // placeholder it returns an invalid colour, which equals no valid theme colour, so a missing
    // placeholder does not pass for a match.
    const auto placeholderColour = [](const QTextDocument& document) {
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().text().contains(QStringLiteral("Conversation area:")))
                    return it.fragment().charFormat().foreground().color();
        return QColor();
    };
    EXPECT_EQ(placeholderColour(*window.History().document()), GetUiTheme().GetColor(80));
    // A theme of other colours: the placeholder follows it.
    UiTheme plain;
    CChatWnd::Services services;
    services.settings = &Settings();
    QPointer<CChatWnd> other = CreateChatWindow(plain, kBob, std::move(services));
    ASSERT_FALSE(other.isNull());
    EXPECT_EQ(placeholderColour(*other->History().document()), plain.GetColor(80));
    // TearDown knows only m_window, so this second window is deleted by hand, while the theme it
    // was made with still exists.
    delete other.data();
}

// Coming back to the front, the window gives the focus to the input box,
// also when the history had it before.
TEST_F(ChatWndTest, TheInputBoxTakesTheFocusWhenTheWindowComesToTheFront)
{
    CChatWnd& window = Open();
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    window.History().setFocus();
    QApplication::processEvents();
    // Without this check the test could pass merely because the input box had the focus all along.
    ASSERT_EQ(QApplication::focusWidget(), &window.History());
    // The two events sent by hand stand for another window coming to the front and this one coming
    // back, so the test does not hang on how the desktop switches windows.
    QEvent deactivated(QEvent::WindowDeactivate);
    QApplication::sendEvent(&window, &deactivated);
    QEvent activated(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activated);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), &window.Input());
}

// The window lies on the theme's gradient, the input and the pictures in
// rounded frames of colour 81 filled with brush 5; the banner is framed in
// pen 9 on brush 10.
TEST_F(ChatWndTest, TheWindowPaintsItsGradientFramesAndBanner)
{
    GetUiTheme().Init(); // the program's colours, as the application sets them up
    const UiTheme& theme = GetUiTheme();
    // This status gives the banner its text; the checks on the banner's frame and filling need it
    // to be shown.
    SetStatus("0002");
    CChatWnd& window = Open();
    QApplication::processEvents();
    QWidget& central = *window.centralWidget();
    const QImage shot = central.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(2, 2)), theme.GetColor(5)) << "the gradient's start";
    const QRect input = window.Input().geometry();
    // The fourth pixel outside the box is the frame's line and the second lies in the filling
    // between. With the box's left edge at 20, the frame is read at 16 and the filling at 18.
    // QRect::bottom() is the last row inside the box, so adding 4 gives the fourth pixel below it.
    // The positions hold for a screen with a pixel ratio of 1, since a grab is scaled by that
    // ratio.
    EXPECT_EQ(QColor(shot.pixel(input.left() - 4, input.center().y())), theme.GetColor(81));
    EXPECT_EQ(QColor(shot.pixel(input.left() - 2, input.center().y())), theme.GetBrush(5).color());
    EXPECT_EQ(QColor(shot.pixel(input.center().x(), input.bottom() + 4)), theme.GetColor(81));

    ASSERT_FALSE(window.Banner().text().isEmpty()) << "away";
    const QImage banner = window.Banner().grab().toImage();
    EXPECT_EQ(window.Banner().height(), 20);
    // The banner's frame is read at its outermost column and its filling two pixels in from the
    // corner.
    EXPECT_EQ(QColor(banner.pixel(0, banner.height() / 2)), theme.GetPen(9).color());
    EXPECT_EQ(QColor(banner.pixel(2, 2)), theme.GetBrush(10).color());
}

TEST_F(ChatWndTest, ShowTimestampFlipsTheOptionAndItsCheckMark)
{
    CChatWnd& window = Open();
    EXPECT_FALSE(window.TimestampAction().isChecked());
    window.TimestampAction().trigger();
    EXPECT_TRUE(window.TimestampAction().isChecked());
    EXPECT_EQ(Option("ChatTimestamp"), 1u);
    window.ShowIncomingMessage("now");
    // The colon before the name follows the time; with the option off a line starts with the name
    // itself.
    EXPECT_TRUE(window.History().toPlainText().contains(QStringLiteral(": alias B says:")));
}

TEST_F(ChatWndTest, TheWritingNoticeShowsInTheStatusBar)
{
    CChatWnd& window = Open();
    window.ShowPeerTyping();
    EXPECT_EQ(window.StatusText().toStdString(), "alias B is writing a message.");
    // The message the contact was writing has arrived, so the notice about it must go.
    window.ShowIncomingMessage("there");
    EXPECT_TRUE(window.StatusText().isEmpty());
}

TEST_F(ChatWndTest, AddToIgnoredListAddsOneRowAndCloses)
{
    CChatWnd& window = Open();
    window.AddToIgnoredList();
    QApplication::processEvents();
    EXPECT_EQ(DB_IsBlockedContact(kBob), 1);
    EXPECT_EQ(BlockedRows(), 1);
    EXPECT_EQ(m_closed, std::vector<std::string> {kBob});
    // Closing may delete the window at once or hide it and delete it later; either is accepted.
    EXPECT_TRUE(m_window.isNull() || !m_window->isVisible());

    CChatWnd& again = Open();
    again.AddToIgnoredList();
    QApplication::processEvents();
    // The second window reports its closing as the first did, but the table still holds one row.
    EXPECT_EQ(BlockedRows(), 1) << "a blocked contact is not added twice";
    EXPECT_EQ(m_closed.size(), 2u);
}

TEST_F(ChatWndTest, TheLogSavedTwiceHoldsBothCopies)
{
    CChatWnd& window = Open();
    window.ShowIncomingMessage("hi :)");
    window.SaveChatLog();
    window.SaveChatLog();
    const std::filesystem::path path = m_dir / "chat.txt";
    // Opened as binary so that the "\r\n" line ends are compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    const std::string saved {std::istreambuf_iterator<char>(in), {}};
    // The smile cannot be kept as a picture in a text file, so kChatLogPicture takes its place.
    // Finding this text twice shows that the second save adds to the file and does not replace it.
    const std::string once = "alias B says:\r\n   hi " + std::string(kChatLogPicture) + "\r\n\r\n";
    EXPECT_EQ(saved, once + once);
    // The first question offers no path; the second offers the file chosen the first time.
    EXPECT_EQ(m_initialLogFiles, (std::vector<std::string> {"", path.string()}));
    EXPECT_TRUE(m_messages.empty());

    // The saved file has to go first, because no folder can be created where a file of that name
    // exists.
    std::filesystem::remove(path);
    std::filesystem::create_directories(path); // a folder where the file should be
    window.SaveChatLog();
    ASSERT_EQ(m_messages.size(), 1u) << "a failed write is told";
    EXPECT_NE(m_messages[0].find("could not be written"), std::string::npos);
}

TEST_F(ChatWndTest, AReceivedInvitationShowsItsPictureAndLinkAndBrowsesOnClick)
{
    RunningPictures pictures;
    CChatWnd& window = Open();
    std::string xml;
    SaveXmlToString(ChatInvite("0001"), xml);
    window.ShowIncomingInvite(xml);
    // XML that breaks off must add nothing: the counts below still find one picture and one
    // anchor.
    window.ShowIncomingInvite("<SendChatInvite><ContentData>broken");
    ASSERT_TRUE(PumpUntil([&] { return !Parts(*window.History().document()).pictures.empty(); }));
    const HistoryParts parts = Parts(*window.History().document());
    ASSERT_EQ(parts.pictures.size(), 1u);
    ASSERT_EQ(parts.anchors.size(), 1u);
    EXPECT_TRUE(window.History().toPlainText().contains(QStringLiteral("alias B has invited you to view a file!")));

    FiredTexts fired(EV_CP_BROWSE_TO_IMAGE_IN_ALBUM);
    emit window.History().anchorClicked(QUrl(parts.anchors[0]));
    // A double-click on the picture leads to the same file.
    window.resize(600, 600);
    // The double-click needs real coordinates, so the window is sized, shown and laid out before
    // the place of the picture is worked out.
    window.show();
    QApplication::processEvents();
    // A picture is a single replacement character in the document. The cursor that find returns
    // stands behind its match, so a picture at character 40 gives 41, and one less stands in front
    // of it. When nothing is found the position is -1, which the assertion below catches.
    const int picture = window.History().document()->find(QString(QChar::ObjectReplacementCharacter)).position();
    ASSERT_GT(picture, 0);
    QTextCursor at(window.History().document());
    at.setPosition(picture - 1);
    // The cursor's rectangle is a thin line at the picture's left edge; 10 pixels to the right the
    // point lies inside the picture.
    const QPointF inside = window.History().cursorRect(at).center() + QPointF(10, 0);
    QMouseEvent click(QEvent::MouseButtonDblClick, inside, window.History().viewport()->mapToGlobal(inside),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.History().viewport(), &click);
    const std::vector<std::string> file {std::string(32, 'F'), std::string(32, 'A'), kBob};
    // The same three texts twice, once for the link and once for the double-click.
    EXPECT_EQ(fired.Take(), (std::vector<std::vector<std::string>> {file, file}));

    // With the contact offline the same link must bring up a message instead of leading to the
    // file.
    SetStatus("0000");
    emit window.History().anchorClicked(QUrl(parts.anchors[0]));
    EXPECT_EQ(m_messages, std::vector<std::string> {"This contact is not online."});
}

// The stored picture is decoded on the picture dispatcher's thread, never on
// the window's: while that thread is held, the window shows no avatar.
TEST_F(ChatWndTest, TheOwnAvatarShowsFromItsStoredPictureAndAContactWithoutOneTheDefault)
{
    ASSERT_TRUE(StoreThumbnail("0F000000000000000000000000000001"));
    Settings().RegisterString("AvatarFileGUID", "Profile", "0F000000000000000000000000000001", false);
    CLiveImageCache cache; // stored pictures are read through the session's cache
    const CurrentInstance<IThumbnailImageCache>::Scope cacheCurrent(cache);
    ImageDispatch images;
    const CurrentInstance<ImageDispatch>::Scope imagesCurrent(images);
    ASSERT_TRUE(images.Start());
    // Occupies the dispatcher's thread. Waiting for it to start makes sure that the thread is
    // taken before the window asks for its picture; otherwise the decode could slip in ahead.
    HoldCmd hold;
    ASSERT_TRUE(images.PostTail(hold));
    ASSERT_EQ(hold.started->Wait(kWaitMs), PPL_OK);
    CChatWnd& window = Open();
    // The database answers meanwhile; the picture waits for its decode.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // Something that must not happen cannot be waited for, so events run for a full 300
    // milliseconds, which gives a picture decoded in the wrong place time to show up.
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    EXPECT_FALSE(window.ShowsOwnAvatar());
    (void)hold.release->Set();
    EXPECT_TRUE(PumpUntil([&] { return window.ShowsOwnAvatar(); }));
    // No picture was stored for the contact, so only the member's own avatar comes from a stored
    // one.
    EXPECT_FALSE(window.ShowsContactAvatar());
    DispatchStop(&images);
}

// An invitation's picture is decoded on the picture dispatcher's thread,
// never on the window's: while that thread is held, neither the invitation
// nor the line that came after it shows; then both do, in that order.
TEST_F(ChatWndTest, AnInvitationsPictureIsDecodedOffTheWindowAndLaterLinesWaitBehindIt)
{
    RunningPictures pictures;
    HoldCmd hold;
    ASSERT_TRUE(pictures.images.PostTail(hold));
    ASSERT_EQ(hold.started->Wait(kWaitMs), PPL_OK);
    CChatWnd& window = Open();
    std::string xml;
    SaveXmlToString(ChatInvite("0001"), xml);
    window.ShowIncomingInvite(xml);
    // This line needs no decoding and could show at once, yet it has to wait so that the
    // conversation keeps its order.
    window.ShowIncomingMessage("after the picture");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    EXPECT_TRUE(Parts(*window.History().document()).pictures.empty());
    EXPECT_FALSE(window.History().toPlainText().contains(QStringLiteral("after the picture")));
    // The placeholder goes with the first line shown, so its presence means that nothing has been
    // added yet.
    EXPECT_TRUE(window.Session().PlaceholderShown());

    (void)hold.release->Set();
    ASSERT_TRUE(PumpUntil([&] { return window.History().toPlainText().contains(QStringLiteral("after the picture")); }));
    const QString text = window.History().toPlainText();
    const qsizetype invited = text.indexOf(QStringLiteral("alias B has invited you to view a file!"));
    // A missing text gives -1, which is less than any position and would let the comparison of the
    // order pass.
    ASSERT_GE(invited, 0);
    EXPECT_LT(invited, text.indexOf(QStringLiteral("after the picture")));
    EXPECT_EQ(Parts(*window.History().document()).pictures.size(), 1u);
}

// The picture of a conversation with links, emoticons and an invitation,
// saved as build/chat-window.png to be looked at.
TEST_F(ChatWndTest, AGrabOfAConversationIsSaved)
{
    RunningPictures pictures;
    CChatWnd& window = Open();
    window.ShowIncomingMessage("Hi :) have you seen www.example.com yet? :-D");
    window.Input().setPlainText(QStringLiteral("Not yet ;-) send me https://example.org/pictures :P"));
    window.SendInput();
    // These are seven faces. Together with two in the first message and two in the member's reply
    // they make the eleven that the text speaks of.
    window.ShowIncomingMessage(":( :-|| :/ :'( :O :| :* all eleven, and ftp://example.net shows but opens nothing");
    std::string xml;
    SaveXmlToString(ChatInvite("0009"), xml);
    window.ShowIncomingInvite(xml);
    // Called last, because an incoming message clears the notice from the status bar and it would
    // be absent from the picture.
    window.ShowPeerTyping();
    EXPECT_TRUE(PumpUntil([&] { return Parts(*window.History().document()).pictures.size() == 12u; }));
    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QString::fromUtf8(BuildPath("BINARY_DIR")) + QStringLiteral("/chat-window.png")));
}

} // namespace
