/*
 * Gives the picture viewers' commands their numeric ids, in one group for the viewer and one for
 * the full-screen view. The same action can have a different id in each group, so a handler
 * serving both must map both. The values are all distinct and must stay so, or two commands could
 * no longer be told apart. Editor entries count up from kFirstEditor, so the editor at index 2 has
 * id 50002.
 */
#pragma once

// The command ids of the picture viewers: toolbar buttons, context-menu
// items and accelerator commands.
namespace ViewerCmd {
inline constexpr int kContextMenu = 1;
inline constexpr int kChatWithOwner = 10021;
// Separate from kBackToThumbnails, 15018.
inline constexpr int kViewThumbnails = 10131;
inline constexpr int kProperties = 10132;
inline constexpr int kDownload = 10133;
inline constexpr int kFindAlike = 10134;
inline constexpr int kComment = 10209;
inline constexpr int kEdit = 10253;
inline constexpr int kFrameFullScreen = 10254; // the main frame's
// Not the same id as kFullScreenExit, 15020, despite the similar name.
inline constexpr int kExitFullScreen = 10277;
inline constexpr int kFullScreen = 10278;
inline constexpr int kPlay = 10369;
inline constexpr int kFirst = 15008;
inline constexpr int kPrevious = 15009;
inline constexpr int kNext = 15010;
inline constexpr int kLast = 15011;
inline constexpr int kActualSize = 15012;
inline constexpr int kBestFit = 15013;
inline constexpr int kZoomIn = 15014;
inline constexpr int kZoomOut = 15015;
inline constexpr int kRotateLeft = 15016;
inline constexpr int kRotateRight = 15017;
inline constexpr int kBackToThumbnails = 15018;
inline constexpr int kToggleWatermark = 15019;
inline constexpr int kFullScreenExit = 15020;
// The first entry of the "Edit With" submenu; one id per editor after it.
inline constexpr int kFirstEditor = 50000;

// The full-screen view's accelerator commands.
inline constexpr int kFsClose = 15021;
// These ids run on from kFsClose without a gap up to 15027.
inline constexpr int kFsPageUp = 15022;
inline constexpr int kFsBackspace = 15023;
inline constexpr int kFsPageDown = 15024;
inline constexpr int kFsTab = 15025;
inline constexpr int kFsHome = 15026;
inline constexpr int kFsEnd = 15027;
inline constexpr int kFsProperties = 10264;
inline constexpr int kFsZoomInNumpad = 10266;
inline constexpr int kFsZoomInPlus = 10267;
// Lies outside the run 10266 to 10268, so a range test over the zoom-in ids would miss it;
// kFsZoomOutMinusShift likewise stands apart from 10269 and 10270.
inline constexpr int kFsZoomInPlusShift = 10398;
inline constexpr int kFsZoomIn251 = 10268;
inline constexpr int kFsZoomOutNumpad = 10269;
inline constexpr int kFsZoomOutMinus = 10270;
inline constexpr int kFsZoomOutMinusShift = 10399;
inline constexpr int kFsActualSize = 10271;
inline constexpr int kFsBestFit = 10272;
inline constexpr int kFsFindAlike = 10273;
inline constexpr int kFsRotateLeft = 10274;
inline constexpr int kFsRotateRight = 10275;
// Has no counterpart in the first group.
inline constexpr int kFsToggleResample = 10276;
inline constexpr int kFsToggleWatermark = 10279;
inline constexpr int kFsShiftTab = 10309;
} // namespace ViewerCmd
