#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>

class Bitmap32;
class CColorEdit;
class CGroupFrame;
class CLabel;
class CPLBmpWnd;
class UiTheme;

// The box describing one media file beside a viewer: a titled frame, a
// 96 x 96 thumbnail, the file's name and its description, size, duration and
// bit rate; only "Error Decoding" when the thumbnail cannot be shown.
class CFileInfoPanel : public QWidget {
public:
    CFileInfoPanel(const UiTheme& theme, const QColor& background, const QColor& text, const QColor& caption,
                   const QString& title, QWidget* parent = nullptr);

    // Zero amounts show as not available. False, with only the error shown,
    // when there is no picture to show.
    [[nodiscard]] bool Show(const std::string& path, const std::string& description, std::int64_t size,
                            std::uint32_t durationMs, std::uint32_t bitRate, Bitmap32* picture);
    void Hide();
    bool IsShown() const { return m_shown; }

    const CLabel& GetCaptions() const { return *m_captions; }
    const CLabel& GetValues() const { return *m_values; }
    const CLabel& GetError() const { return *m_error; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ShowParts(bool details);

    CGroupFrame* m_frame;
    CPLBmpWnd* m_thumbnail;
    CColorEdit* m_name;
    CLabel* m_captions;
    CLabel* m_values;
    CLabel* m_error;
    int m_lineHeight;
    bool m_shown = false;
};
