/*
 * Lays out the search bar in dialog units and keeps Start in step with its inputs. Changes of the
 * text or the choice run UpdateControls, which asks the host what is allowed; Start and Enter both
 * end in OnStart, which passes the search to the host. On each resize FitToWidth divides the width
 * between the text field and the choice.
 */
#include "ui/account/search/windows/SimpleSearchDlg.h"

#include "ui/account/search/windows/SearchBarHost.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/VadroButton.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

namespace {

template <class Widget>
Widget* Place(Widget* widget, int id, int x, int y, int cx, int cy)
{
    widget->setGeometry(DialogUnitsToPixels(x, y, cx, cy));
    if (id != IDC_STATIC)
        SetDlgCtrlID(*widget, id);
    return widget;
}

// Dialog units follow the font, the button's own parts the style: a button
// never gets less room than its whole text needs.
void FitToText(QWidget* widget)
{
    widget->resize(widget->size().expandedTo(widget->sizeHint()));
}

constexpr int kStartIcon = 6137;
constexpr int kClearIcon = 14004;

} // namespace

CSimpleSearchDlg::CSimpleSearchDlg(const UiTheme& theme, ISearchBarHost& host, QWidget* parent)
    : QWidget(parent), m_host(host),
      m_myAlbums(Place(new QRadioButton(QStringLiteral("&My albums"), this), kMyAlbumsId, 228, 20, 120, 10)),
      m_publicAlbums(Place(new QRadioButton(QStringLiteral("Project &Tulk public albums"), this), kPublicAlbumsId,
                           228, 35, 120, 10)),
      m_start(Place(new CVadroButton(theme, 1, this), kStartId, 7, 56, 71, 16)),
      m_clear(Place(new CVadroButton(theme, 1, this), kClearId, 82, 56, 50, 16)),
      m_text(Place(new QLineEdit(this), kTextId, 7, 19, 199, 12)),
      m_searchLabel(Place(new QLabel(QStringLiteral("Search:"), this), IDC_STATIC, 223, 7, 26, 8)),
      m_line(Place(new QFrame(this), IDC_STATIC, 7, 50, 345, 1))
{
    Place(new QLabel(QStringLiteral("File or description contains:"), this), IDC_STATIC, 7, 7, 196, 8);
    m_line->setFrameShape(QFrame::HLine);
    m_start->setText(QStringLiteral("&Start Search!"));
    m_clear->setText(QStringLiteral("&Clear"));
    m_start->SetIcon(LoadIconSized(kStartIcon, 16));
    m_clear->SetIcon(LoadIconSized(kClearIcon, 16));
    // Runs after the texts and icons are set, because the size hints depend on them.
    for (QWidget* button : {static_cast<QWidget*>(m_myAlbums), static_cast<QWidget*>(m_publicAlbums),
                            static_cast<QWidget*>(m_start), static_cast<QWidget*>(m_clear)})
        FitToText(button);
    resize(DialogUnitsToPixels(0, 0, 359, 80).size());
    // Lets the bar itself take focus, which focusInEvent then hands to the text field.
    setFocusPolicy(Qt::StrongFocus);

    connect(m_start, &QAbstractButton::clicked, this, [this] { OnStart(); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] { OnClear(); });
    connect(m_text, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    connect(m_myAlbums, &QAbstractButton::toggled, this, [this] { UpdateControls(); });
    connect(m_publicAlbums, &QAbstractButton::toggled, this, [this] { UpdateControls(); });

    // Comes after the connections, so this already runs UpdateControls through the toggled signal;
    // all the widgets it touches must exist by now.
    m_publicAlbums->setChecked(true);
    UpdateControls();
}

void CSimpleSearchDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitToWidth();
}

void CSimpleSearchDlg::FitToWidth()
{
    // The template's places, in this font: margins, the column of the
    // choice and its radio buttons' indent, the gap before it.
    const QRect margin = DialogUnitsToPixels(7, 19, 199, 12);
    const int column = DialogUnitsToPixels(223, 0, 0, 0).x();
    const int indent = DialogUnitsToPixels(5, 0, 0, 0).x();
    // QRect::right() is the last pixel inside, hence the -1: a field at 10 with width 300 ends at
    // 309, and with the column at 334 the gap is 24.
    const int gap = column - margin.right() - 1;
    // Measured from the radio buttons' left edge. The label starts one indent further left, so
    // that much of its width does not count.
    const int choice = std::max({m_searchLabel->width() - indent, m_myAlbums->width(), m_publicAlbums->width()});
    const int smallestEdit = DialogUnitsToPixels(0, 0, 60, 0).width();
    // The column moves left as the bar narrows, but stops where the field would fall below its
    // smallest width. With margin 10, indent 8, choice 200, gap 24, smallest field 90 and column
    // 334, a width of 400 gives left 182 and a field of 148; a width of 300 gives 82, raised to
    // 124, and a field of 90.
    const int left = std::max(std::min(column, width() - margin.left() - indent - choice),
                              margin.left() + smallestEdit + gap);
    m_searchLabel->move(left, m_searchLabel->y());
    m_myAlbums->move(left + indent, m_myAlbums->y());
    m_publicAlbums->move(left + indent, m_publicAlbums->y());
    m_text->resize(left - gap - margin.left(), m_text->height());
    const int lineWidth = DialogUnitsToPixels(0, 0, 345, 0).width();
    m_line->resize(std::min(lineWidth, width() - 2 * margin.left()), m_line->height());
}

// Checking a button here emits toggled and so re-enters this method; the nested call finds the
// button already checked, which emits nothing, and the recursion ends.
void CSimpleSearchDlg::UpdateControls()
{
    if (m_host.PublicSearchEnabled()) {
        m_publicAlbums->setEnabled(true);
    } else {
        // Choosing the own albums unchecks the public ones (one choice of two).
        m_myAlbums->setChecked(true);
        m_publicAlbums->setEnabled(false);
    }
    // Sign-in counts only for the public choice: "cat" can be searched in the own albums while
    // signed out, but not in the public ones.
    const bool canSearch = !m_text->text().isEmpty() && (!m_publicAlbums->isChecked() || m_host.IsSignedIn());
    m_start->setEnabled(canSearch);
}

// Checks only for an empty text. The sign-in condition rests on Start being enabled, so other
// callers must test that first, as OnOK does.
void CSimpleSearchDlg::OnStart()
{
    const QString text = m_text->text();
    if (text.isEmpty())
        return;
    m_host.StartSearch(m_myAlbums->isChecked(), text.toStdString());
}

void CSimpleSearchDlg::OnOK()
{
    // Enter starts what Start would, and nothing while Start may not.
    UpdateControls();
    // The refresh just before is needed because no signal tells the bar of a sign-in or sign-out,
    // so the enabled state may be out of date.
    if (m_start->isEnabled())
        OnStart();
}

void CSimpleSearchDlg::OnClear()
{
    m_text->clear();
    // Setting a disabled button would choose a search that is not allowed, so the own albums are
    // taken instead.
    if (m_publicAlbums->isEnabled())
        m_publicAlbums->setChecked(true);
    else
        m_myAlbums->setChecked(true);
    // Needed even after the calls above: with the text already empty and the choice unchanged,
    // they emit no signal and refresh nothing.
    UpdateControls();
}

// Opening the pane sets the focus on the bar, and this passes it on so that typing can start at
// once.
void CSimpleSearchDlg::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_text->setFocus(Qt::OtherFocusReason);
}

// The text field passes Enter on to the dialog, as a dialog's default
// button takes it.
void CSimpleSearchDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOK();
        // Skipping the base class keeps the event accepted, so Enter does not travel on to the
        // parent; other keys go through QWidget, which lets the parent have them.
        return;
    }
    QWidget::keyPressEvent(event);
}
