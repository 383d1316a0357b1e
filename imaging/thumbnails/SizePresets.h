#pragma once

// The picture size presets of the sending, upload and watermark windows:
// 0 small (640 x 480), 1 medium (800 x 600), 2 large (1024 x 768), 3 full
// size (no scaling), 4 thumbnail (96 x 96).
enum SizePreset : int {
    kPresetSmall = 0,
    kPresetMedium = 1,
    kPresetLarge = 2,
    kPresetFull = 3,
    kPresetThumbnail = 4,
};

// Replaces the size by the preset's, keeping the orientation (a landscape
// size, width at least height, gets long x short; a portrait one short x
// long); the thumbnail preset gives 96 x 96 either way; full size and any
// unknown preset leave the size as it is.
void GetSizeForPreset(int preset, int& width, int& height);
// The smallest preset whose box holds the size, by its longer and shorter
// sides; full size past 1024 x 768.
int GetSizePresetOf(int width, int height);
