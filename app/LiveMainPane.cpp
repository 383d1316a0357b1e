#include "app/LiveMainPane.h"

#include "app/services/windows/MainContainer.h"
#include "app/PaneContainer.h"
#include "app/services/MainWindowIds.h"
#include "database/albums/AlbumManager.h"
#include "ui/albums/windows/AlbumPane.h"
#include "ui/controls/CollapsibleSizerBar.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MaskedPixmap.h"
#include "ui/controls/RoundedShadow.h"
#include "ui/controls/UiTheme.h"
#include "ui/people/windows/ContactPane.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <utility>

namespace {

std::vector<LayoutEntry> MainPaneTable()
{
    return {
        {LAYOUT_COLUMNS | LAYOUT_REST, 0, LayoutMargins(CLiveMainPane::kMargin, CLiveMainPane::kMargin)},
        {LAYOUT_FIT, IDC_ALBUM_CONTAINER, 0},
        {LAYOUT_FIXED, IDC_ALBUM_SIZER_BAR, CLiveMainPane::kBarWidth},
        {LAYOUT_REST, IDC_WORKSPACE_PANE, 0},
        {LAYOUT_FIXED, IDC_CONTACT_SIZER_BAR, CLiveMainPane::kBarWidth},
        {LAYOUT_FIT, IDC_CONTACT_CONTAINER, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_TABLE, -1, 0},
    };
}

CCollapsibleSizerBar* MakeBar(const UiTheme& theme, CWinMgr& manager, QWidget& parent)
{
    auto* bar = new CCollapsibleSizerBar(theme, &manager, CLiveMainPane::kBarWidth, CLiveMainPane::kCollapsedWidth,
                                         CLiveMainPane::kSideMinimum, CLiveMainPane::kSideMaximum);
    bar->setParent(&parent);
    return bar;
}

void PreparePane(QWidget& pane, int id)
{
    SetDlgCtrlID(pane, id);
    pane.setCursor(Qt::ArrowCursor);
}

void DrawColumnFrame(QPainter& painter, const UiTheme& theme, const QRect& column)
{
    painter.setPen(theme.GetPen(7));
    (void)DrawRoundedShadow(painter, column.adjusted(-2, -2, 2, 2), 7, theme.GetColor(61), theme.GetColor(62), 2,
                            theme.GetColor(5), theme.GetColor(6), false);
}

// The icon of a collapsed side, loaded the first time it is drawn, 16 pixels
// wide and centred in the strip (`halfHeight` above its middle).
void DrawStripIcon(QPainter& painter, QPixmap& icon, int iconId, const QRect& strip, int halfHeight)
{
    if (icon.isNull())
        icon = LoadMaskedPixmap(QStringLiteral(":/icons/%1.png").arg(iconId));
    const QPoint centre(strip.left() + strip.width() / 2, strip.top() + strip.height() / 2);
    painter.drawPixmap(centre - QPoint(8, halfHeight), icon);
}

} // namespace

CLiveMainPane::CLiveMainPane(const UiTheme& theme, CWorkspacePane::ContainerFactory containerFactory)
    : m_theme(theme), m_table(MainPaneTable()), m_winMgr(m_table.data()),
      m_containerFactory(std::move(containerFactory))
{
}

// The bars keep the layout manager, so the children go before it does; one
// at a time, since a bar takes its drag tracker with it.
CLiveMainPane::~CLiveMainPane()
{
    while (QWidget* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
}

bool CLiveMainPane::Create(QWidget* parent, int id)
{
    setParent(parent);
    SetDlgCtrlID(*this, id);

    m_albumBar = MakeBar(m_theme, m_winMgr, *this);
    m_contactBar = MakeBar(m_theme, m_winMgr, *this);
    m_albumContainer = new CPaneContainer(m_albumBar);
    m_contactContainer = new CPaneContainer(m_contactBar);
    (void)m_albumContainer->Create(QStringLiteral("Albums"), this, IDC_ALBUM_CONTAINER);
    (void)m_contactContainer->Create(QStringLiteral("Contacts"), this, IDC_CONTACT_CONTAINER);

    m_albumPane = new CAlbumPane(m_theme, *GetLocalAlbumManager(), m_albumContainer);
    PreparePane(*m_albumPane, IDC_ALBUM_PANE);
    m_contactPane = new CContactPane(m_theme, m_contactContainer);
    PreparePane(*m_contactPane, IDC_CONTACT_PANE);
    m_workspace = new CWorkspacePane(m_theme, std::move(m_containerFactory));
    if (!m_workspace->Create(this, IDC_WORKSPACE_PANE))
        return false;

    m_albumContainer->SetPane(m_albumPane);
    m_albumContainer->SetHidden(false);
    m_contactPane->show();
    m_contactContainer->SetPane(m_contactPane);
    m_contactContainer->SetHidden(false);

    if (m_albumBar->Create(this, IDC_ALBUM_SIZER_BAR))
        (void)m_albumBar->Expand();
    if (m_contactBar->Create(this, IDC_CONTACT_SIZER_BAR))
        (void)m_contactBar->Expand();
    show();
    return true;
}

void CLiveMainPane::ToggleAlbumPane()
{
    m_albumContainer->Toggle();
    (void)m_albumBar->Toggle(false);
}

void CLiveMainPane::ToggleContactPane()
{
    m_contactContainer->Toggle();
    (void)m_contactBar->Toggle(false);
}

void CLiveMainPane::HideSidePanes()
{
    for (const Side& side : Sides()) {
        side.container->SetHidden(true);
        side.bar->Collapse();
    }
}

void CLiveMainPane::ShowSidePanes()
{
    for (const Side& side : Sides()) {
        side.container->SetHidden(false);
        (void)side.bar->Expand();
    }
}

std::array<CLiveMainPane::Side, 2> CLiveMainPane::Sides() const
{
    return {{{m_albumContainer, m_albumBar}, {m_contactContainer, m_contactBar}}};
}

QRect CLiveMainPane::GetBackgroundRect() const
{
    return QRect(mapToGlobal(QPoint(0, 0)), size()).adjusted(-2, -2, 2, 2);
}

bool CLiveMainPane::OnWinMgr(int id, LayoutNotify& notify)
{
    switch (notify.code) {
    case WINMGR_SIZE_QUERY:
        if (id == GetDlgCtrlID(*this)) {
            m_winMgr.GetSizeLimits(*this, notify.sizeInfo);
            return true;
        }
        if ((id == IDC_ALBUM_CONTAINER || id == IDC_CONTACT_CONTAINER) && m_albumContainer != nullptr) {
            const bool albums = id == IDC_ALBUM_CONTAINER;
            const CPaneContainer& container = albums ? *m_albumContainer : *m_contactContainer;
            (albums ? m_albumBar : m_contactBar)->FillSizeInfo(notify.sizeInfo, container.geometry());
            notify.sizeInfo.minHeight = kSideMinimumHeight;
            return true;
        }
        return false;
    case WINMGR_SPLITTER_MOVED:
        if (LayoutEntry* entry = m_winMgr.FindEntry(id)) {
            m_winMgr.MoveSplitter(*entry, notify.dx, notify.dy, this);
            m_winMgr.MoveChildWindows(*this);
        }
        return true;
    case WINMGR_COLLAPSE_CHANGED:
        if (id == IDC_ALBUM_SIZER_BAR && m_albumContainer != nullptr) {
            m_albumContainer->Toggle();
            return true;
        }
        if (id == IDC_CONTACT_SIZER_BAR && m_contactContainer != nullptr) {
            m_contactContainer->Toggle();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void CLiveMainPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_winMgr.ComputeLayout(*this);
    m_winMgr.MoveChildWindows(*this);
}

// The pane draws the frames around its three columns. A collapsed side shows
// through its container: a filled strip with the side's name down it.
void CLiveMainPane::paintEvent(QPaintEvent*)
{
    if (rect().isEmpty() || m_workspace == nullptr)
        return;
    const QRect albums = m_albumContainer->geometry();
    const QRect workspace = m_workspace->geometry();
    const QRect contacts = m_contactContainer->geometry();
    if (albums.isEmpty() || workspace.isEmpty() || contacts.isEmpty())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    for (const QRect& column : {albums, workspace, contacts})
        DrawColumnFrame(painter, m_theme, column);
    if (m_albumContainer->IsHidden())
        DrawStripIcon(painter, m_albumStripIcon, 14182, albums, 50);
    if (m_contactContainer->IsHidden())
        DrawStripIcon(painter, m_contactStripIcon, 14183, contacts, 55);
}

void CLiveMainPane::keyPressEvent(QKeyEvent* event)
{
    // Only a key typed to the pane itself goes to the view. A key that a
    // child with the focus left alone (the Shift of a capital in the search
    // field, or one the view itself passed up) travels on upwards: sending it
    // to the view would take the focus from where the member types.
    const QWidget* const focus = QApplication::focusWidget();
    const bool fromChild = focus != nullptr && focus != this && isAncestorOf(focus);
    if (m_workspace != nullptr && !fromChild) {
        if (IMainContainerPane* view = m_workspace->ContainerView())
            view->ForwardKey(*event);
        // Taken by the view: passed on, the parents would move the focus.
        if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && TabStepsThePictures()) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool CLiveMainPane::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab typed to the pane reach keyPressEvent while the view
    // shows a picture, rather than move the focus away from the view.
    if (TabStepsThePictures())
        return false;
    return QWidget::focusNextPrevChild(next);
}

bool CLiveMainPane::TabStepsThePictures() const
{
    // The pane holds the focus while the view shows a picture; the view
    // steps through its pictures with Tab and Shift+Tab.
    if (!hasFocus() || m_workspace == nullptr)
        return false;
    const IMainContainerPane* const view = m_workspace->ContainerView();
    return view != nullptr && view->GetViewMode() == ViewPicture;
}
