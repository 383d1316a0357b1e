#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture rendered for a peer: its JPEG bytes and their width and height.
struct PeerImageData {
    std::vector<std::uint8_t> bytes;
    int width = 0;
    int height = 0;
};

// The largest width or height a peer is sent; larger requests are served at
// this size, so that no peer makes us decode, encode and cache at will.
inline constexpr int kMaxPeerPictureSide = 2048;

// The JPEG quality pictures are rendered at for peers, as the decoder's
// other users render them.
inline constexpr int kPeerJpegQuality = 70;

// What a peer's request for a picture at a size is served at: 96 x 96 stays
// a thumbnail; any other box is cut to the picture's own size (when known)
// and kMaxPeerPictureSide, which fits it the same, so that every larger
// request shares one rendering. Never enlarged.
void ClampPeerPictureBox(const int requested[2], const int pictureSize[2], int box[2]);

// The JPEG of the stored file fitted into the box with the watermark burnt
// in, from the cheapest place that has it: the media file cache, the stored
// thumbnail (96 x 96 only, never watermarked), else a fresh decode of the
// file, which is then cached (as the file's thumbnail for 96 x 96, else in
// the media file cache). False when there is no such picture to give.
// Waits for the database; runs on the thread that opens the upload.
[[nodiscard]] bool GetPeerImageData(const std::string& fileGuid, const std::string& watermarkGuid,
                                    const int box[2], const std::string& fileDate, const std::string& path,
                                    const int pictureSize[2], PeerImageData& out);
