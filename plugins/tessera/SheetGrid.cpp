/*
 * Works out how many tiles fit a requested size, then cuts that grid down to fixed limits.
 */
#include "plugins/tessera/SheetGrid.h"

namespace tessera {

platform::HRESULT ComputeSheetGrid(unsigned width, unsigned height, unsigned* columns, unsigned* rows)
{
    if (!columns || !rows)
        return platform::E_POINTER;
    *columns = 1;
    *rows = 1;
    if (width == 0 || height == 0)
        return platform::E_FAIL;
    // A side of 373 still holds one tile; 374 = 192 + 182 holds two.
    if (width >= kOneTileSide)
        *columns = 1 + (width - kOneTileSide) / kTilePitch;
    if (height >= kOneTileSide)
        *rows = 1 + (height - kOneTileSide) / kTilePitch;
    return platform::S_OK;
}

void BoundSheetGrid(unsigned* columns, unsigned* rows, std::uint64_t maxPixels)
{
    // Stopping at one tile keeps both counts from reaching 0, even when that tile exceeds
    // `maxPixels`.
    while ((std::uint64_t{*columns} * *rows > kMaxTiles || SheetPixels(*columns, *rows) > maxPixels)
           && *columns * std::uint64_t{*rows} > 1) {
        // Huge counts drop straight to kMaxTiles, then shrink singly: 10 x 10 ends at 8 x 8.
        if (*columns >= *rows)
            *columns = *columns > kMaxTiles ? kMaxTiles : *columns - 1;
        else
            *rows = *rows > kMaxTiles ? kMaxTiles : *rows - 1;
    }
}

} // namespace tessera
