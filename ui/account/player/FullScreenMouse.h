#pragma once

// Which mouse moves over the full-screen player bring its control bar back:
// a move counts once the cursor has gone at least 5 pixels in both
// directions from the last move that counted (the first from (0, 0)).
class FullScreenMouse {
public:
    static constexpr int kThreshold = 5;

    // Whether the move to (x, y) counts; a counting move becomes the
    // reference for the next.
    bool Counts(int x, int y);

private:
    int m_x = 0;
    int m_y = 0;
};
