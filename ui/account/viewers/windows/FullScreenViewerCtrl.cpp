/*
 * Runs the full-screen window of the image viewer: it turns keys, toolbar clicks and close
 * requests into command ids and hands them to the viewer, which does the work. The navigation bar
 * is driven by a deadline on the injected clock: a mouse move sets it, a 100 ms poll compares it
 * with the time, and kNever means that no hiding is pending. The viewer must outlive this window,
 * which keeps a plain reference to it.
 */
#include "ui/account/viewers/windows/FullScreenViewerCtrl.h"

#include "app/services/windows/NavToolBar.h"
#include "ui/account/viewers/ViewerCommandIds.h"
#include "ui/account/viewers/ViewerKeyTables.h"
#include "ui/account/viewers/windows/ImageViewer.h"
#include "ui/controls/VirtualKeys.h"
#include "ui/controls/FileInfoPanel.h"
#include "ui/controls/ResourceText.h"
#include "ui/controls/UiTheme.h"

#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolBar>

namespace C = ViewerCmd;

// The base class gets no parent, which makes this a top-level window rather than a child inside
// the viewer.
CFullScreenViewerCtrl::CFullScreenViewerCtrl(const UiTheme& theme, CImageViewer& viewer, Clock& clock)
    : CViewerCtrl(theme, true, nullptr), m_viewer(viewer), m_clock(clock),
      m_buttons{{C::kFirst, 8, C::kFirst},
                {C::kLast, 9, C::kLast},
                {C::kPrevious, 0, C::kPrevious},
                {C::kNext, 1, C::kNext},
                {C::kFullScreenExit, 12, C::kFullScreenExit}}
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_toolbar = std::make_unique<CNavToolBar>(m_buttons, theme.GetColor(3), this, this);
    (void)m_toolbar->Create(QRect(0, 0, 1, 1), false, this);
    m_toolbar->resize(m_toolbar->sizeHint());
    m_toolbar->hide();
    m_toolbarPoll.setInterval(100);
    connect(&m_toolbarPoll, &QTimer::timeout, this, [this] { CheckToolbarTimer(); });
}

CFullScreenViewerCtrl::~CFullScreenViewerCtrl() = default;

void CFullScreenViewerCtrl::SetBitmap(const Bitmap32* bitmap, bool own, bool fit)
{
    CViewerCtrl::SetBitmap(bitmap, own, fit);
    UpdateToolbar();
}

void CFullScreenViewerCtrl::UpdateToolbar()
{
    // With neither a picture nor an information card the four navigation buttons are off, as while
    // the next item loads. The exit button is not touched.
    const bool shown = GetBitmap() != nullptr || GetInfoPanel().isVisible();
    m_toolbar->EnableButton(C::kFirst, shown && m_viewer.HasPrevious());
    m_toolbar->EnableButton(C::kPrevious, shown && m_viewer.HasPrevious());
    m_toolbar->EnableButton(C::kNext, shown && m_viewer.HasNext());
    m_toolbar->EnableButton(C::kLast, shown && m_viewer.HasNext());
}

void CFullScreenViewerCtrl::ShowToolbar()
{
    if (!isVisible())
        return;
    // Each call moves the deadline, so the bar stays while the mouse keeps moving.
    m_toolbarDeadline = m_clock.Now() + kToolbarTime;
    m_toolbarPoll.start();
    m_toolbar->show();
    m_toolbar->raise();
    UpdateToolbar();
}

void CFullScreenViewerCtrl::HideToolbar()
{
    if (isVisible())
        m_toolbar->hide();
}

bool CFullScreenViewerCtrl::IsToolbarShown() const
{
    return m_toolbar->isVisible();
}

void CFullScreenViewerCtrl::CheckToolbarTimer()
{
    if (!IsToolbarTimerRunning() || m_clock.Now() < m_toolbarDeadline)
        return;
    // Must come before OnToolbarTimer, which may set the deadline to kNever; adding afterwards
    // would make a stopped timer look like a running one. The step counts from the old deadline:
    // due at 13000 ms and polled at 13040, it next falls due at 16000.
    m_toolbarDeadline += kToolbarTime; // fires again until stopped
    OnToolbarTimer();
}

bool CFullScreenViewerCtrl::IsCursorOverToolbar() const
{
    return m_toolbar->isVisible() && m_toolbar->rect().contains(m_toolbar->mapFromGlobal(QCursor::pos()));
}

void CFullScreenViewerCtrl::OnToolbarTimer()
{
    // The timer keeps running here, so the bar is tested again one period later.
    if (IsCursorOverToolbar())
        return;
    // A mouse-move report at the same place does not bring the bar back.
    m_lastMouse = mapFromGlobal(QCursor::pos());
    m_toolbarDeadline = Clock::kNever;
    m_toolbarPoll.stop();
    HideToolbar();
}

void CFullScreenViewerCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (point != m_lastMouse) {
        m_lastMouse = point;
        ShowToolbar();
    }
    CViewerCtrl::mouseMoveEvent(event);
}

void CFullScreenViewerCtrl::resizeEvent(QResizeEvent* event)
{
    CViewerCtrl::resizeEvent(event);
    const QSize bar = m_toolbar->sizeHint();
    // Placed by hand in the top-right corner, so it has to be redone at every size.
    m_toolbar->setGeometry(width() - bar.width(), 0, bar.width(), bar.height());
}

void CFullScreenViewerCtrl::closeEvent(QCloseEvent* event)
{
    // The close is refused; the command leaves full screen instead, and the viewer hides the
    // window itself.
    event->ignore();
    m_viewer.RunFullScreenCommand(C::kFsClose);
}

void CFullScreenViewerCtrl::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Text of several characters or outside ASCII counts as no character, so that only the virtual
    // key can match.
    const char character = text.size() == 1 && text.at(0).unicode() < 128 ? static_cast<char>(text.at(0).unicode()) : 0;
    const int command = FullScreenAcceleratorCommand(VirtualKeyOfEvent(*event), character,
                                                     (event->modifiers() & Qt::ShiftModifier) != 0,
                                                     (event->modifiers() & Qt::AltModifier) != 0,
                                                     (event->modifiers() & Qt::ControlModifier) != 0);
    if (command != 0) {
        m_viewer.RunFullScreenCommand(command);
        return;
    }
    // The main window's F11 switches full screen on and off, but this
    // window is one of its own, which the main window's keys do not reach.
    if (event->key() == Qt::Key_F11 && event->modifiers() == Qt::NoModifier) {
        m_viewer.ToggleFullScreen();
        return;
    }
    CViewerCtrl::keyPressEvent(event);
}

void CFullScreenViewerCtrl::OnToolBarCommand(int command)
{
    m_viewer.RunFullScreenCommand(command);
}

QString CFullScreenViewerCtrl::GetToolTipText(int command)
{
    return LoadResourceText(static_cast<unsigned>(command)).left(80);
}
