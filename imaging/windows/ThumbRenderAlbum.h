#pragma once

#include "imaging/windows/ThumbRenderers.h"

#include <QPointer>

#include <map>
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
// the last update and the number of files. The numbers are asked for after
// a paint, in one command for the albums it drew, and drawn once they come;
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
    struct AlbumFacts {
        bool adult = false;       // rated by its top-level album
        std::optional<int> files; // until the database answers
    };
    // The rating of the album, found once per album and kept; its file
    // count is asked for after the paint.
    const AlbumFacts& FindOrMakeFacts(const CT_AlbumInfo& album);
    // The album's strip, composed on the picture dispatcher; null until it comes.
    CLiveImageObject* FindOrMakeStrip(const CT_AlbumInfo& album);
    // Asks for the file counts wanted since the last ask, in one command
    // whose answer comes back on this thread.
    void AskFileCounts();
    void TakeFileCounts(const std::vector<std::string>& albums, const std::vector<int>& counts);
    void DrawText(const std::string& text, const QFont& font, int y);

    std::map<std::string, AlbumFacts> m_albums;
    std::vector<std::string> m_countsWanted;
    // The views that drew an album whose count was wanted: they repaint
    // with the answer.
    std::vector<QPointer<CThumbCtrl>> m_countViews;
};
