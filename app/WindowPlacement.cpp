/*
 * Turns a window placement into its stored bytes and back, and moves a restored rectangle onto a
 * screen that exists. Reading refuses malformed data instead of repairing it, while a well-formed
 * rectangle that lies off the screens is left to ClampToScreens.
 */
#include "app/WindowPlacement.h"

#include <algorithm>

namespace {

void Put(std::uint8_t* at, std::uint32_t value)
{
    // The lowest byte goes first on any machine: 44 is stored as 2C 00 00 00.
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t Get(const std::uint8_t* at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return value;
}

void PutSigned(std::uint8_t* at, int value)
{
    Put(at, static_cast<std::uint32_t>(value));
}

int GetSigned(const std::uint8_t* at)
{
    return static_cast<std::int32_t>(Get(at));
}

long long Overlap(const QRect& a, const QRect& b)
{
    const QRect both = a.intersected(b);
    // One factor is widened first, so the area is computed in 64 bits.
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

} // namespace

std::array<std::uint8_t, CWindowPlacement::kSize> CWindowPlacement::ToBytes() const
{
    std::array<std::uint8_t, kSize> bytes {};
    std::uint8_t* at = bytes.data();
    Put(at, kSize);
    Put(at + 4, flags);
    Put(at + 8, showCmd);
    PutSigned(at + 12, minPosition.x());
    PutSigned(at + 16, minPosition.y());
    PutSigned(at + 20, maxPosition.x());
    PutSigned(at + 24, maxPosition.y());
    // Right and bottom are exclusive, as the system's rectangles keep them.
    PutSigned(at + 28, normal.left());
    PutSigned(at + 32, normal.top());
    // Left plus width is used because QRect::right() is one less: left 100 and width 800 store
    // 900.
    PutSigned(at + 36, normal.left() + normal.width());
    PutSigned(at + 40, normal.top() + normal.height());
    return bytes;
}

std::optional<CWindowPlacement> CWindowPlacement::FromBytes(const std::uint8_t* bytes, std::size_t size)
{
    if (bytes == nullptr || size != kSize || Get(bytes) != kSize)
        return std::nullopt;
    CWindowPlacement placement;
    placement.flags = Get(bytes + 4);
    placement.showCmd = Get(bytes + 8);
    placement.minPosition = {GetSigned(bytes + 12), GetSigned(bytes + 16)};
    placement.maxPosition = {GetSigned(bytes + 20), GetSigned(bytes + 24)};
    // The 64-bit type keeps the subtractions below from overflowing: -2000000000 to 2000000000
    // gives a width of 4000000000, which is then refused.
    const long long left = GetSigned(bytes + 28);
    const long long top = GetSigned(bytes + 32);
    const long long width = GetSigned(bytes + 36) - left;
    const long long height = GetSigned(bytes + 40) - top;
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return std::nullopt;
    placement.normal = QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                             static_cast<int>(height));
    return placement;
}

void CWindowPlacement::ClampToScreens(const std::vector<QRect>& workAreas)
{
    if (workAreas.empty())
        return;
    const QRect* best = &workAreas.front();
    for (const QRect& area : workAreas) {
        // Only a strictly larger overlap wins, so ties and no overlap at all keep the earlier
        // screen.
        if (Overlap(area, normal) > Overlap(*best, normal))
            best = &area;
    }
    const QRect& area = *best;
    const int width = std::min(normal.width(), area.width());
    const int height = std::min(normal.height(), area.height());
    // The width was shrunk first, so the upper bound is never below the lower one. On an area from
    // 0 to 1920, a window 800 wide at 1500 moves to 1120.
    const int left = std::clamp(normal.left(), area.left(), area.left() + area.width() - width);
    const int top = std::clamp(normal.top(), area.top(), area.top() + area.height() - height);
    normal = QRect(left, top, width, height);
}
