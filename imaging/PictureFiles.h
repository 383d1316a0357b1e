#pragma once

#include <string>

// What the program asks of a picture file before it shows or lists it:
// its size, whether it opens, when it was taken. Only files whose extension
// is a supported picture type are opened (IsSupportedImageFile).

// The size a picture opens at in a bound by bound box: for JPEG already
// reduced by the DCT scale that stays above the box, so callers that need
// the true size pass a large bound. False when the file is no supported
// picture or does not open.
[[nodiscard]] bool GetImageDimensions(const std::string& path, int& width, int& height, int& typeCode, int bound);
// The true size of any practical picture (bound 32000).
[[nodiscard]] bool GetImageDimensionsFull(const std::string& path, int& width, int& height, int& typeCode);
// A fast check that the file opens as a picture.
[[nodiscard]] bool CanOpenImage(const std::string& path);

// Size classes of the tests of a minimum picture size: 1 at least 640 x 480
// pixels, 2 at least 800 x 600, 3 at least a million; 0 (and any other
// value) accepts every size.
bool IsLargeEnough(int sizeClass, int width, int height);
// Opens the picture at its full size; when it is large enough for the class
// sets its size and, for a JPEG, the date it was digitised (else taken) from
// its EXIF block ("YYYY:MM:DD HH:MM:SS"; empty when it has none).
[[nodiscard]] bool GetImageSizeAndDate(int sizeClass, const std::string& path, std::string& date, int& width,
                                       int& height);
// The quarter-turn count of a rotation (90 gives 1, 180 2, 270 3, taken
// modulo a full turn); false for any other angle.
[[nodiscard]] bool RotationToQuarterTurns(int degrees, int& quarters);
