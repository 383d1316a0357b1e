#pragma once

// The system metrics the controls draw with, fixed as the program's look
// was designed: dialog frame, edge and small icon sizes in pixels.
inline constexpr int SM_CXDLGFRAME = 3;
inline constexpr int SM_CYDLGFRAME = 3;
inline constexpr int SM_CXEDGE = 2;
inline constexpr int SM_CYEDGE = 2;
inline constexpr int SM_CXSMICON = 16;
inline constexpr int SM_CYSMICON = 16;
