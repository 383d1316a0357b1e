#pragma once

class QRect;

// The primary display's size and colour depth.
void GetScreenSize(int* width, int* height, int* bitsPerPixel);
// The whole screen from (0, 0), or without the taskbar and other panels:
// 1 when they took something off, else 0.
int GetScreenRect(QRect* out, bool excludeTaskbar);
