#include "ui/controls/ViewerCtrl.h"

#include "core/text/StringIds.h"
#include "ui/controls/FileInfoPanel.h"
#include "ui/controls/PLBmpWnd.h"
#include "ui/controls/ResourceText.h"
#include "ui/controls/UiTheme.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace {

constexpr int kInfoWidth = 500;
constexpr int kInfoHeight = 135;
// Image-space margin round a repainted part, so interpolation at its border
// has neighbours.
constexpr int kMargin = 2;

using Pixel = std::array<std::uint8_t, 4>;
using Row = std::vector<Pixel>;

int Scale(std::int64_t value, int multiplier, int divisor)
{
    return static_cast<int>(value * multiplier / divisor);
}

// count pixels from a toward b in 8.8 fixed point, the first exactly a.
void Interpolate(const Pixel& a, const Pixel& b, Pixel* out, int count)
{
    for (std::size_t c = 0; c < 4; ++c) {
        int value = a[c] * 256 + 128;
        const int step = (b[c] - a[c]) * 256 / count;
        for (int j = 0; j < count; ++j) {
            out[j][c] = static_cast<std::uint8_t>(value >> 8);
            value += step;
        }
    }
}

// Stretches n pixels to width: each source pixel runs toward the next (the
// last toward itself) over the output pixels an error accumulator deals it.
Row StretchRow(const Row& source, int width)
{
    const int n = static_cast<int>(source.size());
    Row out(static_cast<std::size_t>(width));
    const auto at = [&](int i) -> const Pixel& { return source[static_cast<std::size_t>(std::min(i, n - 1))]; };
    int error = 0;
    int s = 0;
    int start = 0;
    for (int o = 0; o < width; ++o) {
        error += n;
        if (error >= width) {
            Interpolate(at(s), at(s + 1), &out[static_cast<std::size_t>(start)], o - start + 1);
            ++s;
            start = o + 1;
            error -= width;
        }
    }
    if (start < width)
        Interpolate(at(s), at(s + 1), &out[static_cast<std::size_t>(start)], width - start);
    return out;
}

Row ReadRow(const Bitmap32& source, const QRect& part, int y)
{
    Row row(static_cast<std::size_t>(part.width()));
    for (int x = 0; x < part.width(); ++x) {
        const std::uint8_t* p = source.Pixel(part.left() + x, y);
        row[static_cast<std::size_t>(x)] = {p[0], p[1], p[2], p[3]};
    }
    return row;
}

void WriteRow(Bitmap32& target, int y, const Row& row)
{
    for (std::size_t x = 0; x < row.size(); ++x)
        std::copy(row[x].begin(), row[x].end(), target.Pixel(static_cast<int>(x), y));
}

// Where an error accumulator deals length source pixels to count output
// pixels: each output averages the first 2^shift pixels of its span (or,
// when pairs is set, its one or two pixels).
struct Span {
    int start;
    int take;
    int bits;
};

std::vector<Span> DealSpans(int length, int count, int shift, bool pairs)
{
    std::vector<Span> spans;
    spans.reserve(static_cast<std::size_t>(std::max(count, 0)));
    int error = 0;
    int start = 0;
    for (int i = 0; i < length && static_cast<int>(spans.size()) < count; ++i) {
        error += count;
        if (error < length)
            continue;
        error -= length;
        const int span = i - start + 1;
        const int take = pairs ? std::min(span, 2) : 1 << shift;
        spans.push_back({start, take, pairs ? (take == 2 ? 1 : 0) : shift});
        start = i + 1;
    }
    return spans;
}

int PowerShift(int length, int count)
{
    const int ratio = std::max(length / count, 1);
    return static_cast<int>(std::bit_width(static_cast<unsigned>(ratio))) - 1;
}

} // namespace

Bitmap32 EnlargeLinear(const Bitmap32& source, const QRect& part, int outWidth, int outHeight)
{
    Bitmap32 out;
    if (part.isEmpty() || !out.Create(outWidth, outHeight))
        return out;
    const int n = part.height();
    const std::size_t width = static_cast<std::size_t>(outWidth);
    Row previous = StretchRow(ReadRow(source, part, part.top()), outWidth);
    std::vector<int> base(width * 4);
    std::vector<int> step(width * 4);
    for (int k = 0; k < n; ++k) {
        const Row current = StretchRow(ReadRow(source, part, part.top() + k), outWidth);
        const int first = k * outHeight / n;
        const int last = (k + 1) * outHeight / n;
        if (first == last) {
            if (first < outHeight)
                WriteRow(out, first, current);
        } else {
            // Rows of the range run from the previous stretched row to this
            // one in 8.8 fixed point, written a whole row at a time.
            const int steps = last - first;
            for (std::size_t i = 0; i < width * 4; ++i) {
                const int a = previous[i / 4][i % 4];
                const int b = current[i / 4][i % 4];
                base[i] = a * 256 + 128;
                step[i] = (b - a) * 256 / steps;
            }
            for (int j = 0; j < steps; ++j) {
                std::uint8_t* row = out.Row(first + j);
                for (std::size_t i = 0; i < width * 4; ++i)
                    row[i] = static_cast<std::uint8_t>((base[i] + j * step[i]) >> 8);
            }
        }
        previous = current;
    }
    return out;
}

Bitmap32 ReduceAverage(const Bitmap32& source, const QRect& part, int outWidth, int outHeight, int zoom)
{
    Bitmap32 out;
    outWidth = std::min(outWidth, part.width());
    outHeight = std::min(outHeight, part.height());
    if (part.isEmpty() || !out.Create(outWidth, outHeight))
        return out;
    const bool pairs = zoom > 500;
    const std::vector<Span> columns = DealSpans(part.width(), outWidth, PowerShift(part.width(), outWidth), pairs);
    const std::vector<Span> rows = DealSpans(part.height(), outHeight, PowerShift(part.height(), outHeight), pairs);
    // Each source row a span uses is averaged across first; the output row
    // then averages those, so only the rows that count are read.
    std::vector<int> sums(columns.size() * 4);
    for (std::size_t oy = 0; oy < rows.size(); ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int r = 0; r < rows[oy].take; ++r) {
            const std::uint8_t* line = source.Pixel(part.left(), part.top() + rows[oy].start + r);
            for (std::size_t ox = 0; ox < columns.size(); ++ox) {
                const Span& span = columns[ox];
                const std::uint8_t* p = line + static_cast<std::size_t>(span.start) * 4;
                for (std::size_t c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int j = 0; j < span.take; ++j)
                        sum += p[static_cast<std::size_t>(j) * 4 + c];
                    sums[ox * 4 + c] += sum >> span.bits;
                }
            }
        }
        std::uint8_t* target = out.Row(static_cast<int>(oy));
        for (std::size_t i = 0; i < sums.size(); ++i)
            target[i] = static_cast<std::uint8_t>(sums[i] >> rows[oy].bits);
    }
    return out;
}

CViewerCtrl::CViewerCtrl(bool popup, QWidget* parent)
    : QWidget(parent, popup ? Qt::Window | Qt::FramelessWindowHint : Qt::Widget),
      m_popup(popup),
      m_info(new CFileInfoPanel(GetUiTheme().GetColor(popup ? 3 : 1), GetUiTheme().GetColor(popup ? 4 : 2),
                                GetUiTheme().GetColor(popup ? 4 : 25), LoadResourceText(IDS_AUDIO_FILE_TITLE), this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_info->hide();
}

CViewerCtrl::~CViewerCtrl() = default;

void CViewerCtrl::SetBitmap(const Bitmap32* bitmap, bool own, bool fit)
{
    if (bitmap == m_bitmap.get())
        return;
    m_bitmap = std::unique_ptr<const Bitmap32, ViewerBitmapRelease>(bitmap, ViewerBitmapRelease{own});
    if (bitmap != nullptr) {
        m_info->Hide();
        if (fit)
            SetZoom(-1);
        // A new picture is placed at once, centred when it is small.
        Reclamp();
    }
    UpdateCursor();
    repaint();
}

void CViewerCtrl::RedrawRows(int rows)
{
    m_rows = rows;
    update();
}

QRect CViewerCtrl::GetPictureRect() const
{
    if (!m_bitmap)
        return {};
    return QRect(-m_scroll.x(), -m_scroll.y(), Scale(m_bitmap->Width(), m_zoom, 1000),
                 Scale(m_bitmap->Height(), m_zoom, 1000));
}

int CViewerCtrl::GetFitZoom(bool allowEnlarging) const
{
    if (!m_bitmap || m_bitmap->Width() == 0 || m_bitmap->Height() == 0)
        return 0;
    int zoom = std::min(Scale(width(), 1000, m_bitmap->Width()), Scale(height(), 1000, m_bitmap->Height()));
    if (!allowEnlarging)
        zoom = std::min(zoom, 1000);
    return zoom;
}

void CViewerCtrl::SetZoom(int zoom)
{
    if (zoom == -1)
        zoom = GetFitZoom(false);
    // The zoom divides positions: a picture-less fit must not store 0.
    zoom = std::max(zoom, 1);
    const int cx = width() / 2;
    const int cy = height() / 2;
    m_scroll = QPoint(Scale(cx + m_scroll.x(), zoom, m_zoom) - cx, Scale(cy + m_scroll.y(), zoom, m_zoom) - cy);
    m_zoom = zoom;
    if (!Reclamp())
        update();
    UpdateCursor();
}

void CViewerCtrl::SetSmooth(bool smooth)
{
    m_smooth = smooth;
    update();
}

void CViewerCtrl::ShowFileInfo(const std::string& name, const std::string& description, std::int64_t size,
                               std::uint32_t durationMs, std::uint32_t bitRate, Bitmap32* picture)
{
    m_info->show();
    (void)m_info->Show(name, description, size, durationMs, bitRate, picture);  // failure shows its own text
    update();
}

void CViewerCtrl::HideFileInfo()
{
    m_info->Hide();
}

bool CViewerCtrl::IsScrollable() const
{
    const QRect picture = GetPictureRect();
    return picture.width() > width() || picture.height() > height();
}

bool CViewerCtrl::Reclamp()
{
    if (!m_bitmap)
        return false;
    bool changed = false;
    const auto clampAxis = [&changed](int& scroll, int pictureSize, int clientSize) {
        if (-scroll > 0) {
            scroll = 0;
            changed = true;
        }
        if (pictureSize - scroll < clientSize) {
            scroll = pictureSize - clientSize;
            changed = true;
        }
        if (pictureSize < clientSize) {
            scroll = (pictureSize - clientSize) / 2;
            changed = true;
        }
    };
    const QRect picture = GetPictureRect();
    clampAxis(m_scroll.rx(), picture.width(), width());
    clampAxis(m_scroll.ry(), picture.height(), height());
    if (changed)
        update();
    return changed;
}

void CViewerCtrl::Pan(int dx, int dy)
{
    const QRect picture = GetPictureRect();
    // A picture larger than the window keeps covering it.
    const auto limit = [](int d, int scroll, int pictureSize, int clientSize) {
        if (pictureSize <= clientSize)
            return 0;
        return std::clamp(d, clientSize - pictureSize + scroll, scroll);
    };
    dx = limit(dx, m_scroll.x(), picture.width(), width());
    dy = limit(dy, m_scroll.y(), picture.height(), height());
    if (dx == 0 && dy == 0)
        return;
    m_scroll -= QPoint(dx, dy);
    // Only the uncovered strip is painted again; child mode keeps its frame.
    scroll(dx, dy, m_popup ? rect() : rect().adjusted(1, 1, -1, -1));
}

void CViewerCtrl::UpdateCursor()
{
    if (!IsScrollable())
        setCursor(Qt::ArrowCursor);
    else
        setCursor(m_dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
}

QColor CViewerCtrl::Background() const
{
    return GetUiTheme().GetColor(m_popup ? 3 : 1);
}

QColor CViewerCtrl::TextColour() const
{
    return GetUiTheme().GetColor(m_popup ? 4 : 2);
}

void CViewerCtrl::PaintPicture(QPainter& painter, const QRect& visible)
{
    const QRect shown = visible & GetPictureRect();
    if (shown.isEmpty())
        return;
    const int z = m_zoom;
    const int sx = m_scroll.x();
    const int sy = m_scroll.y();
    // The part in image coordinates (exclusive edges), with a margin.
    const int left = std::max(Scale(shown.left() + sx, 1000, z) - kMargin, 0);
    const int top = std::max(Scale(shown.top() + sy, 1000, z) - kMargin, 0);
    const int right = std::min(Scale(shown.right() + 1 + sx, 1000, z) + kMargin, m_bitmap->Width());
    // Rows past the complete ones are still being written.
    const int complete = m_rows < 0 ? m_bitmap->Height() : std::min(m_rows, m_bitmap->Height());
    const int bottom = std::min(Scale(shown.bottom() + 1 + sy, 1000, z) + kMargin, complete);
    if (bottom <= top)
        return;
    const QRect part(left, top, right - left, bottom - top);
    const QRect target(QPoint(Scale(left, z, 1000) - sx, Scale(top, z, 1000) - sy),
                       QPoint(Scale(right, z, 1000) - sx - 1, Scale(bottom, z, 1000) - sy - 1));
    if (m_smooth && z != 1000) {
        if (part.isEmpty() || target.isEmpty())
            return;
        const Bitmap32 resampled = z < 1000 ? ReduceAverage(*m_bitmap, part, target.width(), target.height(), z)
                                            : EnlargeLinear(*m_bitmap, part, target.width(), target.height());
        painter.drawImage(target.topLeft(), ImageOverBitmap(resampled));
        return;
    }
    painter.drawImage(target, ImageOverBitmap(*m_bitmap), part);
}

void CViewerCtrl::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Background());
    if (m_bitmap) {
        PaintPicture(painter, event->rect());
        if (!m_popup) {
            const QRect kept = GetPictureRect().adjusted(-1, -1, 1, 1) & rect();
            painter.setPen(Qt::black);
            painter.drawRect(kept.adjusted(0, 0, -1, -1));
        }
        return;
    }
    painter.setPen(TextColour());
    painter.setFont(GetUiTheme().GetFont(4));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_message);
}

void CViewerCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int infoWidth = width() < kInfoWidth ? width() : kInfoWidth;
    m_info->setGeometry((width() - infoWidth) / 2, (height() - kInfoHeight) / 2, infoWidth, kInfoHeight);
    Reclamp();
}

void CViewerCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_lastPoint = event->position().toPoint();
        m_dragging = true;
        UpdateCursor();
    }
    QWidget::mousePressEvent(event);
}

void CViewerCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        UpdateCursor();
    }
    QWidget::mouseReleaseEvent(event);
}

void CViewerCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        const QPoint p = event->position().toPoint();
        Pan(p.x() - m_lastPoint.x(), p.y() - m_lastPoint.y());
        m_lastPoint = p;
    }
    QWidget::mouseMoveEvent(event);
}

void CViewerCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit DoubleClicked();
}

void CViewerCtrl::contextMenuEvent(QContextMenuEvent*)
{
    emit OkRequested();
}
