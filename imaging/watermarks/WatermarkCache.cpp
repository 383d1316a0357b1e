#include "imaging/watermarks/WatermarkCache.h"

#include "core/text/Guid.h"
#include "database/files/LocalPathFrontEnd.h"
#include "imaging/LivePicDecoder.h"
#include "imaging/watermarks/Convolution3x3.h"
#include "imaging/watermarks/PLFilterFillRect.h"
#include "imaging/watermarks/RoundHalfUp.h"
#include "imaging/watermarks/WatermarkInfo.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "platform/image/AlphaFilters.h"
#include "platform/image/ImageFilters.h"
#include "platform/image/ImageSource.h"
#include "platform/image/PLPixel32.h"
#include "platform/image/PngDecoder.h"
#include "platform/image/PngEncoder.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Text is measured against a 96 dpi screen, whatever the machine's.
constexpr int kDpi = 96;

struct Logo {
    Bitmap32 bitmap;
    bool present = false;
};

bool LoadLogo(const std::string& guid, int width, int height, int transparent, Logo& logo)
{
    logo.present = IsValidGuidString(guid);
    if (!logo.present)
        return true;
    std::string path;
    if (!DB_GetFilenameFromGuid(guid, path) || path.empty())
        return false;
    CLivePicDecoder decoder(0x7FFFFFFF, 0x7FFFFFFF);
    if (!decoder.OpenFile(path) || !decoder.GetImage(logo.bitmap))
        return false;
    SetAlpha(logo.bitmap, 1.0);
    if (width != 0 && height != 0) {
        Bitmap32 resized;
        if (!ResizeBilinear(logo.bitmap, width, height, resized))
            return false;
        logo.bitmap = std::move(resized);
    }
    if (transparent != 0)
        CornerColorKey(logo.bitmap, 4, 0.0);
    logo.bitmap.SetHasAlpha(true);
    return true;
}

// Shrinks (or, without an explicit size, sizes) the logo to fit L x H.
bool FitLogo(Logo& logo, bool explicitSize, int length, int height)
{
    if (!logo.present)
        return true;
    const double w = logo.bitmap.Width();
    const double h = logo.bitmap.Height();
    const double g = std::min(length / w, height / h);
    if (explicitSize && g >= 1.0)
        return true;
    // A logo far thinner than the strip keeps a pixel of its thin side
    // rather than vanish and take the whole watermark with it.
    const int newWidth = std::max(1, RoundHalfUp(w * g));
    const int newHeight = std::max(1, RoundHalfUp(h * g));
    if (newWidth == logo.bitmap.Width() && newHeight == logo.bitmap.Height())
        return true;
    Bitmap32 resized;
    if (!ResizeBilinear(logo.bitmap, newWidth, newHeight, resized))
        return false;
    resized.SetHasAlpha(true);
    logo.bitmap = std::move(resized);
    return true;
}

QColor FromColorRef(std::uint32_t c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// One text at a time: Qt's font stack (fontconfig, HarfBuzz) fills its
// caches lazily and is not to be raced on first use, and a watermark's text
// is drawn only once, when its rendering is made. Fonts exist only under a
// GUI application (a tool without one gets no text rather than a crash):
// false then.
bool LockFonts(std::unique_lock<std::mutex>& lock)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    static std::mutex fonts;
    lock = std::unique_lock(fonts);
    return true;
}

// The font of the watermark's text in a strip of the height.
QFont TextFont(const WatermarkInfo& info, int height)
{
    WatermarkLogFont log;
    info.font.GetLogFont(&log);
    log.height = std::max(10, RoundHalfUp(height * 10 * info.font.GetTextSize()));

    QFont font(QString::fromStdString(log.faceName));
    // A point font of height/10 points on a 96 dpi screen.
    font.setPixelSize(std::max(1, RoundHalfUp(log.height / 10.0 * kDpi / 72.0)));
    font.setWeight(static_cast<QFont::Weight>(log.weight));
    font.setItalic(log.italic);
    font.setUnderline(log.underline);
    font.setStrikeOut(log.strikeOut);
    font.setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

// The text's lines: CR LF is one break; lines are never wrapped.
QString TextLines(const WatermarkInfo& info)
{
    QString lines = QString::fromStdString(info.text);
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

// The text over the outline colour, keyed so that only the glyphs and their
// antialiased edge (which blends into the outline colour) stay opaque.
bool DrawText(const WatermarkInfo& info, int width, int height, Bitmap32& text)
{
    std::unique_lock<std::mutex> lock;
    if (!LockFonts(lock))
        return false;
    const QFont font = TextFont(info, height);

    // The outline colour, opaque, under the text; the painter draws straight
    // into the picture's pixels, which are opaque throughout, so premultiplied
    // pixels are the plain ones.
    if (!text.Create(width, height))
        return false;
    const std::uint32_t outline = info.font.GetOutlineColor();
    const PLPixel32 background{static_cast<std::uint8_t>(outline >> 16), static_cast<std::uint8_t>(outline >> 8),
                               static_cast<std::uint8_t>(outline), 255};
    PLFilterFillRect<PLPixel32>(0, 0, width, height, background).ApplyInPlace(text);
    QImage image(text.Row(0), width, height, static_cast<qsizetype>(text.Stride()),
                 QImage::Format_ARGB32_Premultiplied);

    const QString lines = TextLines(info);
    int align = Qt::AlignLeft;
    if (info.justification == 2 || info.justification == 5 || info.justification == 8)
        align = Qt::AlignHCenter;
    else if (info.justification == 3 || info.justification == 6 || info.justification == 9)
        align = Qt::AlignRight;
    const QFontMetrics metrics(font);
    const int measured = metrics.lineSpacing() * static_cast<int>(lines.count(QLatin1Char('\n')) + 1);
    int top = 0;
    if (info.justification >= 4 && info.justification <= 6)
        top = (height - measured) / 2;
    else if (info.justification >= 7 && info.justification <= 9)
        top = height - measured;
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(font);
        painter.setPen(FromColorRef(info.font.GetColor()));
        painter.drawText(QRect(0, top, width, measured), align | Qt::AlignTop, lines);
    }
    SetAlpha(text, 1.0);
    CornerColorKey(text, 4, 0.0);
    text.SetHasAlpha(true);
    return true;
}

bool Render(const WatermarkInfo& info, unsigned reference, Bitmap32& out)
{
    const double r = reference;
    const bool upright = info.orientation == 2 || info.orientation == 4;
    const int length = RoundHalfUp(r * (upright ? info.heightScale : info.widthScale));
    const int height = RoundHalfUp(r * (upright ? info.widthScale : info.heightScale));
    if (length <= 0 || height <= 0)
        return false;

    Logo left;
    Logo right;
    if (!LoadLogo(info.leftLogoGuid, info.leftLogoWidth, info.leftLogoHeight, info.leftLogoTransparent, left)
        || !LoadLogo(info.rightLogoGuid, info.rightLogoWidth, info.rightLogoHeight, info.rightLogoTransparent, right)
        || !FitLogo(left, info.leftLogoWidth != 0 && info.leftLogoHeight != 0, length, height)
        || !FitLogo(right, info.rightLogoWidth != 0 && info.rightLogoHeight != 0, length, height))
        return false;
    const int lw = left.present ? left.bitmap.Width() : 0;
    const int rw = right.present ? right.bitmap.Width() : 0;
    const int rx = length - rw;

    Bitmap32 text;
    const bool hasText = info.HasText() && lw < rx;
    if (hasText && !DrawText(info, rx - lw, height, text))
        return false;

    // White at alpha 0, so that the resized edges of the strip blend to
    // nothing rather than to a dark fringe.
    if (!out.Create(length, height))
        return false;
    PLFilterFillRect<PLPixel32>(0, 0, length, height, PLPixel32{255, 255, 255, 0}).ApplyInPlace(out);
    out.SetHasAlpha(true);

    if (hasText) {
        if (left.present)
            AlphaOverlay(out, left.bitmap, 0, 0);
        if (right.present)
            AlphaOverlay(out, right.bitmap, rx, 0);
        if (info.font.GetSoftenEdges() != 0) {
            Convolution3x3 blur(15);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x)
                    blur.SetWeight(x, y, 1);
            Bitmap32 blurred;
            if (blur.Apply(text, blurred))
                text = std::move(blurred);
        }
        AlphaOverlay(out, text, lw, 0);
    } else if (left.present && right.present) {
        const int middle = length / 2;
        AlphaOverlay(out, left.bitmap, middle - lw, 0);
        AlphaOverlay(out, right.bitmap, middle, 0);
    } else if (left.present) {
        AlphaOverlay(out, left.bitmap, (length - lw) / 2, 0);
    } else if (right.present) {
        AlphaOverlay(out, right.bitmap, (length - rw) / 2, 0);
    }

    if (info.orientation >= 2 && info.orientation <= 4) {
        Bitmap32 turned;
        if (!RotateQuarterTurns(out, info.orientation - 1, turned))
            return false;
        turned.SetHasAlpha(true);
        out = std::move(turned);
    }
    ScaleAlpha(out, info.opacity);
    return true;
}

} // namespace

WatermarkCache& WatermarkCache::Instance()
{
    static WatermarkCache cache;
    return cache;
}

void WatermarkCache::SetFolder(const std::string& folder)
{
    const std::lock_guard lock(m_mutex);
    m_folder = folder;
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder += '/';
}

std::string WatermarkCache::GetFolder() const
{
    const std::lock_guard lock(m_mutex);
    return m_folder;
}

std::string WatermarkCache::PathOf(const std::string& guid) const
{
    const std::string folder = GetFolder();
    return folder.empty() ? std::string() : folder + guid + ".PNG";
}

double WatermarkCache::TextLength(const WatermarkInfo& info)
{
    if (!info.HasText())
        return 0.0;
    std::unique_lock<std::mutex> lock;
    if (!LockFonts(lock))
        return 0.0;
    // Measured in a tall strip, where rounding the font's size costs little.
    constexpr int kHeight = 1000;
    const QFontMetricsF metrics(TextFont(info, kHeight));
    double longest = 0.0;
    for (const QString& line : TextLines(info).split(QLatin1Char('\n')))
        longest = std::max(longest, metrics.horizontalAdvance(line));
    return longest / kHeight;
}

void WatermarkCache::RenderStrip(const WatermarkInfo& info, unsigned referenceSize, Bitmap32* out)
{
    if (referenceSize == 0)
        referenceSize = kReferenceSize;
    if (info.IsDefault() || info.widthScale == 0.0 || info.heightScale == 0.0)
        return;
    Bitmap32 rendering;
    if (!Render(info, referenceSize, rendering))
        rendering.Clear();
    *out = std::move(rendering);
}

std::shared_ptr<const Bitmap32> WatermarkCache::Remembered(const std::string& guid)
{
    const std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_recent.begin(), m_recent.end(), [&](const auto& e) { return e.first == guid; });
    if (found == m_recent.end())
        return nullptr;
    m_recent.splice(m_recent.begin(), m_recent, found);
    return found->second;
}

void WatermarkCache::Remember(const std::string& guid, std::shared_ptr<const Bitmap32> rendering)
{
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_recent, [&](const auto& e) { return e.first == guid; });
    m_recent.emplace_front(guid, std::move(rendering));
    if (m_recent.size() > kRemembered)
        m_recent.pop_back();
}

void WatermarkCache::GetRendering(const WatermarkInfo& info, Bitmap32* out)
{
    // Only a GUID text may name a file or a remembered rendering.
    const bool named = IsValidGuidString(info.guid);
    if (named) {
        if (const auto remembered = Remembered(info.guid)) {
            *out = *remembered;
            return;
        }
        const std::string path = PathOf(info.guid);
        ImageSource source;
        ImageInfo imageInfo;
        Bitmap32 decoded;
        if (!path.empty() && source.ReadFile(path) && PngDecoder().Decode(source.Bytes(), DecodeLimits(), decoded, imageInfo)) {
            decoded.SetHasAlpha(true);
            *out = decoded;
            Remember(info.guid, std::make_shared<const Bitmap32>(std::move(decoded)));
            return;
        }
    }
    RenderStrip(info, kReferenceSize, out);
    if (!named || out->IsEmpty())
        return;
    Remember(info.guid, std::make_shared<const Bitmap32>(*out));
    std::size_t size = 0;
    // Stored uncompressed: a rendering is read back far more often than written.
    const MallocBytes bytes = PngEncoder().Encode(*out, size, 0);
    if (!bytes)
        return;
    // Written under a name of its own and renamed, so that a reader on
    // another thread never sees half a file.
    const std::string path = PathOf(info.guid);
    if (path.empty())
        return; // no folder: kept in memory only
    const std::string temporary =
        path + "." + std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id())) + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.get()), static_cast<std::streamsize>(size));
        if (!file)
            return;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error)
        fs::remove(temporary, error);
}

void WatermarkCache::GetRenderingByGuid(const std::string& guid, WatermarkInfo* info, Bitmap32* out)
{
    info->Reset();
    if (!IsValidGuidString(guid))
        return;
    GetWatermarkManager().FindByGuid(guid, info);
    if (!info->IsDefault())
        GetRendering(*info, out);
}

void WatermarkCache::DeleteRendering(const std::string& guid)
{
    if (!IsValidGuidString(guid))
        return;
    {
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_recent, [&](const auto& e) { return e.first == guid; });
    }
    const std::string path = PathOf(guid);
    std::error_code error;
    if (!path.empty())
        fs::remove(path, error);
}

void WatermarkCache::Purge()
{
    const std::string folder = GetFolder();
    if (folder.empty())
        return; // no cache folder: no files of ours anywhere
    // Names first: deleting while the folder is read may skip entries.
    std::vector<std::string> guids;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_directory(error))
            continue;
        const std::string name = it->path().filename().string();
        const std::size_t dot = name.rfind('.');
        if (name.empty() || name[0] == '.' || dot == std::string::npos)
            continue;
        guids.push_back(name.substr(0, dot));
    }
    for (const std::string& guid : guids) {
        WatermarkInfo info;
        if (GetWatermarkManager().FindByGuid(guid, &info)->IsDefault())
            DeleteRendering(guid);
    }
}
