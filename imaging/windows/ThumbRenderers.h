/*
 * Answers the base renderer's questions about size, colour, flags and bitmaps from one row of the
 * style table, so that a plain style needs no code beyond naming its row. CThumbStyleRenderer
 * holds a copy of the row and the bitmaps loaded from it, and its overrides read only these two
 * and the theme. The fixed styles differ just in the row they pass up. CPreRender also overrides
 * the picture size, because its pictures do not share one size.
 */
#pragma once

#include "imaging/thumbnails/ThumbStyleTable.h"
#include "imaging/windows/RenderBase.h"

#include <array>

// A renderer whose sizes, flags, colours and bitmaps come from a row of the
// style table; the styles below are its rows.
class CThumbStyleRenderer : public CRenderBase {
public:
    // Copies the spec, so the caller's row need not outlive the renderer. The theme is handed to
    // the base class.
    CThumbStyleRenderer(const UiTheme& theme, const ThumbStyleSpec& spec);

    int GetAreaWidth() const override;
    int GetAreaHeight() const override;
    // The numbers passed to Color() are positions in the row's colors array, so reordering that
    // array in the table changes what each getter returns. The theme is asked at each call; no
    // colour is kept here.
    QColor GetSelectedFocusedColor() const override { return Color(0); }
    QColor GetSelectedColor() const override { return Color(1); }
    QColor GetBackgroundColor() const override { return Color(2); }
    QColor GetCaptionSelectedFocusedColor() const override { return Color(3); }
    QColor GetCaptionSelectedColor() const override { return Color(4); }
    QColor GetCaptionColor() const override { return Color(5); }
    QColor GetFrameFocusedColor() const override { return Color(6); }
    QColor GetFrameColor() const override { return Color(7); }
    bool DrawsSelection() const override { return m_spec.drawsSelection; }
    bool DrawsFocus() const override { return m_spec.drawsFocus; }
    bool HasCaption() const override { return m_spec.hasCaption; }
    bool DrawsPictureFrame() const override { return m_spec.drawsPictureFrame; }
    bool DrawsShadow() const override { return m_spec.drawsShadow; }
    bool IsBottomAligned() const override { return m_spec.bottomAligned; }
    bool ScalesPicture() const override { return m_spec.scalesPicture; }
    bool AllowsScaling() const override { return m_spec.allowsScaling; }
    int GetAlignment() const override { return m_spec.alignment; }
    bool DecodesPackages() const override { return m_spec.decodesPackages; }
    // The numbers are slots of m_bitmaps in the order the constructor loads them. Null means the
    // style has no such bitmap, so callers must check.
    const Bitmap32* GetPendingBitmap() const override { return Bitmap(0); }
    const Bitmap32* GetUndecodableBitmap() const override { return Bitmap(1); }
    const Bitmap32* GetParentAlbumBitmap() const override { return Bitmap(3); }

protected:
    int GetCoverBackgroundId() const override { return m_spec.coverBackground; }
    int GetCoverMarkId() const override { return m_spec.coverMark; }
    std::array<CoverTile, 4> GetCoverLayout() const override { return m_spec.coverTiles; }
    const ThumbStyleSpec& Spec() const { return m_spec; }

private:
    QColor Color(std::size_t which) const;
    const Bitmap32* Bitmap(std::size_t which) const;

    // Const and held by value: a renderer keeps one style for its whole life, and a change of
    // style means using another renderer.
    const ThumbStyleSpec m_spec;
    // Pending, undecodable, spare, parent album, sub-album.
    std::array<Bitmap32, 5> m_bitmaps;
};

// The row is dereferenced without a check, here and in the classes below, so the style table must
// contain each style named.
class CThumbRenderSmall : public CThumbStyleRenderer {
public:
    explicit CThumbRenderSmall(const UiTheme& theme) : CThumbStyleRenderer(theme, *GetThumbStyleSpec(kThumbStyleSmall)) {}
};

class CThumbRenderMedium : public CThumbStyleRenderer {
public:
    explicit CThumbRenderMedium(const UiTheme& theme) : CThumbStyleRenderer(theme, *GetThumbStyleSpec(kThumbStyleMedium)) {}
};

class CThumbRenderLarge : public CThumbStyleRenderer {
public:
    explicit CThumbRenderLarge(const UiTheme& theme) : CThumbStyleRenderer(theme, *GetThumbStyleSpec(kThumbStyleLarge)) {}
};

class CThumbRenderHuge : public CThumbStyleRenderer {
public:
    explicit CThumbRenderHuge(const UiTheme& theme) : CThumbStyleRenderer(theme, *GetThumbStyleSpec(kThumbStyleHuge)) {}
};

// The single pictures of pre-populated albums, at their own size, centred.
class CPreRender : public CThumbStyleRenderer {
public:
    explicit CPreRender(const UiTheme& theme) : CThumbStyleRenderer(theme, *GetThumbStyleSpec(kThumbStylePrePopulated)) {}

    // The package picture's size, set by the album panes.
    void SetPictureSize(int width, int height);
    // The client width less spacing and margins (the stored width while the
    // view is no window), never below 1.
    int GetPictureWidth() const override;
    // Unlike the width, the height does not follow the view; it stays as SetPictureSize left it.
    int GetPictureHeight() const override { return m_storedHeight; }

private:
    // Used until SetPictureSize is called; that call raises values below 1 to 1.
    int m_storedWidth = 96;
    int m_storedHeight = 96;
};
