// 10,000 files of a real profile (half with stored thumbnails, half small
// pictures to decode) in the thumbnail view at 1000 x 750, scrolled page by
// page offscreen (each page painted into the window's backing store), beside a plain QListView in icon mode over the same
// pictures. Prints milliseconds per frame (median and 95th percentile), the
// time to the first painted page (the fastest of several), the image cache's
// bytes and those of the enlargements the view's renderer keeps, and with a
// cold cache the longest time the UI thread was busy in one step: wall
// time, and the UI thread's own processor time, which a loaded machine's
// waits for a core do not swell.
// Run by hand:
// QT_QPA_PLATFORM=offscreen build/bench/thumb_scroll_bench
#include "database/dispatch/DBDispatch.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/windows/RenderBase.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/windows/ThumbStyles.h"
#include "tests/imaging/windows/ThumbProfile.h"
#include "ui/controls/UiTheme.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using tulk::test::ThumbProfile;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 10000;
constexpr int kWidth = 1000;
constexpr int kHeight = 750;
// The first page is timed this often on each side, the fastest kept.
constexpr int kFirstPageRuns = 10;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The calling thread's processor time, in milliseconds.
double ThreadCpuMs()
{
    timespec now{};
    (void)clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct FrameStats {
    double median = 0;
    double p95 = 0;
    double longest = 0;
    int frames = 0;
};

FrameStats Summarise(std::vector<double> ms)
{
    FrameStats stats;
    if (ms.empty())
        return stats;
    std::sort(ms.begin(), ms.end());
    stats.frames = static_cast<int>(ms.size());
    stats.median = ms[ms.size() / 2];
    stats.p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    stats.longest = ms.back();
    return stats;
}

// One frame: one page further and the UI thread's queued work done, as its
// event loop does it when a member scrolls: the page painted into the
// window's backing store, the page's thumbnail batch asked for, arrived
// pictures taken in and their items painted again. (A grab of the viewport
// would paint every page twice, the second time into a new pixmap that the
// program never makes.) Each frame's wall time, and its processor time into
// cpu when asked.
std::vector<double> ScrollPages(QAbstractItemView& view, std::vector<double>* cpu = nullptr)
{
    QScrollBar* const bar = view.verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    std::vector<double> frames;
    for (int value = 0;; value += view.viewport()->height()) {
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuMs();
        bar->setValue(std::min(value, bar->maximum()));
        QApplication::processEvents();
        frames.push_back(Ms(Clock::now() - start));
        if (cpu)
            cpu->push_back(ThreadCpuMs() - cpuStart);
        if (value >= bar->maximum())
            break;
    }
    return frames;
}

void Settle()
{
    (void)WaitForDatabaseIdle();
    (void)SyncImageDispatch();
    (void)WaitForDatabaseIdle();
    QApplication::processEvents();
}

// The plain view's model: each file's name and its thumbnail as a pixmap.
class PlainModel : public QAbstractListModel {
public:
    explicit PlainModel(std::vector<std::pair<QString, QPixmap>> items) : m_items(std::move(items)) {}
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_items.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto& item = m_items[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole)
            return item.first;
        if (role == Qt::DecorationRole)
            return item.second;
        return {};
    }

private:
    std::vector<std::pair<QString, QPixmap>> m_items;
};

CLiveImageCache* Cache()
{
    return dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache());
}

std::unique_ptr<CThumbCtrl> MakeView(CBaseCollection& collection)
{
    auto view = std::make_unique<CThumbCtrl>(1);
    view->resize(kWidth, kHeight);
    (void)view->Init("bench", GetMediumRenderer(), GetImageDispatch(), &collection, GetDBDispatch(), Cache());
    view->show();
    return view;
}

// Time from attaching to the first page painted with every item in place,
// and its three parts: the attach itself, the items' event delivered and
// taken in, and the paint.
struct FirstPageTimes {
    double total = 1e9;
    double attach = 0;
    double itemsIn = 0;
    double paint = 0;
};

FirstPageTimes FirstPage(CThumbCtrl& view, CBaseCollection& collection)
{
    const auto start = Clock::now();
    view.AttachCollection(&collection);
    const auto attached = Clock::now();
    while (view.GetItemCount() < collection.GetCount())
        QApplication::processEvents();
    const auto itemsIn = Clock::now();
    const QPixmap first = view.viewport()->grab();
    (void)first;
    const auto painted = Clock::now();
    return {Ms(painted - start), Ms(attached - start), Ms(itemsIn - attached), Ms(painted - itemsIn)};
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    GetUiTheme().Init();
    std::printf("load average before: %s\n", LoadAverage().c_str());

    // Cold: nothing cached or decoded yet; the view scrolls while the
    // dispatchers work behind it.
    {
        ThumbProfile cold(kFiles);
        if (!cold.IsReady()) {
            std::fprintf(stderr, "the profile could not be made\n");
            return 1;
        }
        const auto view = MakeView(cold.Collection());
        while (view->GetItemCount() < kFiles)
            QApplication::processEvents();
        std::vector<double> cpu;
        const FrameStats stats = Summarise(ScrollPages(*view, &cpu));
        const FrameStats own = Summarise(cpu);
        std::printf("cold cache: %d pages, longest UI-thread step %.2f ms (median %.2f ms); the UI thread's "
                    "processor time: longest step %.2f ms (median %.2f ms)\n",
                    stats.frames, stats.longest, stats.median, own.longest, own.median);
        view->DetachCollection();
    }

    ThumbProfile profile(kFiles);
    if (!profile.IsReady())
        return 1;
    // Warm: every thumbnail looked up, decoded and drawn once.
    auto view = MakeView(profile.Collection());
    while (view->GetItemCount() < kFiles)
        QApplication::processEvents();
    (void)ScrollPages(*view);
    Settle();
    (void)ScrollPages(*view);

    std::vector<std::pair<QString, QPixmap>> items;
    std::size_t jpegBytes = 0;
    std::size_t bitmapBytes = 0;
    std::vector<CLiveObject*> objects;
    profile.Collection().GetObjects(objects);
    for (CLiveObject* object : objects) {
        auto* const thumb = static_cast<CLiveThumbObject*>(object);
        CLiveImageObject* const image = thumb->GetImage();
        QPixmap pixmap;
        if (image) {
            jpegBytes += image->GetSize();
            if (const Bitmap32* const bitmap = image->GetBitmap()) {
                bitmapBytes += bitmap->Bits().size();
                const QImage picture(bitmap->Bits().data(), bitmap->Width(), bitmap->Height(),
                                     static_cast<qsizetype>(bitmap->Stride()), QImage::Format_RGB32);
                pixmap = QPixmap::fromImage(picture.scaled(96, 96, Qt::KeepAspectRatio));
            }
        }
        items.emplace_back(QString::fromStdString(thumb->GetFileRecord()->Name.GetValue()), pixmap);
    }
    ReleaseLiveObjects(objects);

    const FrameStats thumbFrames = Summarise(ScrollPages(*view));
    FirstPageTimes thumbFirst;
    for (int run = 0; run < kFirstPageRuns; ++run) {
        view->DetachCollection();
        const FirstPageTimes times = FirstPage(*view, profile.Collection());
        if (times.total < thumbFirst.total)
            thumbFirst = times;
    }

    PlainModel model(std::move(items));
    QListView plain;
    plain.setViewMode(QListView::IconMode);
    plain.setMovement(QListView::Static);
    plain.setResizeMode(QListView::Adjust);
    plain.setUniformItemSizes(true);
    plain.setIconSize(QSize(96, 96));
    plain.setGridSize(view->gridSize());
    plain.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    plain.resize(kWidth, kHeight);
    plain.show();
    QApplication::processEvents();
    double plainFirst = 1e9;
    double plainPaint = 0;
    for (int run = 0; run < kFirstPageRuns; ++run) {
        plain.setModel(nullptr);
        QApplication::processEvents();
        const auto plainStart = Clock::now();
        plain.setModel(&model);
        plain.doItemsLayout(); // else the first grab comes before the delayed layout and shows no item
        const auto laidOut = Clock::now();
        const QPixmap plainFirstFrame = plain.viewport()->grab();
        (void)plainFirstFrame;
        const auto painted = Clock::now();
        if (Ms(painted - plainStart) < plainFirst) {
            plainFirst = Ms(painted - plainStart);
            plainPaint = Ms(painted - laidOut);
        }
    }
    const FrameStats plainFrames = Summarise(ScrollPages(plain));

    std::printf("%d files at %d x %d, medium style, %d pages a pass\n", kFiles, kWidth, kHeight, thumbFrames.frames);
    std::printf("%-22s %10s %10s %16s\n", "", "median ms", "p95 ms", "first page ms");
    std::printf("%-22s %10.2f %10.2f %16.2f\n", "CThumbCtrl", thumbFrames.median, thumbFrames.p95, thumbFirst.total);
    std::printf("%-22s %10.2f %10.2f %16.2f\n", "plain QListView", plainFrames.median, plainFrames.p95, plainFirst);
    std::printf("CThumbCtrl first page: attach %.2f ms, items in %.2f ms, paint %.2f ms; plain QListView: model "
                "and layout %.2f ms, paint %.2f ms\n",
                thumbFirst.attach, thumbFirst.itemsIn, thumbFirst.paint, plainFirst - plainPaint, plainPaint);
    std::printf("image cache: %zu JPEG bytes, %zu decoded bitmap bytes; the renderer's kept enlargements: %zu bytes\n",
                jpegBytes, bitmapBytes, view->GetRenderer()->GetKeptEnlargementBytes());
    std::printf("load average after: %s\n", LoadAverage().c_str());
    view->DetachCollection();
    return 0;
}
