#pragma once

#include <functional>

// The 4-pixel shadow of a pop-up menu of w x h pixels along its right and
// bottom edges, with its three rounded corners: each shadow pixel gets a
// factor (93, 88, 83 or 78) by which the colour beneath is darkened, in
// per cent. Every pixel is visited once.
void ForEachMenuShadowPixel(int w, int h, const std::function<void(int x, int y, int factor)>& visit);
