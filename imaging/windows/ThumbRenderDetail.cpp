/*
 * Paints one row of the detail list: a background fill, a separator line and the file's texts in a
 * column beside the picture. DrawPreparedItem works out the y of each text from the bold font's
 * line height and passes it to DrawTextLine, which shortens it to the width that is left. Painter,
 * record, rectangles and selection state come from the base class, and both methods use the
 * painter without a check, so it must be set before they run.
 */
#include "imaging/windows/ThumbRenderDetail.h"

#include "core/text/TextFormat.h"
#include "database/tables/Tables.h"
#include "imaging/thumbnails/MediaInfoLine.h"
#include "imaging/windows/ThumbCtrl.h"
#include "ui/controls/DisplayFileName.h"
#include "ui/controls/UiFonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

int CThumbRenderDetail::GetPictureWidth() const
{
    const CThumbCtrl* const control = GetWindow();
    if (!control)
        return 800;
    // With a view 1000 pixels wide and 17-pixel scroll bars this gives 1000 - 51 = 949.
    const int width = control->width() - 3 * control->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return width > 0 ? width : 800;
}

int CThumbRenderDetail::DrawPreparedItem()
{
    QPainter& dc = *Painter();
    dc.fillRect(PictureRect(), PickFillColor(IsSelected() && DrawsSelection()));
    const CT_FileInfo* const record = GetRecord();
    // The background is already filled here, so a row without an item or record is still cleared;
    // 0 reports that no texts were drawn.
    if (!RenderItem() || !record)
        return 0;
    const QRect& picture = PictureRect();
    // The first pixel row below the picture rectangle, so the fill above does not reach the
    // separator.
    const int bottom = picture.top() + picture.height();
    dc.save();
    dc.setPen(GetSelectedColor());
    dc.drawLine(picture.left(), bottom, picture.left() + picture.width() - 1, bottom);
    const bool selected = IsSelected() && DrawsSelection();
    dc.setPen(selected ? (HasFocus() ? GetCaptionSelectedFocusedColor() : GetCaptionSelectedColor())
                       : GetCaptionColor());
    const QFont bold = CreateUiFont(true, 0);
    const QFont normal = CreateUiFont(false, 0);
    const QFontMetrics boldMetrics(bold);
    const int d = boldMetrics.height() + boldMetrics.leading();
    const int t = picture.top();
    DrawTextLine(GetDisplayFileName(record->Name.GetValue()), bold, t + 1);
    // Half a line separates the groups. With d = 16 and t = 0 the name is at 1, the description at
    // 25, the date at 41, the media line at 65 and the size at 81. A missing text leaves its place
    // blank; the others do not move up.
    const int y1 = t + 1 + d + d / 2;
    DrawTextLine(record->Description.GetValue(), normal, y1);
    const std::int64_t size = record->Size.GetValue();
    DrawTextLine(size > 0 ? FormatDateForDisplay(record->Date.GetValue()) : std::string(), normal, y1 + d);
    const int y2 = y1 + 2 * d + d / 2;
    if (record->ResX.GetValue() > 0 && record->ResY.GetValue() > 0)
        DrawTextLine(FormatMediaInfoLine(*record), normal, y2);
    if (size > 0)
        DrawTextLine(FormatFileSize(size), normal, y2 + d);
    dc.restore();
    return 1;
}

void CThumbRenderDetail::DrawTextLine(const std::string& text, const QFont& font, int y)
{
    if (text.empty())
        return;
    QPainter& dc = *Painter();
    dc.setFont(font);
    const int left = BoundsRect().left() + kTextLeft;
    const int right = PictureRect().left() + PictureRect().width(); // cut at the picture rectangle's edge
    const QFontMetrics metrics(font);
    const QString shown = metrics.elidedText(QString::fromStdString(text), Qt::ElideRight, std::max(right - left, 0));
    dc.drawText(QRect(left, y, std::max(right - left, 0), metrics.height()),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}
