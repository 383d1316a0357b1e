#pragma once

// Ids of the watermark dialogs' templates and the controls the code names.
inline constexpr int IDD_WATERMARK_MANAGER = 14199;
inline constexpr int IDR_WATERMARK_MANAGER_MENU = 14200;
inline constexpr int IDD_WATERMARK_ALBUM_SET = 14202;
inline constexpr int IDD_WATERMARK_EDITOR = 14204;
inline constexpr int IDI_WATERMARK_CLEAR = 14205;
inline constexpr int IDD_WATERMARK_FONT = 14211;
inline constexpr int IDD_PREVIEW_IMAGE = 14213;

class QWidget;
class UiTheme;

// A horizontal slider of the watermark dialogs over that range and page,
// in the editor's theme colours.
QWidget* MakeWatermarkSlider(const UiTheme& theme, int minimum, int maximum, int page);
// The slider position of a fraction in whole percent: 0.25 is 25.
int PercentPosition(double fraction);

// Registers the templates once and answers the id, so that a dialog's base
// finds its template however the program got there.
int WatermarkTemplate(int id);
