#pragma once

#include "imaging/thumbnails/ThumbRequestQueue.h"
#include "imaging/thumbnails/ThumbnailComposer.h"
#include "imaging/windows/EnlargementCache.h"
#include "imaging/windows/EnlargementMaker.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

class CBaseCollection;
class CLiveImageCache;
class CLiveImageDescriptor;
class CLiveImageObject;
class CLiveThumbObject;
class CT_FileInfo;
class CThumbCtrl;
class QObject;
class QPainter;
class UiTheme;
namespace platform {
class QtCallQueue;
}

// Draws one item of a thumbnail view at a time: background, picture, media
// marks, caption and selection frame. The styles are subclasses that change
// sizes, flags, colours and bitmaps. It also queues the visible items that
// still lack a thumbnail, tagged with the view that drew them, and tells that
// view, which asks for them in one batch. UI thread only; a view lends
// itself for the length of a DrawItem, so one renderer serves many views.
//
// Where the parts of an item lie, for an item drawn in the cell `bounds`
// (GetItemWidth x GetItemHeight, as the view lays its grid out):
//   picture rectangle: left = bounds.left + (item width - picture width) / 2,
//                      top = bounds.top + top margin, picture width x height;
//   caption rectangle: bounds.left, picture bottom + bottom margin,
//                      item width x caption height.
// Rectangles are Qt rectangles: right = left + width - 1.
class CRenderBase {
public:
    explicit CRenderBase(const UiTheme& theme);
    virtual ~CRenderBase();
    CRenderBase(const CRenderBase&) = delete;
    CRenderBase& operator=(const CRenderBase&) = delete;

    virtual int GetPictureWidth() const { return m_pictureWidth; }
    virtual int GetAreaWidth() const { return GetPictureWidth(); }
    virtual int GetPictureHeight() const { return m_pictureHeight; }
    virtual int GetAreaHeight() const { return GetPictureHeight(); }
    virtual int GetSpacing() const { return m_spacing; }
    virtual int GetLeftMargin() const { return m_leftMargin; }
    virtual int GetTopMargin() const { return m_topMargin; }
    virtual int GetRightMargin() const { return m_rightMargin; }
    virtual int GetBottomMargin() const { return m_bottomMargin; }
    virtual int GetCaptionHeight() const { return m_captionHeight; }
    virtual int GetItemWidth() const;
    virtual int GetItemHeight() const;

    virtual QColor GetSelectedFocusedColor() const;
    virtual QColor GetSelectedColor() const;
    virtual QColor GetBackgroundColor() const;
    virtual QColor GetCaptionSelectedFocusedColor() const;
    virtual QColor GetCaptionSelectedColor() const;
    virtual QColor GetCaptionColor() const;
    virtual QColor GetFrameFocusedColor() const;
    virtual QColor GetFrameColor() const;

    virtual bool DrawsSelection() const { return true; }
    virtual bool DrawsFocus() const { return false; }
    virtual bool HasCaption() const { return true; }
    virtual bool DrawsPictureFrame() const { return true; }
    virtual bool DrawsShadow() const { return true; }
    virtual bool IsBottomAligned() const { return true; }
    virtual bool ScalesPicture() const { return true; }
    virtual bool AllowsScaling() const { return true; }
    virtual int GetAlignment() const { return 0; }
    virtual bool DecodesPackages() const { return false; }

    // The style's bitmaps; null where it has none.
    virtual const Bitmap32* GetPendingBitmap() const { return nullptr; }
    virtual const Bitmap32* GetUndecodableBitmap() const { return nullptr; }
    virtual const Bitmap32* GetParentAlbumBitmap() const { return nullptr; }

    // Draws item `index` of the view into the cell; 0 when nothing was drawn
    // (no view, an id the collection does not hold). Prepares the item (its
    // object, a thumbnail request when it has no picture, rectangles, state)
    // and runs DrawPreparedItem.
    virtual int DrawItem(bool selected, bool focused, int index, CThumbCtrl* control, QPainter& dc,
                         const QRect& bounds);

    // Draws what the item state set below names; 0 with neither an object
    // nor an explicit image.
    virtual int RenderItem();

    void SetControl(CThumbCtrl* control);
    CThumbCtrl* GetWindow() const { return m_control; }
    bool HasFocus() const;
    void SetPainter(QPainter* dc) { m_dc = dc; }
    void SetItemRects(const QRect& picture, const QRect& caption, const QRect& bounds);
    // The rectangles of an item in the cell, by the mapping above.
    void GetItemRects(const QRect& bounds, QRect& picture, QRect& caption) const;
    void SetItemState(bool selected, bool focused);
    void SetItemInfo(int index, const std::string& key);
    void SetLiveObject(CLiveThumbObject* object) { m_object = object; }
    void SetExplicitImage(CLiveImageObject* image) { m_explicitImage = image; }
    void SetCollection(CBaseCollection* collection) { m_collection = collection; }
    // The session's image cache; a cache of another session than the last
    // one given forgets the covers composed so far, which were made of that
    // session's albums.
    void SetImageCache(CLiveImageCache* cache);
    void SetGreyUnavailableMedia(bool grey) { m_greyUnavailable = grey; }
    bool WasLastPictureGreyed() const { return m_greyed; }
    // Forgets the covers composed so far, so that they are composed again
    // (a view reloads its items).
    virtual void ForgetCovers();

    // Queues the object for the view lending itself now and tells the view;
    // without a view, or when it is queued already, nothing.
    void QueueRequest(CLiveThumbObject* object, int index);
    std::vector<ThumbRequest> TakeRequests(const CThumbCtrl* control) { return m_requests.Take(control); }
    void ClearRequests(const CThumbCtrl* control) { m_requests.Clear(control); }
    std::size_t GetQueuedCount() const { return m_requests.Size(); }

    // The bytes of the enlargements kept for the next paints.
    std::size_t GetKeptEnlargementBytes() const { return m_enlargements.Bytes(); }
    // Whether enlargements are being made that the items drawn wait for.
    bool IsEnlarging() const { return m_enlarger.IsUnderWay(); }

    static void MakeThumbDescriptor(CLiveImageDescriptor& descriptor, const CT_FileInfo& record);
    // With an image cache, a cached variant of the descriptor whose bitmap
    // is decoded is attached to the object; true then. A variant still to
    // be decoded is left to the lookup, which decodes it off the UI thread.
    bool TryCache(const CLiveImageDescriptor& descriptor, CLiveThumbObject* object);
    void GetItemSize(int& width, int& height) const;

protected:
    const UiTheme& Theme() const { return m_theme; }

    // The picture type code of the program's package files.
    static constexpr const char* kPackageTypeText = "1000";
    // A package file's picture at its full size, decoded on the picture
    // dispatcher the first time it is drawn (finding its file waits for the
    // database) and kept like a cover; null until it comes, and when the
    // file is not there or does not decode.
    CLiveImageObject* FindOrDecodePackage(const CT_FileInfo& record);
    // What DrawItem draws once the item is prepared: RenderItem.
    virtual int DrawPreparedItem() { return RenderItem(); }
    virtual void FillBackground(bool selected, bool focused);
    virtual void DrawUndecodable(bool selected, bool focused);
    // Draws the bitmap into the item as the style places it, with shadow,
    // greying, media marks and selection frame; a bitmap with a side of 0
    // draws nothing. With the image the bitmap is of, an enlargement is made
    // off the UI thread and kept for the next paints: until it comes the
    // picture is drawn unsmoothed, and the item is repainted when it does.
    virtual void DrawPicture(const CT_FileInfo* record, const Bitmap32& bitmap, bool selected, bool focused,
                             CLiveImageObject* image = nullptr);
    virtual void DrawMediaMarks(const CT_FileInfo& record, QPainter& dc, int x, int y, int width, int height);
    virtual void DrawCaption(bool selected, bool focused);
    virtual void DrawPending(bool selected, bool focused);
    // The shadow rings around the picture's rectangle; for an opaque picture
    // only the band that it leaves visible.
    virtual void DrawShadow(QPainter& dc, const QRect& picture, bool selected, bool opaquePicture);
    virtual void DrawFocusRect();
    virtual int GetCoverBackgroundId() const { return 0; }
    virtual int GetCoverMarkId() const { return 0; }
    virtual std::array<CoverTile, 4> GetCoverLayout() const { return {}; }

    void DrawAlbumCover(bool selected, bool focused);
    // The album's cover at the picture's width, composed (and offered to the
    // image cache) after the first call for each album and kept; null until
    // it comes and when it cannot be made.
    CLiveImageObject* FindOrMakeCover(const std::string& album);
    // A picture composed for an album (a sub-album's cover, a list's strip)
    // or decoded from a package file, asked for once per key and kept until
    // ForgetCovers; null while it is composed and when it could not be. It
    // is composed on the picture dispatcher, since composing waits for the
    // database and decodes pictures; the views that drew it meanwhile
    // repaint when it comes.
    CLiveImageObject* FindOrComposeAlbumPicture(const std::string& key,
                                                std::function<std::unique_ptr<CLiveImageObject>()> compose);
    // Calls to the painting thread, made there at the first use.
    platform::QtCallQueue& PaintingCalls();
    void DrawParentAlbum(bool selected, bool focused);
    // The picture's colour behind the selection state.
    QColor PickFillColor(bool selected) const;
    const CT_FileInfo* GetRecord() const;
    QPainter* Painter() const { return m_dc; }
    const QRect& PictureRect() const { return m_pictureRect; }
    const QRect& BoundsRect() const { return m_boundsRect; }
    bool IsSelected() const { return m_selected; }
    CBaseCollection* GetCollection() const { return m_collection; }

    int m_pictureWidth = 96;
    int m_pictureHeight = 96;
    int m_spacing = 10;
    int m_leftMargin = 2;
    int m_topMargin = 2;
    int m_captionHeight = 15;
    int m_rightMargin = 4;
    int m_bottomMargin = 4;

private:
    // The collection drawn is one of the two albums of downloaded copies.
    bool DrawsDownloadAlbum() const;

    static constexpr int kShadowRings = 6;
    static constexpr std::size_t kKeptShadows = 64;
    // Several pages of captions.
    static constexpr std::size_t kKeptCaptions = 1024;
    // About 900 enlargements of the medium style: a few pages beyond one.
    static constexpr std::size_t kEnlargementBudget = std::size_t{32} << 20;
    struct ShadowImage {
        std::array<QRgb, kShadowRings> colours{};
        QImage image; // the rings around a picture at (0, 0); only the band outside it is used
    };

    // Where a bitmap of that size is drawn in the item.
    QRect PlacePicture(int bitmapWidth, int bitmapHeight) const;
    // The name elided to the caption rectangle in the painter's font.
    const QString& ElidedCaption(const std::string& name);

    const UiTheme& m_theme;
    QRect m_pictureRect;
    QRect m_captionRect;
    QRect m_boundsRect;
    bool m_focused = false;
    bool m_selected = false;
    QPainter* m_dc = nullptr;
    int m_index = 0;
    std::string m_key;
    CLiveThumbObject* m_object = nullptr;
    CLiveImageObject* m_explicitImage = nullptr;
    CThumbCtrl* m_control = nullptr;
    CBaseCollection* m_collection = nullptr;
    CLiveImageCache* m_cache = nullptr;
    std::uint64_t m_cacheSerial = 0;
    // Wide and narrow film strips, audio mark, wide and narrow strips of
    // media not yet available.
    std::array<Bitmap32, 5> m_mediaMarks;
    bool m_greyed = false;
    bool m_greyUnavailable = true;
    ThumbRequestQueue m_requests;
    struct AlbumPicture {
        std::unique_ptr<CLiveImageObject> image; // null: could not be made
        bool composing = true;
        std::vector<QPointer<CThumbCtrl>> waiting; // the views to repaint when it comes
    };
    void TakeAlbumPicture(const std::string& key, unsigned round, std::unique_ptr<CLiveImageObject> image);

    // Composed covers and strips by key, as this renderer asked for them.
    // Kept here, not served from the image cache: the cache holds the first
    // cover ever made of an album, which does not show later changes.
    std::map<std::string, AlbumPicture> m_albumPictures;
    // Counts ForgetCovers: a picture asked for before is dropped when it comes.
    unsigned m_albumPictureRound = 0;
    // The queue goes first, and an answer coming after the renderer goes is
    // dropped with it.
    std::unique_ptr<QObject> m_receiver;
    std::unique_ptr<platform::QtCallQueue> m_calls;
    // Captions elided to the caption width in the painter's font, by file
    // name: shaping a name to elide it is most of an item's drawing.
    std::unordered_map<std::string, QString> m_captions;
    QFont m_captionFont;
    int m_captionWidth = -1;
    // Drawn shadows by picture width, height and focused selection.
    std::map<std::tuple<int, int, bool>, ShadowImage> m_shadows;
    EnlargementCache m_enlargements{kEnlargementBudget};
    EnlargementMaker m_enlarger{[this](const EnlargementCache::Key& key, const QImage& enlargement) {
        m_enlargements.Keep(key, enlargement);
    }};
};
