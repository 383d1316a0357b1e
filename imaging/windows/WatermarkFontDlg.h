#pragma once

#include "imaging/watermarks/WatermarkFont.h"
#include "ui/controls/VadroDlg.h"

class CBmpButtonWnd;
class QSlider;

// "Select a watermark font": face, size, boldness, styles and the two
// colours of a watermark's text, with a sample drawn in the chosen font.
class CWatermarkFontDlg : public CVadroDlg {
public:
    static constexpr int kTextColorCommand = 59649;
    static constexpr int kOutlineColorCommand = 59650;

    CWatermarkFontDlg(const CWatermarkFont& font, QWidget* parent);

    const CWatermarkFont& GetFont() const { return m_font; }
protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void UpdatePreview();
    void PaintSwatches();
    void PickColor(int command);
    void OnOk();
    QSlider* Slider(int id) const;
    bool IsChecked(int id) const;

    CWatermarkFont m_font;
    CBmpButtonWnd* m_textSwatch = nullptr;
    CBmpButtonWnd* m_outlineSwatch = nullptr;
};
