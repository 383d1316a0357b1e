#pragma once

#include "platform/com/ComTypes.h"

#include <cstdint>

// The layout of a contact sheet: 172-pixel tiles 182 pixels apart with a
// 10-pixel margin, as many as fit the asked size.
namespace tessera {

inline constexpr int kTileSide = 172;
inline constexpr int kTilePitch = 182;
inline constexpr int kSheetMargin = 10;
// Below this an axis holds one tile (margin, tile, gap).
inline constexpr unsigned kOneTileSide = 192;
// The most tiles a sheet has: each costs a seek and a decode, and the asked
// size may come from a peer.
inline constexpr unsigned kMaxTiles = 64;

// Columns and rows for a width x height request: E_FAIL (1 x 1) when a side
// is 0; else as many tiles as fit each side.
platform::HRESULT ComputeSheetGrid(unsigned width, unsigned height, unsigned* columns, unsigned* rows);

// Shrinks a grid to at most kMaxTiles tiles whose sheet stays within
// `maxPixels`, taking from the longer side first, so the largest grid of
// about the same shape remains.
void BoundSheetGrid(unsigned* columns, unsigned* rows, std::uint64_t maxPixels);

// The pixels of a sheet of that grid.
inline std::uint64_t SheetPixels(unsigned columns, unsigned rows)
{
    return (std::uint64_t{columns} * kTilePitch + kSheetMargin) * (std::uint64_t{rows} * kTilePitch + kSheetMargin);
}

} // namespace tessera
