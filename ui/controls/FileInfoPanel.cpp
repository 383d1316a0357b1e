/*
 * Shows one media file's details, or only an error line when its picture cannot be shown. Show
 * fills the parts and switches between these two sets through ShowParts; resizeEvent places both
 * sets, whichever is visible. Double clicks are handed on to the parent. IsShown tells whether
 * details were last filled in, so it is false while the error is up.
 */
#include "ui/controls/FileInfoPanel.h"

#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "ui/controls/ColorEdit.h"
#include "ui/controls/DisplayFileName.h"
#include "ui/controls/GroupFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/PLBmpWnd.h"
#include "ui/controls/ResourceText.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>

#include <algorithm>

namespace {

constexpr int kThumbnailSide = 96;

// An amount that is not known shows the "not available" text instead of a formatted zero.
QString AmountText(bool known, const std::string& text)
{
    return known ? QString::fromStdString(text) : LoadResourceText(IDS_NOT_AVAILABLE);
}

} // namespace

// The frame is created first and so lies lowest among the siblings: it covers the whole panel, and
// the other parts must stay above it. The line height is measured once, here, from the panel's
// font.
CFileInfoPanel::CFileInfoPanel(const UiTheme& theme, const QColor& background, const QColor& text,
                               const QColor& caption, const QString& title, QWidget* parent)
    : QWidget(parent),
      m_frame(new CGroupFrame(background, text, caption, this)),
      m_thumbnail(new CPLBmpWnd(background, false, this)),
      m_name(new CColorEdit(theme, background, text)),
      m_captions(new CLabel(theme, this)),
      m_values(new CLabel(theme, this)),
      m_error(new CLabel(theme, this)),
      m_lineHeight(QFontMetrics(font()).height() + QFontMetrics(font()).leading())
{
    // Without this Qt would not fill a child widget with its palette's Window colour.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, background);
    setPalette(colours);
    m_frame->setText(title);
    m_name->setParent(this);
    m_captions->SetText(LoadResourceText(IDS_FILE_INFO_CAPTIONS));
    m_error->SetText(LoadResourceText(IDS_ERROR_DECODING));
    m_error->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    for (CLabel* label : {m_captions, m_values, m_error}) {
        label->SetBkColor(background);
        label->SetTextColor(text);
        // Captions and values pair up line by line; a wrapped line would push the ones below it
        // out of step.
        label->setWordWrap(false);
    }
    m_captions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_values->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_name->setReadOnly(true);
}

bool CFileInfoPanel::Show(const std::string& path, const std::string& description, std::int64_t size,
                          std::uint32_t durationMs, std::uint32_t bitRate, Bitmap32* picture)
{
    // The thumbnail is tried before any text is set, so a failure leaves the old texts in place,
    // but hidden. The null test has to come first, as the later ones use the picture.
    if (picture == nullptr || picture->IsEmpty() ||
        !m_thumbnail->SetBitmap(*picture, kThumbnailSide, kThumbnailSide, true)) {
        ShowParts(false);
        m_shown = false;
        return false;
    }
    m_name->setText(QString::fromStdString(GetDisplayFileName(path)));
    // Selected with the caret at the end, so a long name shows its end.
    m_name->selectAll();
    // The order of these lines must match the captions beside them: description, size, duration,
    // bit rate.
    m_values->SetText(QString::fromStdString(description) + QLatin1Char('\n') +
                      AmountText(size != 0, FormatFileSize(size)) + QLatin1Char('\n') +
                      AmountText(durationMs != 0, FormatDuration(durationMs)) + QLatin1Char('\n') +
                      AmountText(bitRate != 0, FormatBitrate(bitRate)));
    m_thumbnail->update();
    ShowParts(true);
    m_shown = true;
    return true;
}

void CFileInfoPanel::Hide()
{
    m_shown = false;
    hide();
}

void CFileInfoPanel::ShowParts(bool details)
{
    // Exactly one set is switched on: the details or the error. The panel's own visibility is not
    // changed here.
    for (QWidget* part : std::initializer_list<QWidget*>{m_frame, m_thumbnail, m_captions, m_name, m_values})
        part->setVisible(details);
    m_error->setVisible(!details);
}

void CFileInfoPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int l = m_lineHeight;
    // The values start at 182, or further right where a wider font needs the
    // room for the whole captions.
    int captions = 0;
    for (const QString& line : m_captions->text().split(QLatin1Char('\n')))
        captions = std::max(captions, QFontMetrics(m_captions->font()).horizontalAdvance(line));
    // Captions 60 wide need 176, so the values stay at 182; captions 90 wide move them to 206. The
    // outer limit keeps the column inside the panel: at a width of 200 it stops at 190, leaving
    // the values no room.
    const int c = std::min(w - 10, std::max(182, 112 + captions + 4));
    // A small panel gives its parts no room rather than negative sizes.
    const auto place = [](QWidget* part, int x, int y, int pw, int ph) {
        part->setGeometry(x, y, std::max(pw, 0), std::max(ph, 0));
    };
    place(m_frame, 0, 0, w, h);
    place(m_thumbnail, 10, 20, kThumbnailSide, h - 35);
    place(m_captions, 112, 20, c - 112, h - 35);
    place(m_name, c, 20, w - 10 - c, l);
    // The name takes the first line beside the captions, so the values start one line lower, level
    // with the second caption.
    place(m_values, c, 20 + l, w - 10 - c, h - 35 - l);
    place(m_error, 10, std::max((h - l) / 2, 0), w - 20, l);
}

void CFileInfoPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (parentWidget() == nullptr) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Posted, not sent: the parent acts after this handler has returned, so it may hide or delete
    // the panel in response. The event queue takes ownership of the event. Position and button are
    // fixed values, so the parent learns only that a double click happened, not where.
    QCoreApplication::postEvent(parentWidget(), new QMouseEvent(QEvent::MouseButtonDblClick, QPointF(0, 0),
                                                                QPointF(0, 0), Qt::LeftButton, Qt::LeftButton,
                                                                Qt::NoModifier));
}
