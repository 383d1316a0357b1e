#include "imaging/windows/RenderBase.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveImageDescriptor.h"
#include "core/threads/LiveCmd.h"
#include "core/files/PathHelpers.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/Tables.h"
#include "database/files/LocalPathFrontEnd.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/PictureCallThen.h"
#include "imaging/thumbnails/AlbumThumbnails.h"
#include "imaging/thumbnails/ThumbDescriptor.h"
#include "imaging/thumbnails/ThumbStyleTable.h"
#include "imaging/windows/ShadowRings.h"
#include "imaging/windows/ThumbArt.h"
#include "imaging/windows/ThumbCtrl.h"
#include "platform/image/ImageFilters.h"
#include "platform/qt/QtCallQueue.h"
#include "ui/controls/DisplayFileName.h"
#include "ui/controls/UiTheme.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// The image of a bitmap without copying its pixels; valid while it lives.
QImage Wrap(const Bitmap32& bitmap)
{
    // Without alpha the format is RGB32, so Qt ignores the fourth byte of each pixel and draws the
    // bitmap opaque.
    return QImage(bitmap.Bits().data(), bitmap.Width(), bitmap.Height(), static_cast<qsizetype>(bitmap.Stride()),
                  bitmap.HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

int QuarterTurns(int rotation)
{
    // A whole turn either way draws as is; other negative angles count back
    // from a whole turn (-90 is 270).
    const int degrees = ((rotation % 360) + 360) % 360;
    if (degrees == 0)
        return 0;
    // What is left after 90 and 180 counts as three turns: -90 becomes 270 and gives 3, while 450
    // becomes 90 and gives 1.
    return degrees == 90 ? 1 : degrees == 180 ? 2 : 3;
}

} // namespace

CRenderBase::CRenderBase(const UiTheme& theme) : m_theme(theme)
{
    // The caption is as tall as a sample text with ascenders and
    // descenders in the screen's default font.
    if (QGuiApplication::instance()) {
        // Font metrics need a running application; without one the caption height keeps its
        // initial value.
        const std::string sample = LoadStringResource(IDS_CAPTION_SAMPLE).value_or("Whga");
        m_captionHeight =
            QFontMetrics(QGuiApplication::font()).size(Qt::TextSingleLine, QString::fromStdString(sample)).height();
    }
    // The order matters, as DrawMediaMarks picks by position: 0 and 1 are the wide and narrow
    // strips, 2 is the audio mark, and 3 and 4 are the strips for greyed pictures.
    const int ids[] = {kWideFilmStripBitmap, kNarrowFilmStripBitmap, kAudioMarkBitmap, kWideStripUnavailableBitmap,
                       kNarrowStripUnavailableBitmap};
    for (std::size_t i = 0; i < m_mediaMarks.size(); ++i)
        m_mediaMarks[i] = LoadThumbArt(ids[i]);
}

CRenderBase::~CRenderBase() = default;

int CRenderBase::GetItemWidth() const
{
    return GetRightMargin() + GetLeftMargin() + GetSpacing() + GetPictureWidth();
}

int CRenderBase::GetItemHeight() const
{
    return (HasCaption() ? GetCaptionHeight() : 0) + GetBottomMargin() + GetTopMargin() + GetSpacing()
           + GetPictureHeight();
}

QColor CRenderBase::GetSelectedFocusedColor() const { return m_theme.GetColor(26); }
QColor CRenderBase::GetSelectedColor() const { return m_theme.GetColor(27); }
QColor CRenderBase::GetBackgroundColor() const { return m_theme.GetColor(28); }
QColor CRenderBase::GetCaptionSelectedFocusedColor() const { return m_theme.GetColor(29); }
QColor CRenderBase::GetCaptionSelectedColor() const { return m_theme.GetColor(30); }
QColor CRenderBase::GetCaptionColor() const { return m_theme.GetColor(31); }
QColor CRenderBase::GetFrameFocusedColor() const { return m_theme.GetColor(32); }
QColor CRenderBase::GetFrameColor() const { return m_theme.GetColor(33); }

void CRenderBase::SetControl(CThumbCtrl* control)
{
    m_control = control;
}

bool CRenderBase::HasFocus() const
{
    return m_control && m_control->hasFocus();
}

void CRenderBase::SetItemRects(const QRect& picture, const QRect& caption, const QRect& bounds)
{
    m_pictureRect = picture;
    m_captionRect = caption;
    m_boundsRect = bounds;
}

void CRenderBase::GetItemRects(const QRect& bounds, QRect& picture, QRect& caption) const
{
    const int itemWidth = GetItemWidth();
    // The picture is centred in the item's width, so the two side margins and the spacing are
    // shared out evenly: with an item 120 wide and a picture 100 wide it starts 10 pixels in.
    picture = QRect(bounds.left() + (itemWidth - GetPictureWidth()) / 2, bounds.top() + GetTopMargin(),
                    GetPictureWidth(), GetPictureHeight());
    // Top plus height is used because QRect::bottom() is one pixel less than the edge below the
    // picture.
    caption = QRect(bounds.left(), picture.top() + picture.height() + GetBottomMargin(), itemWidth,
                    GetCaptionHeight());
}

void CRenderBase::SetItemState(bool selected, bool focused)
{
    m_selected = selected;
    m_focused = focused;
}

void CRenderBase::SetItemInfo(int index, const std::string& key)
{
    m_index = index;
    m_key = key;
}

void CRenderBase::QueueRequest(CLiveThumbObject* object, int index)
{
    if (m_control && m_requests.Queue(m_control, object, index))
        m_control->NotifyRequestsWaiting();
}

void CRenderBase::MakeThumbDescriptor(CLiveImageDescriptor& descriptor, const CT_FileInfo& record)
{
    ::MakeThumbDescriptor(descriptor, record);
}

// True only when an image with a decoded bitmap was attached. A cached image that has no bitmap
// yet counts as a miss, so that DrawItem queues a request for it.
bool CRenderBase::TryCache(const CLiveImageDescriptor& descriptor, CLiveThumbObject* object)
{
    if (!m_cache || !object)
        return false;
    CLiveImageObject* const cached = m_cache->Lookup(descriptor);
    if (!cached || !cached->GetDecodedBitmap())
        return false;
    object->AttachImage(cached);
    return true;
}

void CRenderBase::GetItemSize(int& width, int& height) const
{
    width = GetItemWidth();
    height = GetItemHeight();
}

const CT_FileInfo* CRenderBase::GetRecord() const
{
    return m_object ? m_object->GetFileRecord() : nullptr;
}

int CRenderBase::DrawItem(bool selected, bool focused, int index, CThumbCtrl* control, QPainter& dc,
                          const QRect& bounds)
{
    if (!control || !control->GetCollection())
        return 0;
    // The item's parameter is the id of its object in the collection; zero and negative values
    // name no object, and nothing is drawn.
    const int id = control->GetItemParam(index);
    CLiveObject* found = nullptr;
    if (id <= 0 || !control->GetCollection()->GetObjectById(id, &found))
        return 0;
    CLiveObjectPtr<CLiveThumbObject> object;
    // The smart pointer takes over the reference that came with the lookup. When the cast fails it
    // holds nothing, so the reference has to be released by hand below.
    object.Attach(dynamic_cast<CLiveThumbObject*>(found));
    if (!object) {
        found->Release();
        return 0;
    }
    SetControl(control);
    SetCollection(control->GetCollection());
    const CT_FileInfo* const record = object->GetFileRecord();
    const std::string type = record ? record->ContentTypeFlag.GetValue() : std::string();
    const bool navigation = type == "ALDN" || type == "ALUP";
    // A package picture is drawn from its file, never from a thumbnail.
    const bool isPackage = record && DecodesPackages() && record->Type.GetValue() == kPackageTypeText;
    // Null until the file has been decoded, and also when decoding failed. A package takes no part
    // in the thumbnail lookup below.
    CLiveImageObject* const package = isPackage ? FindOrDecodePackage(*record) : nullptr;
    if (record && !navigation && !isPackage) {
        CLiveImageObject* const image = object->GetImage();
        // A picture whose bytes the cache let go (its file changed) is let
        // go here too: a new one is attached only to an object without one.
        // So is one whose bitmap was let go: the lookup decodes it again,
        // off the UI thread.
        const bool usable = image && image->HasData() && !image->NeedsDecoding();
        if (image && !usable)
            object->ReleaseImage();
        // State 4 is the one RenderItem draws as undecodable. No request is made for it, or each
        // paint would queue another one in vain.
        if (!usable && record->DecodeState.GetValue() != 4) {
            CLiveImageDescriptor descriptor;
            MakeThumbDescriptor(descriptor, *record);
            // A hit attaches the image before anything is drawn, so it shows in this same paint;
            // only a miss has to wait for the queue.
            if (!TryCache(descriptor, object.get()))
                QueueRequest(object.get(), index);
        }
    }
    QRect picture;
    QRect caption;
    GetItemRects(bounds, picture, caption);
    SetItemRects(picture, caption, bounds);
    SetItemState(selected, focused);
    SetPainter(&dc);
    SetItemInfo(index, object->GetKey().text);
    SetLiveObject(object.get());
    SetExplicitImage(package);
    const int drawn = DrawPreparedItem();
    // The pointers are reset because they are good for this call only: the painter belongs to the
    // caller, and the reference to the object ends with this method.
    SetExplicitImage(nullptr);
    SetLiveObject(nullptr);
    SetPainter(nullptr);
    SetControl(nullptr);
    return drawn;
}

CLiveImageObject* CRenderBase::FindOrDecodePackage(const CT_FileInfo& record)
{
    const std::string file = record.FileGUID.GetValue();
    // The prefix keeps packages apart from covers in the shared map. The job captures its own copy
    // of the GUID, since it may run when the record is no longer at hand.
    return FindOrComposeAlbumPicture("package " + file, [file]() -> std::unique_ptr<CLiveImageObject> {
        std::string path;
        if (!DB_GetFilenameFromGuid(file, path))
            return nullptr;
        int width = 0;
        int height = 0;
        std::unique_ptr<Bitmap32> bitmap = CLiveImageDecoder().DecodeFileToBitmap(path, width, height);
        if (!bitmap)
            return nullptr;
        auto image = std::make_unique<CLiveImageObject>();
        image->SetWidth(width);
        image->SetHeight(height);
        image->SetBitmap(std::move(bitmap));
        return image;
    });
}

int CRenderBase::RenderItem()
{
    if (!m_object && !m_explicitImage)
        return 0;
    const bool sel = m_selected && DrawsSelection();
    const bool foc = m_focused && DrawsFocus();
    const CT_FileInfo* const record = GetRecord();
    const std::string type = record ? record->ContentTypeFlag.GetValue() : std::string();
    if (type == "ALDN") {
        DrawAlbumCover(sel, foc);
        DrawCaption(sel, foc);
        return 1;
    }
    if (type == "ALUP") {
        // DrawParentAlbum draws the caption itself, unlike DrawAlbumCover, so no DrawCaption
        // follows here.
        DrawParentAlbum(sel, foc);
        return 1;
    }
    // An explicit image, which DrawItem sets for packages, goes before the object's own thumbnail.
    CLiveImageObject* const image = m_explicitImage ? m_explicitImage : (m_object ? m_object->GetImage() : nullptr);
    const Bitmap32* const bitmap = image ? image->GetDecodedBitmap() : nullptr;
    if (bitmap) {
        FillBackground(sel, foc);
        DrawPicture(record, *bitmap, sel, foc, image);
    } else if (record && record->DecodeState.GetValue() == 4) {
        // Reached only without a bitmap: a record in state 4 that still has a decoded picture
        // shows the picture.
        DrawUndecodable(sel, foc);
    } else {
        DrawPending(sel, foc);
    }
    DrawCaption(sel, foc);
    return 1;
}

QColor CRenderBase::PickFillColor(bool selected) const
{
    // The focus asked for here is that of the whole control, not of the item: a selected item
    // changes colour when the view loses the keyboard.
    if (selected)
        return HasFocus() ? GetSelectedFocusedColor() : GetSelectedColor();
    return GetBackgroundColor();
}

void CRenderBase::FillBackground(bool selected, bool focused)
{
    m_dc->fillRect(m_pictureRect, PickFillColor(selected));
    if (focused)
        DrawFocusRect();
}

void CRenderBase::DrawFocusRect()
{
    m_dc->save();
    m_dc->setPen(QPen(GetCaptionColor(), 1, Qt::DotLine));
    m_dc->setBrush(Qt::NoBrush);
    // The dotted frame surrounds the caption line but takes its left edge and width from the
    // picture, and it starts one pixel above the caption.
    m_dc->drawRect(m_pictureRect.left(), m_captionRect.top() - 1, m_pictureRect.width(), GetCaptionHeight());
    m_dc->restore();
}

void CRenderBase::DrawPending(bool selected, bool focused)
{
    if (const Bitmap32* const bitmap = GetPendingBitmap())
        DrawPicture(nullptr, *bitmap, selected, focused);
}

void CRenderBase::DrawUndecodable(bool selected, bool focused)
{
    if (const Bitmap32* const bitmap = GetUndecodableBitmap())
        DrawPicture(nullptr, *bitmap, selected, focused);
}

void CRenderBase::DrawParentAlbum(bool selected, bool focused)
{
    if (const Bitmap32* const bitmap = GetParentAlbumBitmap())
        DrawPicture(nullptr, *bitmap, selected, focused);
    DrawCaption(selected, focused);
}

void CRenderBase::DrawAlbumCover(bool selected, bool focused)
{
    const CT_FileInfo* const record = GetRecord();
    if (!GetCoverBackgroundId() || !GetCoverMarkId() || !record)
        return;
    const std::string album = record->FileGUID.GetValue();
    if (album.empty())
        return;
    // Null while the cover is still being composed; nothing is drawn then, and the view is updated
    // once the cover arrives.
    CLiveImageObject* const cover = FindOrMakeCover(album);
    if (!cover)
        return;
    if (const Bitmap32* const bitmap = cover->GetDecodedBitmap())
        DrawPicture(nullptr, *bitmap, selected, focused);
}

CLiveImageObject* CRenderBase::FindOrMakeCover(const std::string& album)
{
    // Size, art ids and layout are read now and captured by value, so the job does not have to
    // call back into the renderer.
    const int size = GetPictureWidth();
    const int background = GetCoverBackgroundId();
    const int mark = GetCoverMarkId();
    const std::array<CoverTile, 4> tiles = GetCoverLayout();
    return FindOrComposeAlbumPicture("cover " + album, [album, size, background, mark, tiles] {
        ComposedImage cover;
        // False also when the cache held a cover of this size already: the
        // one composed now is drawn all the same.
        (void)MakeAlbumCover(album, size, background, mark, tiles, ThumbArtLoader(), &cover);
        return std::move(cover.image);
    });
}

CLiveImageObject* CRenderBase::FindOrComposeAlbumPicture(const std::string& key,
                                                         std::function<std::unique_ptr<CLiveImageObject>()> compose)
{
    auto found = m_albumPictures.find(key);
    if (found == m_albumPictures.end()) {
        // The entry goes in before the job is started, so that further paints find it and do not
        // start a second job for the same key.
        found = m_albumPictures.emplace(key, AlbumPicture{}).first;
        const auto take = [this, key, round = m_albumPictureRound](std::unique_ptr<CLiveImageObject> image) {
            TakeAlbumPicture(key, round, std::move(image));
        };
        if (!PictureCallThen(kNoCullKey, std::move(compose), PaintingCalls().Poster(), take))
            found->second.composing = false; // nothing composes pictures now
    }
    AlbumPicture& picture = found->second;
    // A view is noted once however many paints pass, and only while the job is under way, because
    // the list is emptied when the result comes in.
    if (picture.composing && m_control
        && std::find(picture.waiting.begin(), picture.waiting.end(), m_control) == picture.waiting.end())
        picture.waiting.emplace_back(m_control);
    return picture.image.get();
}

void CRenderBase::TakeAlbumPicture(const std::string& key, unsigned round, std::unique_ptr<CLiveImageObject> image)
{
    const auto found = m_albumPictures.find(key);
    // A job started in round 3 is dropped once ForgetCovers has moved on to round 4, even if the
    // same key has been asked for again since: that entry waits for its own job.
    if (round != m_albumPictureRound || found == m_albumPictures.end())
        return;
    // A null image ends the wait as well. The entry then stays without a picture and is not
    // composed again until ForgetCovers empties the map.
    found->second.image = std::move(image);
    found->second.composing = false;
    // The list is emptied before the views are updated. Only the view is known, not the item, so
    // the whole viewport is scheduled for painting.
    for (const QPointer<CThumbCtrl>& view : std::exchange(found->second.waiting, {}))
        if (view)
            view->viewport()->update();
}

platform::QtCallQueue& CRenderBase::PaintingCalls()
{
    if (!m_calls) {
        // Made at first use, which ties the receiver to the thread that asks for the picture.
        m_receiver = std::make_unique<QObject>();
        m_calls = std::make_unique<platform::QtCallQueue>(m_receiver.get());
    }
    return *m_calls;
}

void CRenderBase::ForgetCovers()
{
    m_albumPictures.clear();
    // Raising the round disowns the jobs still under way, whose results would otherwise enter the
    // emptied map.
    ++m_albumPictureRound;
}

void CRenderBase::SetImageCache(CLiveImageCache* cache)
{
    m_cache = cache;
    // Serials are compared rather than addresses, since a new cache may lie where an old one was.
    // A null cache leaves covers and serial alone, so setting the same cache again afterwards
    // keeps the covers.
    if (cache != nullptr && cache->Serial() != m_cacheSerial) {
        m_cacheSerial = cache->Serial();
        ForgetCovers();
    }
}

void CRenderBase::DrawShadow(QPainter& dc, const QRect& picture, bool selected, bool opaquePicture)
{
    // Through a picture with alpha the inner parts of the rings can be seen, so they are all drawn
    // in place.
    if (!opaquePicture) {
        DrawShadowRings(dc, m_theme, picture, selected);
        return;
    }
    // An opaque picture covers the rings' inner parts, leaving the band
    // along its right and bottom edges: that band is drawn once for each
    // picture size and colour set, then copied (two blits in place of 24
    // fills per item). The copy is opaque, so that it is copied rather
    // than blended.
    std::array<QRgb, kShadowRings> colours{};
    // The colours are stored with the image and compared on each use, so a change of theme draws
    // the band anew although the key is the same.
    for (int k = 0; k < kShadowRings; ++k)
        colours[static_cast<std::size_t>(k)] = m_theme.GetColor((selected ? 66 : 72) + k).rgba();
    const auto key = std::make_tuple(picture.width(), picture.height(), selected);
    if (m_shadows.size() >= kKeptShadows && m_shadows.find(key) == m_shadows.end())
        m_shadows.clear(); // pictures of many proportions: start again
    ShadowImage& shadow = m_shadows[key];
    if (shadow.image.isNull() || shadow.colours != colours) {
        shadow.colours = colours;
        shadow.image = QImage(picture.width() + kShadowRings, picture.height() + kShadowRings, QImage::Format_RGB32);
        shadow.image.fill(Qt::black); // inside the band: never shown
        QPainter painter(&shadow.image);
        DrawShadowRings(painter, m_theme, QRect(QPoint(0, 0), picture.size()), selected);
    }
    const int w = picture.width();
    const int h = picture.height();
    // The right strip includes the corner and the bottom strip stops at the picture's width, so
    // the corner is copied once. For a picture of 100 x 80 they begin at x = 100 and y = 80.
    dc.drawImage(QPoint(picture.left() + w, picture.top()), shadow.image, QRect(w, 0, kShadowRings, h + kShadowRings));
    dc.drawImage(QPoint(picture.left(), picture.top() + h), shadow.image, QRect(0, h, w, kShadowRings));
}

QRect CRenderBase::PlacePicture(int bitmapWidth, int bitmapHeight) const
{
    int width = bitmapWidth;
    int height = bitmapHeight;
    if (ScalesPicture()) {
        // The smaller ratio keeps the proportions and fits both sides. In a box of 160 x 120, a
        // bitmap of 320 x 180 is halved to 160 x 90, and one of 80 x 40 is doubled to 160 x 80.
        const double scale = AllowsScaling() ? std::min(static_cast<double>(GetPictureWidth()) / bitmapWidth,
                                                        static_cast<double>(GetPictureHeight()) / bitmapHeight)
                                             : 1.0;
        width = static_cast<int>(std::lround(bitmapWidth * scale));
        height = static_cast<int>(std::lround(bitmapHeight * scale));
    }
    int x = m_boundsRect.left();
    int y = m_boundsRect.top();
    if (ScalesPicture()) {
        x = m_boundsRect.left() + GetItemWidth() / 2 - width / 2;
        // A height of 90 in a box of 120 starts 30 pixels down when aligned to the bottom and 15
        // when centred.
        y = IsBottomAligned() ? m_pictureRect.top() + m_pictureRect.height() - height
                              : m_pictureRect.top() + (m_pictureRect.height() - height) / 2;
    } else if (GetAlignment() == 1) {
        // Styles that do not scale place the bitmap at its own size from the corner of the item's
        // bounds: alignment 1 centres it in the area, 2 moves it to the right edge, and other
        // values leave it at the corner.
        x += (GetAreaWidth() - width) / 2;
        y += (GetAreaHeight() - height) / 2;
    } else if (GetAlignment() == 2) {
        x += GetAreaWidth() - width;
    }
    return QRect(x, y, width, height);
}

bool CRenderBase::DrawsDownloadAlbum() const
{
    // A downloaded copy is the member's own file to play at once; nothing
    // prepares it for sharing while it lies in a download album, so it is
    // not drawn as waiting for that.
    GuidKey key;
    return m_collection != nullptr && m_collection->GetKey(&key) && IsDownloadAlbumKey(key.text);
}

void CRenderBase::DrawPicture(const CT_FileInfo* record, const Bitmap32& source, bool selected, bool focused,
                              CLiveImageObject* image)
{
    (void)focused;
    m_greyed = false;
    if (source.Width() <= 0 || source.Height() <= 0 || !m_dc)
        return;
    // Art passed without a record is still turned as the item's own record says.
    const CT_FileInfo* const rotationRecord = record ? record : GetRecord();
    const int quarters = rotationRecord ? QuarterTurns(rotationRecord->Rotation.GetValue()) : 0;
    const std::string type = record ? record->ContentTypeFlag.GetValue() : std::string();
    // Only the two media types that carry marks are greyed, and only in decode state 1. The
    // lightness is part of the enlargement's key, so greyed and coloured versions are kept apart.
    const bool grey = m_greyUnavailable && record && record->DecodeState.GetValue() == 1
                      && (type == "0003" || type == "0002") && !DrawsDownloadAlbum();
    const int lightness = grey ? (type == "0003" ? 40 : 10) : 0;
    // An enlargement made for an earlier paint is drawn as it is: no turn,
    // no greying, no scaling.
    const std::uint64_t serial = image ? image->GetBitmapSerial() : 0;
    const QImage* kept = nullptr;
    QRect placed;
    if (serial != 0) {
        const bool sideways = quarters % 2 != 0;
        // The place is worked out from the size the picture will have after turning, without
        // turning it yet: 400 x 300 with one quarter turn is placed as 300 x 400. A kept
        // enlargement thus spares the turn as well.
        placed = PlacePicture(sideways ? source.Height() : source.Width(), sideways ? source.Width() : source.Height());
        kept = m_enlargements.Find({serial, placed.width(), placed.height(), quarters, lightness});
    }
    Bitmap32 turned;
    const Bitmap32* bitmap = &source;
    if (!kept && quarters != 0 && RotateQuarterTurns(source, quarters, turned))
        bitmap = &turned;
    // An enlargement is kept only of the picture as the record turns it.
    const bool keepable = serial != 0 && (quarters == 0 || bitmap == &turned);
    // With a kept enlargement these are the sizes of the unturned source, but the branch for it is
    // tested first and does not use them.
    const int bw = bitmap->Width();
    const int bh = bitmap->Height();
    // Placed again from the bitmap really at hand, which is still the unturned source if the turn
    // did not succeed.
    if (!kept)
        placed = PlacePicture(bw, bh);
    const int x = placed.x();
    const int y = placed.y();
    const int width = placed.width();
    const int height = placed.height();
    // The shadow goes first, so that the picture covers the part of it that lies underneath.
    if (DrawsShadow())
        DrawShadow(*m_dc, placed, selected && HasFocus(), !bitmap->HasAlpha());

    Bitmap32 greyed;
    m_greyed = grey;
    if (grey && !kept) {
        // The filters change pixels in place, so they work on a copy and leave the source bitmap
        // in colour.
        greyed = *bitmap;
        Lightness(greyed, lightness);
        Grayscale(greyed);
        bitmap = &greyed;
    }
    const auto drawNearest = [&] {
        // The painter belongs to the caller, so its smoothing hint is put back after the draw.
        const bool smooth = m_dc->testRenderHint(QPainter::SmoothPixmapTransform);
        m_dc->setRenderHint(QPainter::SmoothPixmapTransform, false);
        m_dc->drawImage(placed, Wrap(*bitmap));
        m_dc->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    };
    if (kept) {
        m_dc->drawImage(QPoint(x, y), *kept);
    } else if (width == bw && height == bh) {
        // At equal size the pixels are copied one to one, with no scaling and nothing to keep.
        m_dc->drawImage(QPoint(x, y), Wrap(*bitmap));
    } else if (width < bw && height < bh) {
        // Both sides must shrink to come here. A bitmap of 200 x 1 scaled by 0.8 becomes 160 x 1
        // after rounding; its height is unchanged, so it goes on to the smooth branches.
        drawNearest(); // reductions pick the nearest pixels
    } else if (keepable) {
        // Enlargements are smoothed by the image scaler, off the UI thread,
        // and kept, so that the next paints only copy them.
        drawNearest();
        // The key must be built from the same values as in the lookup above, or the finished image
        // would not be found. The wrapped image may point into the local bitmaps; Ask copies the
        // pixels it gives to the thread.
        m_enlarger.Ask({serial, width, height, quarters, lightness}, Wrap(*bitmap), QSize(width, height), m_control,
                       m_index);
    } else {
        // The style's own art: smoothed here, it is small and seldom larger
        // than the box.
        m_dc->drawImage(QPoint(x, y),
                        Wrap(*bitmap).scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    if (record)
        DrawMediaMarks(*record, *m_dc, x, y, width, height);

    if (selected && DrawsPictureFrame()) {
        const QColor frame = HasFocus() ? GetFrameFocusedColor() : GetFrameColor();
        // Two nested rings, each one pixel thick, lie inside the picture's edge. They are drawn
        // after the marks and so cover them where they meet.
        for (int inset = 0; inset < 2; ++inset) {
            const QRect ring = placed.adjusted(inset, inset, -inset, -inset);
            m_dc->fillRect(QRect(ring.left(), ring.top(), ring.width(), 1), frame);
            m_dc->fillRect(QRect(ring.left(), ring.bottom(), ring.width(), 1), frame);
            m_dc->fillRect(QRect(ring.left(), ring.top(), 1, ring.height()), frame);
            m_dc->fillRect(QRect(ring.right(), ring.top(), 1, ring.height()), frame);
        }
    }
}

void CRenderBase::DrawMediaMarks(const CT_FileInfo& record, QPainter& dc, int x, int y, int width, int height)
{
    const std::string type = record.ContentTypeFlag.GetValue();
    if (type == "0003") {
        const bool narrow = width <= 96 || height <= 96;
        // One short side is enough for the narrow strip: a greyed picture of 90 x 120 gives 1 + 3
        // = 4, the narrow strip for unavailable media. DrawPicture sets m_greyed before it calls
        // this.
        const std::size_t which = (narrow ? 1u : 0u) + (m_greyed ? 3u : 0u);
        const Bitmap32& strip = m_mediaMarks[which];
        if (strip.IsEmpty())
            return;
        const QImage image = Wrap(strip);
        // A strip taller than the picture is cut off at the picture's lower edge; a shorter one is
        // not repeated.
        const int lines = std::min(height, strip.Height());
        const QRect source(0, 0, strip.Width(), lines);
        dc.drawImage(QPoint(x, y), image, source);
        dc.drawImage(QPoint(x + width - strip.Width(), y), image, source);
    } else if (type == "0002") {
        // The mark starts 20 pixels in from the right and bottom edges, and is the same for greyed
        // and coloured pictures.
        const Bitmap32& mark = m_mediaMarks[2];
        if (!mark.IsEmpty())
            dc.drawImage(QPoint(x + width - 20, y + height - 20), Wrap(mark));
    }
}

void CRenderBase::DrawCaption(bool selected, bool focused)
{
    if (!HasCaption() || !m_object || !m_dc)
        return;
    const CT_FileInfo* const record = GetRecord();
    if (!record)
        return;
    std::string name;
    // Without a usable name there is neither a caption nor the focus frame that is drawn at the
    // end of this method.
    if (!GetFileNameFromPathStd(GetDisplayFileName(record->Name.GetValue()), name) || name.empty())
        return;
    const QColor colour = selected ? (HasFocus() ? GetCaptionSelectedFocusedColor() : GetCaptionSelectedColor())
                                   : GetCaptionColor();
    const QPen pen = m_dc->pen();
    m_dc->setPen(colour);
    m_dc->drawText(m_captionRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, ElidedCaption(name));
    m_dc->setPen(pen);
    if (focused)
        DrawFocusRect();
}

const QString& CRenderBase::ElidedCaption(const std::string& name)
{
    const int width = m_captionRect.width();
    // The stored texts fit one width and one font only, so a change of either empties the map. So
    // does reaching the limit, which is checked before the name is looked up.
    if (width != m_captionWidth || m_dc->font() != m_captionFont || m_captions.size() >= kKeptCaptions) {
        m_captions.clear();
        m_captionWidth = width;
        m_captionFont = m_dc->font();
    }
    const auto [kept, added] = m_captions.try_emplace(name);
    // Text is measured only for a name not stored yet; repaints reuse the shortened text.
    if (added)
        kept->second = m_dc->fontMetrics().elidedText(QString::fromStdString(name), Qt::ElideRight, width);
    // The reference points into the map and has to be used before the next call, which may empty
    // it.
    return kept->second;
}
