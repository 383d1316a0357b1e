#pragma once

#include <string>
#include <vector>

// An album that holds a file, in the order the database lists them, and
// whether the asking contact may see it.
struct HoldingAlbum {
    std::string albumGuid;
    bool visible = false;
};

// The watermark to burn into a picture served to a contact at the requested
// size: none for a picture that fits 96 x 96 (no more than the thumbnail
// every contact gets unmarked) or a file that is no picture; else that of the
// visible album the request's transformation names by its signature,
// or, when it names none the contact may see (32 zeros included), that of
// the first visible album: the owner decides, not the asker. False when the
// contact sees no album that holds the file.
[[nodiscard]] bool ChoosePeerWatermark(bool isPicture, const int requested[2], const std::string& transformation,
                                       const std::vector<HoldingAlbum>& albums, std::string& out);
