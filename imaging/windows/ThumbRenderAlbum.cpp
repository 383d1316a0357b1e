/*
 * Draws an album list row: a picture strip, a dividing line, and text lines beside the name,
 * rating and file count. Drawing does not wait for slow data. DrawItem looks up the album's facts
 * and strip by its GUID, paints what is there, and leaves the rest for a later repaint. New albums
 * gather in one list, a single posted call asks for their facts together, and TakeFacts stores the
 * answer and updates the views that drew without it. The renderer's item state is lent for one
 * DrawItem call and cleared at its end.
 */
#include "imaging/windows/ThumbRenderAlbum.h"

#include "core/live/BaseCollection.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "core/threads/LiveCmd.h"
#include "database/tables/AlbumFlags.h"
#include "database/dispatch/DbCall.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/LiveImageObject.h"
#include "imaging/PictureCallThen.h"
#include "imaging/thumbnails/AlbumThumbnails.h"
#include "imaging/windows/ThumbArt.h"
#include "imaging/windows/ThumbCtrl.h"
#include "platform/qt/QtCallQueue.h"
#include "ui/controls/SystemMetrics.h"
#include "ui/controls/UiFonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <memory>
#include <utility>

CThumbRenderAlbum::CThumbRenderAlbum(const UiTheme& theme)
    : CThumbStyleRenderer(theme, *GetThumbStyleSpec(kThumbStyleAlbumList))
{
}

CThumbRenderAlbum::~CThumbRenderAlbum() = default;

void CThumbRenderAlbum::ForgetCovers()
{
    // The facts go with the covers, so the next draw of an album asks for its rating and file
    // count again.
    CThumbStyleRenderer::ForgetCovers();
    m_albums.clear();
}

int CThumbRenderAlbum::GetPictureWidth() const
{
    const CThumbCtrl* const control = GetWindow();
    if (!control)
        return 800;
    // The width is what the viewport leaves after edges, spacing, margins and a scroll bar's
    // extent; a very narrow view still gives 1, not zero or less.
    const int width = control->viewport()->width() - 2 * SM_CXEDGE - GetSpacing() - GetLeftMargin()
                      - GetRightMargin() - control->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return std::max(width, 1);
}

int CThumbRenderAlbum::GetAlbumTextHeight() const
{
    if (!GetWindow())
        return 0;
    const QFontMetrics metrics(CreateUiFont(false, 0));
    const int h = metrics.height();
    const int e = metrics.leading();
    // Integer division rounds h + e down to an even number. With h = 15 and e = 0 this gives 14 +
    // 0 + 90 + 2 = 106.
    return (h + e) / 2 * 2 + 5 * e + 6 * h + 2;
}

int CThumbRenderAlbum::GetPictureHeight() const
{
    const int text = GetAlbumTextHeight();
    // The height is never below 97, even where the text needs less: 92 gives 97, 106 stays 106.
    return text > 96 ? text : 97;
}

const CThumbRenderAlbum::AlbumFacts& CThumbRenderAlbum::FindOrMakeFacts(const CT_AlbumInfo& album)
{
    const std::string guid = album.AlbumGUID.GetValue();
    auto found = m_albums.find(guid);
    if (found == m_albums.end()) {
        found = m_albums.emplace(guid, AlbumFacts{}).first;
        // Only the first album of a batch posts the call; albums met before it runs join the same
        // list. The test must therefore come before the push below.
        if (m_factsWanted.empty())
            (void)PaintingCalls().Post([this] { AskFacts(); });
        auto record = std::make_shared<CT_AlbumInfo>();
        (void)album.CopyTo(*record);
        m_factsWanted.push_back(std::move(record));
    }
    // An entry without a file count is still waiting for its answer, so the drawing view is noted,
    // once, for a repaint. The QPointer turns null if the view is destroyed meanwhile.
    if (!found->second.files) {
        const QPointer<CThumbCtrl> view(GetWindow());
        if (view && std::find(m_factViews.begin(), m_factViews.end(), view) == m_factViews.end())
            m_factViews.push_back(view);
    }
    return found->second;
}

CLiveImageObject* CThumbRenderAlbum::FindOrMakeStrip(const CT_AlbumInfo& album)
{
    // The picture dispatcher works on a copy of its own.
    auto record = std::make_shared<CT_AlbumInfo>();
    (void)album.CopyTo(*record);
    // The prefix gives the strip a key of its own, apart from a picture kept under the bare GUID.
    return FindOrComposeAlbumPicture("strip " + album.AlbumGUID.GetValue(), [record] {
        ComposedImage strip;
        // False also when the cache held the strip already: the one composed
        // now is drawn all the same.
        (void)MakeAlbumStripImage(*record, ThumbArtLoader(), &strip);
        return std::move(strip.image);
    });
}

void CThumbRenderAlbum::AskFacts()
{
    // Taking the whole list leaves it empty, so the next new album posts a fresh call.
    std::vector<std::shared_ptr<const CT_AlbumInfo>> records = std::exchange(m_factsWanted, {});
    std::vector<std::string> albums;
    for (const std::shared_ptr<const CT_AlbumInfo>& record : records)
        albums.push_back(record->AlbumGUID.GetValue());
    const auto ask = [records, albums] {
        const auto count = [&albums](CLiveDB& database) {
            std::vector<int> counts;
            const CT_AlbumToFiles rows;
            for (const std::string& album : albums)
                counts.push_back(std::max(database.Count(rows, &rows.AlbumGUID, album), 0));
            return counts;
        };
        // A failed database call counts as zero files for each album, which keeps counts as long
        // as records for the indexing below.
        const std::vector<int> counts = DB_Call(count).value_or(std::vector<int>(albums.size(), 0));
        std::vector<AlbumFacts> facts;
        for (std::size_t i = 0; i < records.size(); ++i)
            facts.push_back(AlbumFacts{IsAdultRatedAlbum(records[i].get()), counts[i]});
        return facts;
    };
    const auto done = [this, albums](std::vector<AlbumFacts> facts) { TakeFacts(albums, facts); };
    if (!PictureCallThen(kNoCullKey, ask, PaintingCalls().Poster(), done)) {
        // Nothing to ask: the albums show their own rating and no files.
        std::vector<AlbumFacts> own;
        for (const std::shared_ptr<const CT_AlbumInfo>& record : records)
            own.push_back(AlbumFacts{record->AlbumRatingFlag.GetValue() == kAlbumRatingAdult, 0});
        TakeFacts(albums, own);
    }
}

void CThumbRenderAlbum::TakeFacts(const std::vector<std::string>& albums, const std::vector<AlbumFacts>& facts)
{
    // Answers match albums by position. An album forgotten since the question was asked is
    // skipped, not added again.
    for (std::size_t i = 0; i < albums.size() && i < facts.size(); ++i) {
        const auto found = m_albums.find(albums[i]);
        if (found != m_albums.end())
            found->second = facts[i];
    }
    for (const QPointer<CThumbCtrl>& view : std::exchange(m_factViews, {}))
        if (view)
            view->viewport()->update();
}

int CThumbRenderAlbum::DrawItem(bool selected, bool focused, int index, CThumbCtrl* control, QPainter& dc,
                                const QRect& bounds)
{
    if (!control || !control->GetCollection())
        return 0;
    const int id = control->GetItemParam(index);
    CLiveObject* found = nullptr;
    if (id <= 0 || !control->GetCollection()->GetObjectById(id, &found))
        return 0;
    // Holds the object until the method returns, since the album record read below belongs to it.
    CLiveObjectPtr<CLiveObject> object;
    object.Attach(found);
    const auto* const albumObject = dynamic_cast<const CLiveAlbumObject*>(found);
    const CT_AlbumInfo* const album = albumObject ? albumObject->GetTableRecord() : nullptr;
    if (!album || album->AlbumGUID.GetValue().empty())
        return 0;
    SetControl(control);
    const AlbumFacts& facts = FindOrMakeFacts(*album);
    QRect picture;
    QRect caption;
    GetItemRects(bounds, picture, caption);
    SetItemRects(picture, caption, bounds);
    SetItemState(selected, focused);
    SetPainter(&dc);
    SetItemInfo(index, album->AlbumGUID.GetValue());
    SetLiveObject(nullptr);
    SetExplicitImage(FindOrMakeStrip(*album));
    (void)RenderItem(); // an explicit image is always drawn; none until the strip comes

    const int t = picture.top();
    dc.save();
    dc.setPen(QColor(128, 128, 128));
    const int lineY = t + GetPictureHeight();
    dc.drawLine(control->viewport()->rect().left() + 1, lineY, control->viewport()->rect().right(), lineY);
    const bool sel = selected && DrawsSelection();
    dc.setPen(sel ? GetCaptionSelectedFocusedColor() : GetCaptionColor());
    const QFont bold = CreateUiFont(true, 0);
    const QFont normal = CreateUiFont(false, 0);
    const QFontMetrics boldMetrics(bold);
    // Rows are placed in steps of d. With t = 0 and d = 15 the name starts at 1, the description
    // at 23, the status at 38, the date at 60 and the count at 75.
    const int d = boldMetrics.height() + boldMetrics.leading();
    DrawText(album->AlbumName.GetValue(), bold, t + 1);
    const int y1 = t + d + d / 2 + 1;
    DrawText(album->AlbumDescription.GetValue(), normal, y1);
    const auto text = [](unsigned stringId) { return LoadStringResource(stringId).value_or(""); };
    // Tests whether the rating is known, not its value; until the facts arrive the status row
    // stays blank and the other rows keep their places.
    if (facts.adult) {
        const std::string status = text(*facts.adult ? IDS_ALBUM_ADULT : IDS_ALBUM_GENERAL) + " | "
                                   + text(IsPublicAlbum(album) ? IDS_ALBUM_PUBLIC : IDS_ALBUM_PRIVATE) + " ("
                                   + text(IsOfflineAlbum(album) ? IDS_ALBUM_OFFLINE : IDS_ALBUM_ONLINE) + ")";
        DrawText(status, normal, y1 + d);
    }
    const int y2 = y1 + 2 * d + d / 2;
    std::string line;
    if (LoadFormatString(line, IDS_ALBUM_LAST_UPDATED,
                         FormatDateForDisplay(album->AlbumLastUpdateDate.GetValue()).c_str()))
        DrawText(line, normal, y2);
    // A known count of 0 is still drawn; only an unanswered one is left out.
    if (facts.files && LoadFormatString(line, IDS_ALBUM_FILE_COUNT, *facts.files))
        DrawText(line, normal, y2 + d);
    dc.restore();
    SetExplicitImage(nullptr);
    SetPainter(nullptr);
    SetControl(nullptr);
    return 1;
}

void CThumbRenderAlbum::DrawText(const std::string& text, const QFont& font, int y)
{
    if (text.empty())
        return;
    // Needs the painter and item rectangles that DrawItem sets, so it must run before DrawItem
    // clears them.
    QPainter& dc = *Painter();
    dc.setFont(font);
    const QFontMetrics metrics(font);
    const int left = BoundsRect().left() + kTextLeft;
    // Qt places text by its baseline, so the ascent is added to make y the top of the row: y = 23
    // with an ascent of 12 draws at 35.
    dc.drawText(QPoint(left, y + metrics.ascent()), QString::fromStdString(text));
}
