/*
 * Builds a real main pane in an off-screen-sized host window and checks its three columns, its
 * side panes and its workspace from the outside, by geometry, pixels, clicks and key events. A
 * shared fixture creates the pane through a factory that plants a recording fake in the middle
 * column, so a test can set the view's mode and selection and read back the keys it was sent. Pane
 * creation has to succeed before a column is measured. Each test gets a fresh fixture, but steps
 * inside a test build on the widths and collapsed states left by the steps before.
 */
#include "app/LiveMainPane.h"
#include "app/services/windows/MainContainer.h"
#include "app/PaneContainer.h"
#include "app/SegmentedTitleWnd.h"
#include "app/WorkspacePane.h"
#include "app/services/MainWindowIds.h"
#include "app/services/PaneHost.h"
#include "core/live/ArgList.h"
#include "core/live/LiveEvent.h"
#include "platform/QueueMessageTarget.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"
#include "ui/account/search/windows/SearchPane.h"
#include "ui/albums/windows/AlbumPane.h"
#include "ui/controls/CollapsibleSizerBar.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/CursorButton.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/GradientFill.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"
#include "ui/controls/VadroTreeCtrl.h"
#include "ui/controls/WinMgr.h"
#include "ui/controls/WinMgrClient.h"
#include "ui/people/windows/ContactPane.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A container pane that shows what the test sets and records what it is told.
class FakeContainer : public QWidget, public IMainContainerPane {
public:
    using QWidget::QWidget;

    int GetViewMode() const override { return mode; }
    // With no viewer to hand out, the workspace has to get through these tests on the container
    // interface alone.
    CThumbViewer* GetThumbViewer() override { return nullptr; }
    void SetViewMode(int newMode) override { mode = newMode; }
    void ShowCollection(CBaseCollection*, bool) override {}
    void ShowBlankPage() override { mode = ViewHtml; }
    bool IsShowingCollection(const CBaseCollection*) const override { return false; }
    void SelectAllThumbs() override {}
    // Hands out the list whatever the mode is, so a test can combine a selection with any view.
    void GetSelectedFileGuids(std::vector<std::string>& out) const override { out = selected; }
    // Asked about own files it answers false whatever is selected; asked about others' files it
    // follows allRemote. The fake can therefore stand for a remote or a mixed selection, not for
    // one made up of own files.
    bool AreAllSelectedFiles(bool own) const override { return own ? false : allRemote; }
    bool AreAllSelectedRemote() const override { return allRemote; }
    bool IsShowingSearchResults() const override { return searchResults; }
    bool IsShowingContactAlbum() const override { return false; }
    // Key and modifiers are folded into one int, so a plain Right compares equal to Qt::Key_Right,
    // while a keypad plus differs from an ordinary one.
    void ForwardKey(const QKeyEvent& event) override { keys.push_back(event.keyCombination().toCombined()); }

    // Starts outside the thumbnail mode, so that the switch the workspace makes at creation shows
    // up as a change.
    int mode = ViewNone;
    std::vector<std::string> selected;
    bool searchResults = false;
    // True by default, so a test that only fills the selection already has files that can be
    // downloaded.
    bool allRemote = true;
    std::vector<int> keys;
};

// With margins of 8 above and below, this leaves columns 584 high.
constexpr int kHeight = 600;

class MainPanesTest : public ::testing::Test {
protected:
    // Ends at a width of 1000, which the expected numbers in most tests start from. A failed
    // assertion here makes gtest skip the test body, so the tests may use pane without checking
    // it.
    void SetUp() override
    {
        // Must come before the first widget, since Qt needs its application object before a
        // QWidget can be built.
        TestApp();
        host = std::make_unique<QWidget>();
        // The factory runs while the pane builds its workspace and keeps the fake's address for
        // the tests. It captures the fixture, which outlives the call.
        pane = new CLiveMainPane(GetUiTheme(), [this](QWidget* parent) {
            container = new FakeContainer(parent);
            return container;
        });
        ASSERT_TRUE(pane->Create(host.get(), IDC_MAIN_PANE));
        host->show();
        Resize(1000);
    }

    void Resize(int width)
    {
        // Resizing a parent does not resize a plain child widget in Qt, so the pane is given its
        // new rectangle separately.
        host->resize(width, kHeight);
        pane->setGeometry(0, 0, width, kHeight);
    }

    // The rectangle is relative to the column's parent. The id must exist, because the lookup
    // result is used without a null check.
    QRect Column(int id) const { return GetDlgItem(*pane, id)->geometry(); }
    int AlbumWidth() const { return Column(IDC_ALBUM_CONTAINER).width(); }
    int ContactWidth() const { return Column(IDC_CONTACT_CONTAINER).width(); }
    int WorkspaceWidth() const { return Column(IDC_WORKSPACE_PANE).width(); }

    // Drags the album side's bar by dx, as the mouse does.
    void DragAlbumBar(int dx)
    {
        // The press lands at 6, the middle of the 12 pixel bar. Move and release name the same
        // point, so the distance asked for is exactly dx.
        CCollapsibleSizerBar& bar = pane->AlbumBar();
        SendMouse(bar, QEvent::MouseButtonPress, QPoint(6, 10));
        SendMouse(bar, QEvent::MouseMove, QPoint(6 + dx, 10));
        SendMouse(bar, QEvent::MouseButtonRelease, QPoint(6 + dx, 10));
    }

    std::unique_ptr<QWidget> host;
    // The fixture creates the pane but never deletes it; the host passed to Create is what it
    // holds on to.
    CLiveMainPane* pane = nullptr;
    // Filled by the factory and valid only while the workspace keeps the fake; the test that
    // replaces it sets this to null.
    FakeContainer* container = nullptr;
};

TEST_F(MainPanesTest, ColumnsTakeMarginsBarsSidesAndTheRest)
{
    // 640 is the narrowest case on purpose: the workspace then gets 640 - 440 = 200, exactly its
    // least width.
    for (const int width : {640, 800, 1000, 1280, 1920}) {
        SCOPED_TRACE(width);
        Resize(width);
        EXPECT_EQ(Column(IDC_ALBUM_CONTAINER), QRect(8, 8, 200, kHeight - 16));
        EXPECT_EQ(Column(IDC_ALBUM_SIZER_BAR), QRect(208, 8, 12, kHeight - 16));
        // Each side takes 8 of margin, 200 of pane and 12 of bar, 220 in all. At 1000 the
        // workspace runs from 220 for 560 pixels, up to the contacts' bar at 780.
        EXPECT_EQ(Column(IDC_WORKSPACE_PANE), QRect(220, 8, width - 440, kHeight - 16));
        EXPECT_EQ(Column(IDC_CONTACT_SIZER_BAR), QRect(width - 220, 8, 12, kHeight - 16));
        EXPECT_EQ(Column(IDC_CONTACT_CONTAINER), QRect(width - 208, 8, 200, kHeight - 16));
        // The side panes fill their containers.
        EXPECT_EQ(pane->GetAlbumPane()->geometry(), QRect(0, 0, 200, kHeight - 16));
        EXPECT_EQ(pane->GetContactPane()->geometry(), QRect(0, 0, 200, kHeight - 16));
    }

    // What the frame learns of its child 59649: three columns at their least
    // widths, and the sides' 320 pixels plus the margins.
    LayoutNotify notify;
    notify.code = WINMGR_SIZE_QUERY;
    ASSERT_TRUE(SendWinMgr(*pane, IDC_MAIN_PANE, notify));
    // The sum is 640, using the sides' least width of 200, not the width they happen to have.
    EXPECT_EQ(notify.sizeInfo.minWidth, 8 + 200 + 12 + 200 + 12 + 200 + 8);
    EXPECT_EQ(notify.sizeInfo.minHeight, 336);
    // Unknown ids and codes change nothing.
    LayoutNotify other;
    // The first call pairs the valid code with another id, the second uses a bar's id with code 9,
    // so a refusal is seen for the id as well as for the code.
    other.code = WINMGR_SIZE_QUERY;
    EXPECT_FALSE(pane->OnWinMgr(IDC_WORKSPACE_TITLE, other));
    other.code = 9;
    EXPECT_FALSE(pane->OnWinMgr(IDC_ALBUM_SIZER_BAR, other));
}

TEST_F(MainPanesTest, TheAlbumPaneContinuesTheMainPanesGradientAndFramesItsTree)
{
    GetUiTheme().Init();
    QApplication::processEvents();
    CAlbumPane& albums = *pane->GetAlbumPane();
    const QImage shown = albums.grab().toImage();
    // The gradient as the main pane would draw it over its whole background.
    const QRect background = pane->GetBackgroundRect();
    // Sized like the background and not like the pane, because the shades depend on the full
    // height the gradient is spread over.
    QImage whole(background.size(), QImage::Format_RGB32);
    QPainter painter(&whole);
    CGradientFill(whole.rect(), GetUiTheme().GetColor(5), GetUiTheme().GetColor(6), false).Draw(painter, whole.rect());
    painter.end();
    // Row by row the margin shows the main pane's shade there, also where
    // the pane's title draws it.
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        // Turns a pixel of the album pane into a position in the reference picture. The
        // subtraction works because the background rectangle is in screen coordinates, as
        // mapToGlobal's result is.
        const QPoint global = albums.mapToGlobal(QPoint(1, y)) - background.topLeft();
        differing += shown.pixelColor(1, y) != whole.pixelColor(global) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << "the margin shows the main pane's gradient";
    // Top and bottom must differ, otherwise one flat colour on both sides would satisfy the row
    // comparison.
    EXPECT_NE(shown.pixelColor(1, 1), shown.pixelColor(1, shown.height() - 2));
    const QRect tree = albums.Tree().geometry();
    // The frame lies just outside the tree's own rectangle, so it is the pane that has to paint
    // it.
    EXPECT_EQ(shown.pixelColor(tree.left() - 1, tree.center().y()), GetUiTheme().GetColor(7));
}

TEST_F(MainPanesTest, DraggingABarKeepsTheSideBetween200And450)
{
    struct Case {
        int dx;
        int albumWidth;
    };
    // Each drag starts where the one before ended. The bar's far edge stays
    // within the side's widest extent of 450, so a drag stops at 438.
    const Case cases[] = {{100, 300}, {400, 438}, {-50, 388}, {-400, 200}, {-10, 200}, {30, 230}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        DragAlbumBar(c.dx);
        EXPECT_EQ(AlbumWidth(), c.albumWidth);
        EXPECT_EQ(Column(IDC_ALBUM_SIZER_BAR).left(), 8 + c.albumWidth);
        // 240 is what stays fixed: 16 of margins, 24 for two bars and 200 of contacts. At the
        // widest drag the workspace still has 1000 - 240 - 438 = 322.
        EXPECT_EQ(WorkspaceWidth(), 1000 - 240 - c.albumWidth);
    }
    // A new size keeps the dragged width.
    Resize(1200);
    EXPECT_EQ(AlbumWidth(), 230);
    EXPECT_EQ(WorkspaceWidth(), 1200 - 240 - 230);
}

// How many pixels of the picture within the rectangle have the colour.
int CountColour(const QImage& picture, const QRect& within, const QColor& colour)
{
    int count = 0;
    // QRect's bottom and right are the last row and column inside it, hence the inclusive
    // comparisons. Colours must match exactly, so blended edge pixels are not counted.
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            count += picture.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

TEST_F(MainPanesTest, CollapsingASideLeavesAStripAndAClickOnItOpensIt)
{
    GetUiTheme().Init();
    CPaneContainer& albums = pane->AlbumContainer();
    pane->AlbumBar().Button()->click();
    EXPECT_TRUE(albums.IsHidden());
    EXPECT_TRUE(pane->AlbumBar().IsCollapsed());
    EXPECT_FALSE(pane->GetAlbumPane()->isVisible());
    // The collapsed bar offers no button, which leaves the strip itself as the place to click; the
    // hand cursor tells the user so.
    EXPECT_TRUE(pane->AlbumBar().GetButtonRect().isEmpty());
    EXPECT_EQ(albums.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(AlbumWidth(), 20);
    // The side shrinks from 200 to 20 and frees 180, so the workspace grows from 560 to 740.
    EXPECT_EQ(WorkspaceWidth(), 1000 - 440 + 180) << "the workspace takes the freed width";
    // The strip: framed like the columns, filled with the panes' gradient,
    // the side's name down its middle.
    const QColor ink(60, 60, 70);
    QImage shot = pane->grab().toImage();
    const QRect strip = Column(IDC_ALBUM_CONTAINER);
    // Two pixels left of the strip is already the main pane's margin, so the frame is drawn around
    // the container and not in it.
    EXPECT_EQ(shot.pixelColor(strip.left() - 2, strip.center().y()), GetUiTheme().GetColor(7));
    EXPECT_EQ(shot.pixelColor(strip.left() + 1, strip.top() + 1), GetUiTheme().GetColor(5));
    // A box of 16 by 100 about the strip's centre. The strip starts at 8, 8 and is 20 by 584, so
    // the box covers x from 10 to 25 and y from 250 to 349.
    const QRect icon(strip.left() + strip.width() / 2 - 8, strip.top() + strip.height() / 2 - 50, 16, 100);
    EXPECT_GT(CountColour(shot, icon, ink), 60) << "icon 14182";
    // Equal counts mean that no ink lies outside the box; together with the count above, that
    // places the picture without comparing its shape.
    EXPECT_EQ(CountColour(shot, strip, ink), CountColour(shot, icon, ink)) << "in the middle of the strip";

    // Only a press is sent: the strip opens on the press and does not wait for the release.
    SendMouse(albums, QEvent::MouseButtonPress, QPoint(10, 100));
    EXPECT_FALSE(albums.IsHidden());
    EXPECT_FALSE(pane->AlbumBar().IsCollapsed());
    EXPECT_TRUE(pane->GetAlbumPane()->isVisible());
    EXPECT_FALSE(pane->AlbumBar().GetButtonRect().isEmpty());
    EXPECT_EQ(albums.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(AlbumWidth(), 200);

    // A double click on the contacts' bar collapses that side the same way.
    SendMouse(pane->ContactBar(), QEvent::MouseButtonDblClick, QPoint(6, 10));
    SendMouse(pane->ContactBar(), QEvent::MouseButtonRelease, QPoint(6, 10));
    EXPECT_TRUE(pane->ContactContainer().IsHidden());
    EXPECT_EQ(ContactWidth(), 20);
    // The strip shrinks towards the window's edge: it covers 972 to 991, and right() names the
    // last pixel inside.
    EXPECT_EQ(Column(IDC_CONTACT_CONTAINER).right(), 1000 - 8 - 1);
    shot = pane->grab().toImage();
    const QRect contacts = Column(IDC_CONTACT_CONTAINER);
    EXPECT_GT(CountColour(shot, contacts, ink), CountColour(shot, strip, ink)) << "icon 14183: a longer name";
}

TEST_F(MainPanesTest, ViewCommandsMoveContainerAndBarTogether)
{
    // Container and bar keep their collapsed states separately, so both are checked after each
    // command; one changing alone would leave the bar at odds with its side.
    pane->ToggleAlbumPane();
    EXPECT_TRUE(pane->AlbumContainer().IsHidden());
    EXPECT_TRUE(pane->AlbumBar().IsCollapsed());
    pane->ToggleContactPane();
    EXPECT_TRUE(pane->ContactContainer().IsHidden());
    EXPECT_TRUE(pane->ContactBar().IsCollapsed());
    // Margins take 16, the bars 24 and the strips 40, which leaves 920. The bars keep their 12
    // pixels while the sides are collapsed.
    EXPECT_EQ(WorkspaceWidth(), 1000 - 16 - 24 - 40);
    pane->ToggleAlbumPane();
    EXPECT_FALSE(pane->AlbumContainer().IsHidden());
    EXPECT_FALSE(pane->AlbumBar().IsCollapsed());
    EXPECT_EQ(AlbumWidth(), 200);
}

TEST_F(MainPanesTest, HideAllThenShowAllFromAnyState)
{
    struct Start {
        bool albumsCollapsed;
        bool contactsCollapsed;
    };
    for (const Start start : {Start{false, false}, Start{true, false}, Start{false, true}, Start{true, true}}) {
        SCOPED_TRACE(testing::Message() << start.albumsCollapsed << start.contactsCollapsed);
        // The toggles flip a state instead of setting it, so each round first needs both sides
        // open; the pane is the same one throughout the loop.
        pane->ShowSidePanes();
        if (start.albumsCollapsed)
            pane->ToggleAlbumPane();
        if (start.contactsCollapsed)
            pane->ToggleContactPane();

        // Hiding must leave an already collapsed side collapsed. Built on a plain toggle it would
        // open that side in three of the four starting states.
        pane->HideSidePanes();
        EXPECT_TRUE(pane->AlbumContainer().IsHidden());
        EXPECT_TRUE(pane->ContactContainer().IsHidden());
        EXPECT_TRUE(pane->AlbumBar().IsCollapsed());
        EXPECT_TRUE(pane->ContactBar().IsCollapsed());
        EXPECT_EQ(AlbumWidth(), 20);
        EXPECT_EQ(ContactWidth(), 20);

        pane->ShowSidePanes();
        EXPECT_FALSE(pane->AlbumContainer().IsHidden());
        EXPECT_FALSE(pane->ContactContainer().IsHidden());
        EXPECT_FALSE(pane->AlbumBar().IsCollapsed());
        EXPECT_FALSE(pane->ContactBar().IsCollapsed());
        EXPECT_TRUE(pane->GetAlbumPane()->isVisible());
        EXPECT_TRUE(pane->GetContactPane()->isVisible());
        EXPECT_EQ(AlbumWidth(), 200);
        EXPECT_EQ(ContactWidth(), 200);
        EXPECT_EQ(WorkspaceWidth(), 1000 - 440);
    }
}

TEST_F(MainPanesTest, TitleRowButtonsFireTheirEvents)
{
    struct Case {
        CVadroButton* button;
        const NamedUiEvent* event;
    };
    CAlbumPane& albums = *pane->GetAlbumPane();
    CContactPane& contacts = *pane->GetContactPane();
    const Case cases[] = {
        {&albums.AddButton(), &EV_UI_ALBUMS_ADD},
        {&albums.MoreButton(), &EV_UI_ALBUMS_MORE},
        {&contacts.AddButton(), &EV_UI_CONTACTS_ADD},
        {&contacts.MoreButton(), &EV_UI_CONTACTS_MORE},
    };
    // The target subscribes to all four events, so a button that fires its neighbour's event is
    // caught by the message id instead of just timing out.
    const NamedUiEvent* all[] = {&EV_UI_ALBUMS_ADD, &EV_UI_ALBUMS_MORE, &EV_UI_CONTACTS_ADD, &EV_UI_CONTACTS_MORE};
    auto window = std::make_shared<platform::QueueMessageTarget>();
    for (const NamedUiEvent* event : all)
        ASSERT_NE(event->SubscribeWindow(window), 0u);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.event->Event()->GetName());
        EXPECT_TRUE(c.button->isVisible());
        EXPECT_GT(c.button->width(), 0);
        c.button->click();
        // The message comes through a queue, so up to a second is allowed for it; the wait ends
        // the test if nothing arrives, because the message is read next.
        const auto message = window->Wait(std::chrono::milliseconds(1000));
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->id, c.event->Message());
        // The message carries only a number for its arguments; popping with it yields the list,
        // which the receiver must release, as is done below.
        ArgList* args = c.event->Event()->PopArgs(static_cast<std::uint32_t>(message->lParam));
        ASSERT_NE(args, nullptr);
        EXPECT_EQ(args->size(), 0u);
        args->Release();
        // A wait of zero only looks at what is already queued.
        EXPECT_FALSE(window->Wait(std::chrono::milliseconds(0)).has_value()) << "one event per click";
    }
    for (const NamedUiEvent* event : all)
        EXPECT_EQ(event->UnsubscribeWindow(window), 1);

    // The trees are there, empty, below the title rows.
    for (const CTitledTreePane* side : {static_cast<CTitledTreePane*>(&albums), static_cast<CTitledTreePane*>(&contacts)}) {
        EXPECT_EQ(side->Tree().topLevelItemCount(), 0);
        EXPECT_GT(side->Tree().y(), side->AddButton().geometry().bottom());
        // The tree ends 4 pixels above the pane's lower edge; the further 1 is there because
        // bottom() is the last row inside.
        EXPECT_EQ(side->Tree().geometry().bottom(), side->height() - 4 - 1);
    }
    // With nothing chosen the record is null, so callers have to allow for that.
    EXPECT_EQ(albums.GetSelectedAlbumRecord(), nullptr);
}

TEST_F(MainPanesTest, WorkspaceStacksItsRowsAndTheSearchButtonOpensTheSearchPane)
{
    CWorkspacePane& workspace = *pane->GetWorkspacePane();
    EXPECT_EQ(workspace.GetMainContainerPane(), container);
    EXPECT_EQ(GetDlgCtrlID(*container), IDC_MAIN_CONTAINER_PANE);
    EXPECT_EQ(container->mode, ViewThumbnails) << "switched to thumbnails at creation";
    EXPECT_EQ(workspace.GetTitleStrip()->Title(), QStringLiteral("Project Tulk Network"));
    EXPECT_TRUE(workspace.GetTitleStrip()->Subtitle().isEmpty());
    // A side pane gets to the workspace through its host, so the lookup must find this very main
    // pane.
    EXPECT_EQ(FindPaneHost<IMainPaneHost>(*pane->GetAlbumPane()), pane);
    EXPECT_EQ(FindPaneHost<IMainPaneHost>(*pane->GetAlbumPane())->GetWorkspacePane(), &workspace);

    CVadroButton& search = *workspace.Button(IDC_SEARCH_BUTTON);
    CSearchPane& searchPane = *workspace.GetSearchPane();
    const QRect title = workspace.GetTitleStrip()->geometry();
    // Kept as the layout with the search pane closed; later steps compare against it.
    const QRect content = container->geometry();
    EXPECT_TRUE(searchPane.IsCollapsed());
    EXPECT_EQ(searchPane.height(), 0);
    EXPECT_EQ(search.text(), QStringLiteral("Search"));
    // No gap is left between title and container: the closed search pane between them takes up no
    // height.
    EXPECT_EQ(content.top(), title.bottom() + 1);
    EXPECT_EQ(content.left(), 4);
    EXPECT_EQ(content.width(), workspace.width() - 8);
    // The bottom row sits 4 below the container, 4 above the pane's edge.
    const QRect download = workspace.Button(IDC_DOWNLOAD_BUTTON)->geometry();
    EXPECT_EQ(download.top(), content.bottom() + 1 + 4);
    EXPECT_EQ(download.bottom(), workspace.height() - 4 - 1);
    EXPECT_EQ(workspace.Button(IDC_FILTER_BUTTON)->geometry().right(), workspace.width() - 4 - 1);

    search.click();
    EXPECT_FALSE(searchPane.IsCollapsed());
    EXPECT_EQ(search.text(), QStringLiteral("Hide"));
    // Run through the conversion instead of written as pixels, so the expectation follows the same
    // scale as the pane.
    const int searchHeight = DialogUnitsToPixels(0, 0, 0, 80).height();
    EXPECT_EQ(searchPane.height(), searchHeight) << "80 dialog units";
    // The search pane takes its height from the container alone; closing it gives back exactly the
    // old rectangle.
    EXPECT_EQ(container->height(), content.height() - searchHeight);
    workspace.ShowSearchPane();
    EXPECT_FALSE(searchPane.IsCollapsed()) << "an open pane stays open";

    search.click();
    EXPECT_TRUE(searchPane.IsCollapsed());
    EXPECT_EQ(search.text(), QStringLiteral("Search"));
    EXPECT_EQ(container->geometry(), content);
    // Unlike the button, which flips the pane, this call only opens: it does nothing to an open
    // pane and opens a closed one.
    workspace.ShowSearchPane();
    EXPECT_FALSE(searchPane.IsCollapsed());

    workspace.SetTitle("Holiday", "12 files");
    EXPECT_EQ(workspace.GetTitleStrip()->Title(), QStringLiteral("Holiday"));
    EXPECT_EQ(workspace.GetTitleStrip()->Subtitle(), QStringLiteral("12 files"));
}

TEST_F(MainPanesTest, ShareButtonStaysCentredOnTheSearchRow)
{
    CWorkspacePane& workspace = *pane->GetWorkspacePane();
    // The workspace is 440 narrower than the window, so 1337 gives an odd width of 897, where
    // centring may have to drop half a pixel as the integer division does.
    for (const int width : {700, 1000, 1337}) {
        SCOPED_TRACE(width);
        Resize(width);
        const QRect share = workspace.Button(IDC_SHARE_BUTTON)->geometry();
        const QRect search = workspace.Button(IDC_SEARCH_BUTTON)->geometry();
        EXPECT_EQ(share.left(), (workspace.width() - share.width()) / 2);
        EXPECT_EQ(share.top(), search.top());
        EXPECT_EQ(share.height(), search.height());
    }
}


// Every button of the workspace shows its picture, drawn on magenta, the
// art's key colour, without that colour.
TEST_F(MainPanesTest, TheWorkspaceButtonsShowTheirPicturesWithoutTheKeyColour)
{
    CWorkspacePane& workspace = *pane->GetWorkspacePane();
    Resize(1000);
    for (const int id : {IDC_SEARCH_BUTTON, IDC_SHARE_BUTTON, IDC_SETTINGS_BUTTON, IDC_TWINSPOT_BUTTON,
                         IDC_DOWNLOAD_BUTTON, IDC_FILTER_BUTTON}) {
        SCOPED_TRACE(id);
        CVadroButton& button = *workspace.Button(id);
        button.setEnabled(true); // the idle step has not run: a disabled picture is greyed
        const QImage shot = button.grab().toImage();
        // The picture lies at the top right, inside the skin's image insets.
        // The pictures' blues tell them from the grey skin and black caption.
        int keyed = 0;
        int blue = 0;
        // A box of 16 by 16, 3 pixels from the top and 7 from the right edge.
        for (int y = 3; y < 3 + 16; ++y) {
            for (int x = shot.width() - 7 - 16; x < shot.width() - 7; ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                // Counts near-magenta as well as the pure colour, so smoothed remains of the key
                // colour are caught. Pure magenta has equal red and blue and so never counts as
                // blue below.
                keyed += pixel.red() > 180 && pixel.blue() > 180 && pixel.green() < 120 ? 1 : 0;
                blue += pixel.blue() - pixel.red() > 30 && pixel.green() < 200 ? 1 : 0;
            }
        }
        EXPECT_EQ(keyed, 0);
        // Without this an absent picture would pass, since it has no magenta either.
        EXPECT_GT(blue, 0) << "the picture";
    }
}

TEST_F(MainPanesTest, IdleStepEnablesTheButtonsFromTheSelection)
{
    CWorkspacePane& workspace = *pane->GetWorkspacePane();
    struct Case {
        const char* name;
        int selected;
        int mode;
        bool searchResults;
        bool allRemote;
        bool filter;
        bool download;
    };
    // Download needs a selection made up of others' files. Filter needs that too, and in addition
    // search results shown as thumbnails: the fourth row lacks the results, the last one the
    // thumbnails.
    const Case cases[] = {
        {"nothing selected", 0, ViewThumbnails, true, true, false, false},
        {"others' search results", 2, ViewThumbnails, true, true, true, true},
        {"an own file among them", 2, ViewThumbnails, true, false, false, false},
        {"others' album files", 1, ViewThumbnails, false, true, false, true},
        {"a picture of a contact", 1, ViewPicture, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same key is repeated as often as needed; the number of entries and the flags are
        // what the cases vary.
        container->selected.assign(static_cast<std::size_t>(c.selected), std::string(32, 'A'));
        container->mode = c.mode;
        container->searchResults = c.searchResults;
        container->allRemote = c.allRemote;
        // Switched off first, so that finding them enabled afterwards proves the idle step did it.
        for (const int id : {IDC_SEARCH_BUTTON, IDC_SHARE_BUTTON, IDC_SETTINGS_BUTTON})
            workspace.Button(id)->setEnabled(false);
        EXPECT_EQ(workspace.IdleUpdate(7), 0);
        EXPECT_EQ(workspace.Button(IDC_FILTER_BUTTON)->isEnabled(), c.filter);
        EXPECT_EQ(workspace.Button(IDC_DOWNLOAD_BUTTON)->isEnabled(), c.download);
        // Find-alike searches need a signed-in user; the tests have none.
        EXPECT_FALSE(workspace.Button(IDC_TWINSPOT_BUTTON)->isEnabled());
        for (const int id : {IDC_SEARCH_BUTTON, IDC_SHARE_BUTTON, IDC_SETTINGS_BUTTON})
            EXPECT_TRUE(workspace.Button(id)->isEnabled());
    }
}

TEST_F(MainPanesTest, ButtonsHandTheSelectionToTheirActions)
{
    CWorkspacePane& workspace = *pane->GetWorkspacePane();
    std::vector<std::string> downloaded;
    std::vector<std::string> shared;
    std::vector<QString> menus;
    // Stands in for showing the menu, which would wait for a user. It notes the title and returns
    // no action, as a cancelled menu does.
    const PopupMenuRunner previous = SetPopupMenuRunner([&menus](QMenu& popup, QPoint) -> QAction* {
        menus.push_back(popup.title());
        return nullptr;
    });
    CWorkspacePane::Actions actions;
    // The callbacks write into this test's local variables, so the workspace must not run them
    // once the test body has ended.
    actions.downloadFiles = [&](const std::vector<std::string>& keys) { downloaded = keys; };
    actions.quickShare = [&](const std::string& album, QWidget* parent) {
        shared.push_back(album);
        EXPECT_EQ(parent, &workspace);
    };
    workspace.SetActions(std::move(actions));
    container->selected = {std::string(32, 'B'), std::string(32, 'C')};
    // Needed before the click: the download button is off while nothing is selected, and Qt's
    // click() does nothing on a disabled button.
    workspace.UpdateCommandButtons();
    workspace.Button(IDC_DOWNLOAD_BUTTON)->click();
    EXPECT_EQ(downloaded, container->selected);
    workspace.Button(IDC_SHARE_BUTTON)->click();
    EXPECT_EQ(shared, std::vector<std::string>{""}) << "no album chosen in the empty tree";
    // The two menus open; cancelled, they change nothing.
    workspace.Button(IDC_SETTINGS_BUTTON)->click();
    // Calls the command handler directly because a click would not get through; the handler itself
    // does not ask whether the button is enabled.
    workspace.OnCommand(IDC_FILTER_BUTTON); // disabled: no search results shown
    (void)SetPopupMenuRunner(previous);
    EXPECT_EQ(menus, (std::vector<QString>{QStringLiteral("Settings"), QStringLiteral("Filter")}));
    EXPECT_EQ(container->selected.size(), 2u);
}

TEST_F(MainPanesTest, KeysGoToTheContainerAndANewContainerTakesItsPlace)
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(pane, &key);
    EXPECT_EQ(container->keys, std::vector<int>{Qt::Key_Right});
    QKeyEvent keypadPlus(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier);
    QApplication::sendEvent(pane, &keypadPlus);
    EXPECT_EQ(container->keys.back(), (Qt::KeypadModifier | Qt::Key_Plus).toCombined()) << "with its modifiers";

    CWorkspacePane& workspace = *pane->GetWorkspacePane();
    const QRect place = container->geometry();
    // Created without a parent and never deleted here; the workspace takes it in and gives it the
    // container's id and place.
    auto* replacement = new QWidget;
    workspace.SetContainerPane(replacement);
    container = nullptr; // deleted with the old place
    EXPECT_EQ(workspace.GetMainContainerPane(), replacement);
    // The window and the view are separate answers: a plain QWidget is accepted as the window, but
    // it lacks the container interface, so there is no view and callers must check for null.
    EXPECT_EQ(workspace.ContainerView(), nullptr);
    EXPECT_EQ(GetDlgItem(workspace, IDC_MAIN_CONTAINER_PANE), replacement);
    EXPECT_EQ(replacement->geometry(), place);
    // With a plain window nothing is selected and the idle step still runs.
    EXPECT_EQ(workspace.IdleUpdate(0), 0);
    EXPECT_FALSE(workspace.Button(IDC_DOWNLOAD_BUTTON)->isEnabled());
    // Nothing is compared here: the key has no view to go to, and the pane must cope with that.
    QApplication::sendEvent(pane, &key);
}

// A key a focused child leaves alone (the Shift of a capital typed in the
// search field) goes up to the pane but not on to the view: the focus stays
// where the member types.
TEST_F(MainPanesTest, KeysAFocusedChildLeavesAloneStayOutOfTheContainer)
{
    CWorkspacePane& workspace = *pane->GetWorkspacePane();
    // The field can take the focus only once its pane is open, since Qt gives no focus to a hidden
    // widget.
    workspace.GetSearchPane()->ToggleCollapsed();
    auto* field = workspace.GetSearchPane()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    // Qt reports a focus widget only within the active window, so this has to precede the focus
    // checks.
    QApplication::setActiveWindow(host.get());
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), field);
    // Neither key yields text, so the line edit ignores them and Qt passes them on to its parents,
    // which is how they reach the pane.
    for (const int key : {int(Qt::Key_Shift), int(Qt::Key_F5)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(field, &press);
    }
    // This one carries text and is used up by the field, so it ends there.
    QKeyEvent capital(QEvent::KeyPress, Qt::Key_R, Qt::ShiftModifier, QStringLiteral("R"));
    QApplication::sendEvent(field, &capital);
    EXPECT_TRUE(container->keys.empty());
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->text(), QStringLiteral("R"));

    // Typed to the pane itself, the key still reaches the view.
    pane->setFocus(Qt::OtherFocusReason);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(pane, &right);
    EXPECT_EQ(container->keys, std::vector<int>{Qt::Key_Right});
}

// The picture view steps through its pictures with Tab and Shift+Tab typed to
// the pane, which has the focus while a picture shows; in the other views
// they move the focus on as usual.
TEST_F(MainPanesTest, TabStepsThroughThePicturesAndOtherwiseMovesTheFocus)
{
    QApplication::setActiveWindow(host.get());
    container->mode = ViewPicture;
    pane->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), pane);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // Qt delivers Shift+Tab as a key of its own, Backtab, with the Shift modifier still set; the
    // view has to recognise that form.
    QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    // QWidget turns Tab into a focus change before keyPressEvent is called, so the pane must claim
    // the key earlier for it to arrive at the view.
    QApplication::sendEvent(pane, &tab);
    QApplication::sendEvent(pane, &backtab);
    EXPECT_EQ(container->keys,
              (std::vector<int>{Qt::Key_Tab, (Qt::ShiftModifier | Qt::Key_Backtab).toCombined()}));
    EXPECT_EQ(QApplication::focusWidget(), pane);

    // Emptied so that the check below sees only what the second mode forwards.
    container->keys.clear();
    container->mode = ViewHtml;
    QApplication::sendEvent(pane, &tab);
    EXPECT_TRUE(container->keys.empty());
    EXPECT_NE(QApplication::focusWidget(), pane) << "the focus moved on";
}

TEST(MainPaneDefaultsTest, WithoutAFactoryTheWorkspaceHoldsAnEmptyWindow)
{
    TestApp();
    QWidget host;
    auto* pane = new CLiveMainPane(GetUiTheme());
    ASSERT_TRUE(pane->Create(&host, IDC_MAIN_PANE));
    host.resize(900, 500);
    pane->setGeometry(0, 0, 900, 500);
    host.show();
    CWorkspacePane& workspace = *pane->GetWorkspacePane();
    // Fatal on null, because the checks below dereference the window.
    ASSERT_NE(workspace.GetMainContainerPane(), nullptr);
    EXPECT_EQ(workspace.ContainerView(), nullptr);
    EXPECT_EQ(GetDlgCtrlID(*workspace.GetMainContainerPane()), IDC_MAIN_CONTAINER_PANE);
    EXPECT_GT(workspace.GetMainContainerPane()->height(), 0);
    // The background is 4 pixels larger than the pane in each direction, so it does not share the
    // pane's origin by default; code that paints from it must work out the offset.
    EXPECT_EQ(pane->GetBackgroundRect().size(), QSize(904, 504));
}

} // namespace
