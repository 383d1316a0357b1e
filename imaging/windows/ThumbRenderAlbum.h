#pragma once

#include "imaging/windows/ThumbRenderers.h"

#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CLiveImageObject;
class CT_AlbumInfo;
class QFont;

// The album list: one row per album (items carry album objects, not file
// thumbnails), the album's 286 x 102 strip at the row's top-left and its
// texts beside it, starting 296 pixels right of the row's left edge: the
// name in bold, the description, the status line (rating | access (state)),
// the last update and the number of files. The rating (its top-level
// album's) and the numbers are asked for after a paint, in one call for the
// albums it drew, and drawn once they come, so that a paint never waits for
// the database;
// the strips are composed on the picture dispatcher and drawn once they come.
class CThumbRenderAlbum : public CThumbStyleRenderer {
public:
    explicit CThumbRenderAlbum(const UiTheme& theme);
    ~CThumbRenderAlbum() override;

    static constexpr int kTextLeft = 296;

    // The view's client width less two edges, spacing, margins and a scroll
    // bar (800 while the view is no window), never below 1.
    int GetPictureWidth() const override;
    // The album text height when it is above 96, else 97.
    int GetPictureHeight() const override;
    // Two lines of the UI font and their leading: (H + E) / 2 x 2 + 5 E + 6 H + 2;
    // 0 while the view is no window.
    int GetAlbumTextHeight() const;

    int DrawItem(bool selected, bool focused, int index, CThumbCtrl* control, QPainter& dc,
                 const QRect& bounds) override;
    // Also the strips and file counts.
    void ForgetCovers() override;

private:
    // What the database tells of an album, until it answers.
    struct AlbumFacts {
        std::optional<bool> adult; // rated by its top-level album
        std::optional<int> files;
    };
    // The album's facts, asked for once per album after the paint and kept.
    const AlbumFacts& FindOrMakeFacts(const CT_AlbumInfo& album);
    // The album's strip, composed on the picture dispatcher; null until it comes.
    CLiveImageObject* FindOrMakeStrip(const CT_AlbumInfo& album);
    // Asks for the facts of the albums wanted since the last ask, in one
    // call on the picture dispatcher (the rating walks up the album tree,
    // one database command a step) whose answer comes back on this thread.
    void AskFacts();
    void TakeFacts(const std::vector<std::string>& albums, const std::vector<AlbumFacts>& facts);
    void DrawText(const std::string& text, const QFont& font, int y);

    std::map<std::string, AlbumFacts> m_albums;
    // Copies of the records whose facts are wanted: the picture dispatcher
    // works on them.
    std::vector<std::shared_ptr<const CT_AlbumInfo>> m_factsWanted;
    // The views that drew an album whose facts were wanted: they repaint
    // with the answer.
    std::vector<QPointer<CThumbCtrl>> m_factViews;
};
