#pragma once

#include "imaging/windows/ThumbRenderers.h"

#include <map>
#include <memory>
#include <string>

class CLiveImageObject;
class CT_AlbumInfo;
class QFont;

// The album list: one row per album (items carry album objects, not file
// thumbnails), the album's 286 x 102 strip at the row's top-left and its
// texts beside it, starting 296 pixels right of the row's left edge: the
// name in bold, the description, the status line (rating | access (state)),
// the last update and the number of files.
class CThumbRenderAlbum : public CThumbStyleRenderer {
public:
    CThumbRenderAlbum();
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
        std::unique_ptr<CLiveImageObject> strip; // null: could not be made
        int files = 0;
    };
    // The strip and file count of the album, found once per album and kept:
    // both wait for the database, which a paint must not do every frame.
    const AlbumFacts* FindOrMakeFacts(const CT_AlbumInfo& album);
    void DrawText(const std::string& text, const QFont& font, int y);

    std::map<std::string, AlbumFacts> m_albums;
};
