#pragma once

#include "core/threads/Clock.h"
#include "imaging/watermarks/WatermarkFont.h"
#include "imaging/watermarks/WatermarkInfo.h"
#include "ui/controls/VadroDlg.h"

#include <QTimer>

class CWatermarkScaleView;
class QComboBox;
class QSlider;

// "Watermark Editor": every field of one definition, with the placement view
// following the controls. It edits a copy; after OK, GetWatermark hands back
// the result, under a new GUID whenever anything differs from what it opened.
class CWatermarkEditorDlg : public CVadroDlg {
public:
    static constexpr Clock::Duration kReadDelay = std::chrono::milliseconds(500);

    CWatermarkEditorDlg(const WatermarkInfo& definition, QWidget* parent, Clock& clock = Clock::Real());

    const WatermarkInfo& GetWatermark() const { return m_working; }
    CWatermarkScaleView* GetScaleView() const { return m_view; }

    // Reads the controls into a definition and shows it in the placement view.
    void ReadControls();
    // The controls as a definition (a reset record filled from them).
    WatermarkInfo ReadDefinition();
    // The expiry of the read timer (1234), when its time on the clock has come.
    void CheckTimer();
    bool IsTimerRunning() const { return m_deadline != Clock::kNever; }
    // The enabling rules, which the dialog also applies at idle time.
    void UpdateControls();

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    struct LogoIds {
        int path;
        int choose;
        int clear;
        int transparent;
        int defaultSize;
        int width;
        int height;
    };
    static const LogoIds kLeft;
    static const LogoIds kRight;

    void StartTimer();
    void StopTimer();
    void ReadName(WatermarkInfo& w) const;
    void ReadText(WatermarkInfo& w) const;
    void ReadPlacement(WatermarkInfo& w) const;
    void ReadLogo(const LogoIds& ids, WatermarkInfo& w) const;
    void InitLogo(const LogoIds& ids, bool left);
    bool IsLogoChosen(const LogoIds& ids) const;
    bool IsNameEntered() const;
    bool IsTextEntered() const;
    bool IsChecked(int id) const;
    void SetChecked(int id, bool on);
    void ApplyTextFont();
    void ShowTextSize();
    void ShowOpacity();
    void OnOrientationChanged();
    // Widens the placement rectangle (and, where the whole view is not wide
    // enough, makes it lower, so the text smaller) until the text's longest
    // line fits; a rectangle that holds it already stays as it is.
    void FitFrameToText();
    void ChooseLogo(const LogoIds& ids);
    void ClearLogo(const LogoIds& ids);
    void SetFont();
    void OnOk();
    void OnPreview();
    QSlider* Slider(int id) const;
    QComboBox* Combo(int id) const;

    WatermarkInfo m_working;
    CWatermarkFont m_font;
    int m_textHeight = 0;
    std::int32_t m_orientation = 1;
    // The text or its size changed since the rectangle was last fitted.
    bool m_fitText = false;
    CWatermarkScaleView* m_view = nullptr;
    Clock& m_clock;
    Clock::TimePoint m_deadline = Clock::kNever;
    QTimer m_poll;
};
