#include "ui/controls/ViewerCtrl.h"

#include "core/text/StringIds.h"
#include "core/threads/PPL_ThreadPool.h"
#include "core/threads/ThreadWorkItem.h"
#include "ui/controls/FileInfoPanel.h"
#include "ui/controls/PLBmpWnd.h"
#include "ui/controls/ResourceText.h"
#include "ui/controls/UiTheme.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kInfoWidth = 500;
constexpr int kInfoHeight = 135;
// Image-space margin round a repainted part, so interpolation at its border
// has neighbours.
constexpr int kMargin = 2;
// A smooth paint is shared out in bands of at least this many rows.
constexpr int kBandRows = 48;

int Scale(std::int64_t value, int multiplier, int divisor)
{
    return static_cast<int>(value * multiplier / divisor);
}

// Where stretching n pixels to an output width puts one output pixel: an
// error accumulator deals each source pixel a run of output pixels, which
// run from it toward the next one (the last toward itself); the pixel is
// `at` steps along a run of `steps`.
struct StretchPlace {
    int from;
    int to;
    int at;
    int steps;
};

std::vector<StretchPlace> PlanStretch(int n, int width)
{
    std::vector<StretchPlace> plan(static_cast<std::size_t>(width));
    const auto deal = [&](int s, int start, int end) {
        for (int o = start; o < end; ++o)
            plan[static_cast<std::size_t>(o)] = {std::min(s, n - 1), std::min(s + 1, n - 1), o - start, end - start};
    };
    int error = 0;
    int s = 0;
    int start = 0;
    for (int o = 0; o < width; ++o) {
        error += n;
        if (error >= width) {
            deal(s, start, o + 1);
            ++s;
            start = o + 1;
            error -= width;
        }
    }
    if (start < width)
        deal(s, start, width);
    return plan;
}

// (b - a) * 256 / steps for every b - a, rounded toward zero.
std::array<int, 511> Divided(int steps)
{
    std::array<int, 511> table{};
    for (int difference = -255; difference <= 255; ++difference)
        table[static_cast<std::size_t>(difference + 255)] = difference * 256 / steps;
    return table;
}

// The window (output coordinates) of the part enlarged to outWidth x
// outHeight, into rows `stride` bytes apart. Each source row is stretched
// across the window; output rows k * H / n to (k + 1) * H / n run from the
// stretched row before row k (row 0 its own) toward row k, in 8.8 fixed
// point: value * 256 + 128, plus (next - value) * 256 / steps a step.
void EnlargeInto(const Bitmap32& source, const QRect& part, int outWidth, int outHeight, const QRect& window,
                 std::uint8_t* out, std::size_t stride)
{
    const int n = part.height();
    const std::size_t values = static_cast<std::size_t>(window.width()) * 4;
    // (b - a) * 256 / steps by b - a, for each length of run there is; a
    // deque, since the columns keep pointers into it while it grows.
    std::deque<std::pair<int, std::array<int, 511>>> divisions;
    const auto divided = [&divisions](int steps) -> const int* {
        auto found = std::find_if(divisions.begin(), divisions.end(),
                                  [steps](const auto& entry) { return entry.first == steps; });
        if (found == divisions.end()) {
            divisions.emplace_back(steps, Divided(steps));
            found = std::prev(divisions.end());
        }
        return found->second.data() + 255;
    };
    // Where each column of the window reads its two pixels, how far along
    // its run it is, and the run's divisions (none for a run's first pixel,
    // which is the source pixel itself).
    struct Column {
        std::size_t from;
        std::size_t to;
        int at;
        const int* divided;
    };
    std::vector<Column> columns;
    columns.reserve(static_cast<std::size_t>(window.width()));
    {
        const std::vector<StretchPlace> plan = PlanStretch(part.width(), outWidth);
        for (int x = window.left(); x <= window.right(); ++x) {
            const StretchPlace& place = plan[static_cast<std::size_t>(x)];
            columns.push_back({static_cast<std::size_t>(place.from) * 4, static_cast<std::size_t>(place.to) * 4,
                               place.at, place.at == 0 ? nullptr : divided(place.steps)});
        }
    }
    const auto stretch = [&](int k, std::vector<std::uint8_t>& row) {
        const std::uint8_t* const line = source.Pixel(part.left(), part.top() + k);
        std::uint8_t* o = row.data();
        for (const Column& column : columns) {
            const std::uint8_t* const a = line + column.from;
            if (!column.divided) {
                std::memcpy(o, a, 4);
            } else {
                const std::uint8_t* const b = line + column.to;
                for (std::size_t c = 0; c < 4; ++c)
                    o[c] = static_cast<std::uint8_t>(a[c] + ((128 + column.at * column.divided[b[c] - a[c]]) >> 8));
            }
            o += 4;
        }
    };
    std::vector<std::uint8_t> previous(values);
    std::vector<std::uint8_t> current(values);
    std::vector<int> base(values);
    std::vector<int> step(values);
    int k = -1;
    int first = 0;
    int last = 0;
    bool stepsMade = false;
    for (int y = window.top(); y <= window.bottom(); ++y) {
        // The source row whose output rows hold y.
        int next = k;
        int nextLast = last;
        while (nextLast <= y) {
            ++next;
            nextLast = static_cast<int>(std::int64_t{next + 1} * outHeight / n);
        }
        if (next != k) {
            if (next == k + 1 && k >= 0)
                previous.swap(current);
            else
                stretch(std::max(next - 1, 0), previous);
            stretch(next, current);
            k = next;
            first = static_cast<int>(std::int64_t{k} * outHeight / n);
            last = nextLast;
            stepsMade = false;
        }
        std::uint8_t* const target = out + stride * static_cast<std::size_t>(y - window.top());
        const int j = y - first;
        if (j == 0) {
            std::memcpy(target, previous.data(), values); // a run starts on the row before
            continue;
        }
        const int steps = last - first;
        if (256 % steps == 0) {
            // The division is exact: a multiple of the difference.
            const int by = j * (256 / steps);
            const std::uint8_t* __restrict__ a = previous.data();
            const std::uint8_t* __restrict__ b = current.data();
            std::uint8_t* __restrict__ row = target;
            for (std::size_t i = 0; i < values; ++i)
                row[i] = static_cast<std::uint8_t>((a[i] * 256 + 128 + by * (b[i] - a[i])) >> 8);
            continue;
        }
        if (!stepsMade) {
            const int* const table = divided(steps);
            for (std::size_t i = 0; i < values; ++i) {
                base[i] = previous[i] * 256 + 128;
                step[i] = table[current[i] - previous[i]];
            }
            stepsMade = true;
        }
        const int* __restrict__ from = base.data();
        const int* __restrict__ by = step.data();
        std::uint8_t* __restrict__ row = target;
        for (std::size_t i = 0; i < values; ++i)
            row[i] = static_cast<std::uint8_t>((from[i] + j * by[i]) >> 8);
    }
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

// Adds the span's first pixels (2^bits of them) from p, channel by channel,
// each channel's sum shifted right by the span's bits, to its four sums.
void AddSpan(const std::uint8_t* p, const Span& span, int* sums)
{
    for (std::size_t c = 0; c < 4; ++c) {
        int sum = 0;
        for (int j = 0; j < span.take; ++j)
            sum += p[static_cast<std::size_t>(j) * 4 + c];
        sums[c] += sum >> span.bits;
    }
}

#if defined(__SSE2__)
// The channel sums of take pixels from p (at most 256), widened to 16 bits
// in the low half: four pixels a load, added in pairs of pixels.
template <int Take>
__m128i SumPixels(const std::uint8_t* p, int take, __m128i zero)
{
    const int n = Take > 0 ? Take : take;
    if (n >= 4) {
        __m128i two = zero;
        for (int j = 0; j < n; j += 4, p += 16) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            two = _mm_add_epi16(two, _mm_add_epi16(_mm_unpacklo_epi8(four, zero), _mm_unpackhi_epi8(four, zero)));
        }
        return _mm_add_epi16(two, _mm_srli_si128(two, 8));
    }
    if (n == 2) {
        const __m128i two = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
        return _mm_add_epi16(two, _mm_srli_si128(two, 8));
    }
    std::int32_t one = 0;
    std::memcpy(&one, p, sizeof one);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(one), zero);
}

// AddSpan for every span of a row; Take is every span's (0: each its own).
template <int Take>
void AddSpans(const std::uint8_t* line, const Span* spans, std::size_t count, int* sums)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bits = _mm_cvtsi32_si128(spans[0].bits);
    for (std::size_t ox = 0; ox < count; ++ox, sums += 4) {
        const Span& span = spans[ox];
        const __m128i total = SumPixels<Take>(line + static_cast<std::size_t>(span.start) * 4, span.take, zero);
        const __m128i shifted = _mm_srl_epi16(total, Take > 0 ? bits : _mm_cvtsi32_si128(span.bits));
        __m128i* const four = reinterpret_cast<__m128i*>(sums);
        _mm_storeu_si128(four, _mm_add_epi32(_mm_loadu_si128(four), _mm_unpacklo_epi16(shifted, zero)));
    }
}

// One output row straight from its source rows (each at most 256 pixels
// a span and 256 rows, so that every sum fits 16 bits): each row's span sum
// shifted by the span's bits, those added and shifted by the row's bits, as
// AddRow and ReduceInto give it, without a row of sums in memory between.
template <int Take>
void ReduceRow(const std::uint8_t* const* lines, int lineCount, int rowBits, const Span* spans, std::size_t count,
               std::uint8_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i byRow = _mm_cvtsi32_si128(rowBits);
    const __m128i bySpan = _mm_cvtsi32_si128(spans[0].bits);
    for (std::size_t ox = 0; ox < count; ++ox, out += 4) {
        const Span& span = spans[ox];
        const __m128i bits = Take > 0 ? bySpan : _mm_cvtsi32_si128(span.bits);
        const std::size_t at = static_cast<std::size_t>(span.start) * 4;
        __m128i total = zero;
        for (int r = 0; r < lineCount; ++r)
            total = _mm_add_epi16(total, _mm_srl_epi16(SumPixels<Take>(lines[r] + at, span.take, zero), bits));
        const std::int32_t pixel = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_srl_epi16(total, byRow), zero));
        std::memcpy(out, &pixel, sizeof pixel);
    }
}

// ReduceRow with the span's take known where it is one of the common ones;
// false when the spans are too long for it.
bool ReduceRowFast(const std::uint8_t* const* lines, int lineCount, int rowBits, const Span* spans, std::size_t count,
                   std::uint8_t* out, bool sameTakes)
{
    if (lineCount > 256)
        return false;
    if (!sameTakes) {
        ReduceRow<0>(lines, lineCount, rowBits, spans, count, out);
        return true;
    }
    switch (spans[0].take) {
    case 1: ReduceRow<1>(lines, lineCount, rowBits, spans, count, out); return true;
    case 2: ReduceRow<2>(lines, lineCount, rowBits, spans, count, out); return true;
    case 4: ReduceRow<4>(lines, lineCount, rowBits, spans, count, out); return true;
    case 8: ReduceRow<8>(lines, lineCount, rowBits, spans, count, out); return true;
    default:
        if (spans[0].take > 256)
            return false;
        ReduceRow<0>(lines, lineCount, rowBits, spans, count, out);
        return true;
    }
}
#endif

// AddSpan for every span of one source row. Up to zoom 500 every span takes
// as many pixels; above it each takes one or two.
void AddRow(const std::uint8_t* line, const Span* spans, std::size_t count, int* sums, bool sameTakes)
{
#if defined(__SSE2__)
    const int take = spans[0].take;
    if (!sameTakes) {
        AddSpans<0>(line, spans, count, sums);
        return;
    }
    switch (take) {
    case 1: AddSpans<1>(line, spans, count, sums); return;
    case 2: AddSpans<2>(line, spans, count, sums); return;
    case 4: AddSpans<4>(line, spans, count, sums); return;
    case 8: AddSpans<8>(line, spans, count, sums); return;
    case 16: AddSpans<16>(line, spans, count, sums); return;
    default:
        if (take <= 256) {
            AddSpans<0>(line, spans, count, sums);
            return;
        }
        break; // sums of more than 256 bytes: below
    }
#else
    (void)sameTakes;
#endif
    for (std::size_t ox = 0; ox < count; ++ox)
        AddSpan(line + static_cast<std::size_t>(spans[ox].start) * 4, spans[ox], sums + ox * 4);
}

// The window of the part reduced to outWidth x outHeight (neither above the
// part's), into rows `stride` bytes apart: every source row a window row
// uses is reduced across the window's columns, then each window row
// averages its source rows' results, so only the rows that count are read.
void ReduceInto(const Bitmap32& source, const QRect& part, int outWidth, int outHeight, int zoom,
                const QRect& window, std::uint8_t* out, std::size_t stride)
{
    const bool pairs = zoom > 500;
    const std::vector<Span> columns = DealSpans(part.width(), outWidth, PowerShift(part.width(), outWidth), pairs);
    const std::vector<Span> rows = DealSpans(part.height(), outHeight, PowerShift(part.height(), outHeight), pairs);
    const std::size_t count = static_cast<std::size_t>(window.width());
    std::vector<int> sums(count * 4);
#if defined(__SSE2__)
    std::vector<const std::uint8_t*> lines;
#endif
    for (int oy = window.top(); oy <= window.bottom(); ++oy) {
        const Span& row = rows[static_cast<std::size_t>(oy)];
        std::uint8_t* const target = out + stride * static_cast<std::size_t>(oy - window.top());
#if defined(__SSE2__)
        lines.clear();
        for (int r = 0; r < row.take; ++r)
            lines.push_back(source.Pixel(part.left(), part.top() + row.start + r));
        if (count > 0
            && ReduceRowFast(lines.data(), row.take, row.bits, columns.data() + window.left(), count, target, !pairs))
            continue;
#endif
        std::fill(sums.begin(), sums.end(), 0);
        for (int r = 0; r < row.take; ++r)
            AddRow(source.Pixel(part.left(), part.top() + row.start + r), columns.data() + window.left(), count,
                   sums.data(), !pairs);
        for (std::size_t i = 0; i < sums.size(); ++i)
            target[i] = static_cast<std::uint8_t>(sums[i] >> row.bits);
    }
}

// The helpers a smooth paint may share its rows with: one fewer than the
// processors, up to 7.
int ResampleHelpers()
{
    static const int helpers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 0, 7);
    return helpers;
}

// Smooth paints resample their rows in bands, which the UI thread and these
// threads take in turn. They only compute.
PPL_ThreadPool& ResamplePool()
{
    static PPL_ThreadPool pool(0, std::max(ResampleHelpers(), 1), "ViewerResample");
    return pool;
}

// The bands of one paint. Each band is taken by whoever comes first, the
// paint's own thread included, so a helper that a busy machine leaves
// waiting for a core holds the paint up by no more than the band it took:
// one that comes after the last band was taken runs nothing. The work is
// the paint's and is only touched for a band taken; the helpers' items
// share the count, which outlives the paint when they come late.
class Bands {
public:
    Bands(int count, const std::function<void(int)>& work) : m_count(count), m_work(&work) {}

    // Runs bands until none is left to take.
    void Take()
    {
        for (int band = m_next.fetch_add(1); band < m_count; band = m_next.fetch_add(1)) {
            (*m_work)(band);
            const std::lock_guard lock(m_mutex);
            // The last one signals under the lock, so that the waiter, which
            // may end the paint at once, is woken only after it let go.
            if (++m_done == m_count)
                m_all.notify_all();
        }
    }
    void WaitForAll()
    {
        std::unique_lock lock(m_mutex);
        m_all.wait(lock, [this] { return m_done == m_count; });
    }

private:
    const int m_count;
    const std::function<void(int)>* const m_work;
    std::atomic<int> m_next{0};
    std::mutex m_mutex;
    std::condition_variable m_all;
    int m_done = 0;
};

class BandHelper : public ThreadWorkItem {
public:
    explicit BandHelper(std::shared_ptr<Bands> bands) : m_bands(std::move(bands)) {}
    void Run() override { m_bands->Take(); }

private:
    std::shared_ptr<Bands> m_bands;
};

// Runs work(band) for every band, returning once all have run.
void RunBands(int bands, const std::function<void(int)>& work)
{
    const auto shared = std::make_shared<Bands>(bands, work);
    const int helpers = std::min(bands - 1, ResampleHelpers());
    for (int helper = 0; helper < helpers; ++helper)
        (void)ResamplePool().Submit(std::make_unique<BandHelper>(shared)); // one refused: the others take its bands
    shared->Take();
    shared->WaitForAll();
}

} // namespace

Bitmap32 EnlargeLinear(const Bitmap32& source, const QRect& part, int outWidth, int outHeight)
{
    Bitmap32 out;
    if (part.isEmpty() || !out.Create(outWidth, outHeight))
        return out;
    EnlargeInto(source, part, outWidth, outHeight, QRect(0, 0, outWidth, outHeight), out.Row(0), out.Stride());
    return out;
}

Bitmap32 ReduceAverage(const Bitmap32& source, const QRect& part, int outWidth, int outHeight, int zoom)
{
    Bitmap32 out;
    outWidth = std::min(outWidth, part.width());
    outHeight = std::min(outHeight, part.height());
    if (part.isEmpty() || !out.Create(outWidth, outHeight))
        return out;
    ReduceInto(source, part, outWidth, outHeight, zoom, QRect(0, 0, outWidth, outHeight), out.Row(0), out.Stride());
    return out;
}

CViewerCtrl::CViewerCtrl(const UiTheme& theme, bool popup, QWidget* parent)
    : QWidget(parent, popup ? Qt::Window | Qt::FramelessWindowHint : Qt::Widget), m_theme(theme),
      m_popup(popup),
      m_info(new CFileInfoPanel(theme, theme.GetColor(popup ? 3 : 1), theme.GetColor(popup ? 4 : 2),
                                theme.GetColor(popup ? 4 : 25), LoadResourceText(IDS_AUDIO_FILE_TITLE), this))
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
    return m_theme.GetColor(m_popup ? 3 : 1);
}

QColor CViewerCtrl::TextColour() const
{
    return m_theme.GetColor(m_popup ? 4 : 2);
}

QRect CViewerCtrl::PaintPicture(QPainter& painter, const QRect& visible)
{
    const QRect shown = visible & GetPictureRect();
    if (shown.isEmpty())
        return {};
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
        return {};
    const QRect part(left, top, right - left, bottom - top);
    const QRect target(QPoint(Scale(left, z, 1000) - sx, Scale(top, z, 1000) - sy),
                       QPoint(Scale(right, z, 1000) - sx - 1, Scale(bottom, z, 1000) - sy - 1));
    if (m_smooth && z != 1000) {
        if (part.isEmpty() || target.isEmpty())
            return {};
        // Only the pixels the paint shows are resampled, each as resampling
        // the whole target gives it: at a high zoom the margin alone would
        // be larger than the window.
        const QSize made = z < 1000 ? target.size().boundedTo(part.size()) : target.size();
        const QRect window = visible.translated(-target.topLeft()) & QRect(QPoint(0, 0), made);
        if (window.isEmpty())
            return {};
        if (m_resampled.size() != window.size())
            m_resampled = QImage(window.size(), QImage::Format_RGB32);
        std::uint8_t* const bits = m_resampled.bits();
        const auto stride = static_cast<std::size_t>(m_resampled.bytesPerLine());
        const int bands = std::max(window.height() / kBandRows, 1);
        RunBands(bands, [&](int band) {
            const int first = window.top() + window.height() * band / bands;
            const int end = window.top() + window.height() * (band + 1) / bands;
            const QRect rows(window.left(), first, window.width(), end - first);
            std::uint8_t* const out = bits + stride * static_cast<std::size_t>(first - window.top());
            if (z < 1000)
                ReduceInto(*m_bitmap, part, made.width(), made.height(), z, rows, out, stride);
            else
                EnlargeInto(*m_bitmap, part, made.width(), made.height(), rows, out, stride);
        });
        painter.drawImage(target.topLeft() + window.topLeft(), m_resampled);
        return window.translated(target.topLeft());
    }
    painter.drawImage(target, ImageOverBitmap(*m_bitmap), part);
    return target & visible;
}

void CViewerCtrl::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (m_bitmap) {
        // The background goes where the picture did not: round it, and
        // below the rows not decoded yet. A picture that lets it show
        // through is drawn over it.
        const bool seeThrough = m_bitmap->HasAlpha() && !(m_smooth && m_zoom != 1000);
        if (seeThrough)
            painter.fillRect(event->rect(), Background());
        const QRect covered = PaintPicture(painter, event->rect());
        if (!seeThrough)
            for (const QRect& uncovered : QRegion(event->rect()).subtracted(QRegion(covered)))
                painter.fillRect(uncovered, Background());
        if (!m_popup) {
            const QRect kept = GetPictureRect().adjusted(-1, -1, 1, 1) & rect();
            painter.setPen(Qt::black);
            painter.drawRect(kept.adjusted(0, 0, -1, -1));
        }
        return;
    }
    painter.fillRect(event->rect(), Background());
    painter.setPen(TextColour());
    painter.setFont(m_theme.GetFont(4));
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
