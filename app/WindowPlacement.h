#pragma once

#include <QRect>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The main window's placement as the "WindowPosition" setting keeps it: 44
// bytes, each 32-bit field little-endian in this order: length (44), flags,
// show state, minimised position (x, y), maximised position (x, y), normal
// rectangle (left, top, right, bottom).
class CWindowPlacement {
public:
    static constexpr std::uint32_t kSize = 44;
    // Show states as stored.
    static constexpr std::uint32_t kHide = 0;
    static constexpr std::uint32_t kShowNormal = 1;
    static constexpr std::uint32_t kShowMinimized = 2;
    static constexpr std::uint32_t kShowMaximized = 3;

    std::uint32_t flags = 0;
    std::uint32_t showCmd = kShowNormal;
    QPoint minPosition {-1, -1};
    QPoint maxPosition {-1, -1};
    // The restored window's frame rectangle.
    QRect normal;

    std::array<std::uint8_t, kSize> ToBytes() const;
    // None unless the bytes are exactly one placement of length 44 with a
    // non-empty normal rectangle.
    static std::optional<CWindowPlacement> FromBytes(const std::uint8_t* bytes, std::size_t size);

    // Moves the normal rectangle onto the screen it overlaps most (the first
    // when it overlaps none), shrunk to that screen's work area when larger.
    // No screens: unchanged.
    void ClampToScreens(const std::vector<QRect>& workAreas);
};
