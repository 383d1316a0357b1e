#pragma once

#include "ui/controls/PLBmpWnd.h"

#include <array>
#include <functional>
#include <vector>

class UiTheme;

// A push or toggle button drawn wholly from pictures: three visual states
// (0 normal, 1 hover, 2 pressed or checked), each a list of pictures with one
// selected, and a greyed copy of every picture for the disabled look. A click
// is reported at once through Clicked.
class CBmpButtonWnd : public CPLBmpWnd {
    Q_OBJECT

public:
    static constexpr int kStateCount = 3;

    explicit CBmpButtonWnd(const UiTheme& theme, const QColor& background, QWidget* parent = nullptr);

    // Loads a picture of the program's art, its majority corner colour made
    // transparent; false when it is missing or empty.
    [[nodiscard]] bool LoadStateImage(int state, int bitmapId, unsigned* index = nullptr);
    // Adds a copy and its disabled look; false for an empty picture.
    [[nodiscard]] bool AddStateImage(int state, const Bitmap32& picture, unsigned* index = nullptr);
    // False for an index beyond the state's pictures.
    [[nodiscard]] bool SelectImage(int state, unsigned index);
    // Tints the normal picture only; nothing is rendered.
    [[nodiscard]] bool TintStateImage(int state, const QColor& colour, unsigned index);

    void ClearImages();
    // Turning toggling off also unchecks; no render.
    void SetToggle(bool toggle);
    void SetCheck(bool checked);
    void ToggleCheck();
    bool GetCheck() const { return m_checked; }
    int GetVisualState() const { return m_visualState; }
    void Refresh() { Render(); }

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct StateImages {
        std::vector<Bitmap32> normal;
        std::vector<Bitmap32> disabled;
        unsigned index = 0;
    };

    void Render();
    bool Hit(const QPoint& p) const { return m_hitTest(rect(), p); }
    int RestingState() const { return m_toggle && m_checked ? 2 : 0; }

    const UiTheme& m_theme;
    std::array<StateImages, kStateCount> m_states;
    bool m_toggle = false;
    bool m_checked = false;
    QColor m_background;
    int m_visualState = 0;
    bool m_pressed = false;
    std::function<bool(const QRect&, const QPoint&)> m_hitTest;
};

// A picture of the program's art (":/bitmaps/<id>.png") as 32-bit pixels;
// empty when it is missing.
Bitmap32 LoadArtBitmap(int bitmapId);
