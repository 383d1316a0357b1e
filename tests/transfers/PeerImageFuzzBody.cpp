/*
 * Turns one fuzz input into a request for a peer's picture and checks what is served. The first
 * byte picks the size asked; the rest is written to the file the picture is served from. A served
 * picture must fit its box, have the size it claims and come back byte for byte when asked again;
 * a broken rule is returned as a sentence naming it.
 */
#include "fuzz/bodies/PeerImageFuzzBody.h"

#include "fuzz/bodies/modules/FuzzFiles.h"
#include "fuzz/bodies/profile/FuzzProfile.h"
#include "platform/image/ImageDecoder.h"
#include "platform/image/JpegDecoder.h"
#include "transfers/GetPeerImageData.h"

#include <cstdio>
#include <span>

std::string FuzzPeerImage(const std::uint8_t* data, std::size_t size)
{
    static constexpr int kAsked[4][2] = {{96, 96}, {640, 480}, {2048, 1536}, {8000, 8000}};
    static const std::string kNoWatermark(32, '0');
    static unsigned files = 0;
    if (size < 1)
        return "";
    if (!OpenFuzzProfile())
        return "the profile does not open";
    const std::string path = WriteFuzzFile("shared.jpg", data + 1, size - 1);
    if (path.empty())
        return "the file cannot be written";
    // A file of its own each time: what was kept of another is not served.
    char guid[33];
    // F and 31 hex digits fill 32 characters, the 33rd being the terminator.
    std::snprintf(guid, sizeof guid, "F%031X", ++files);
    ImageInfo header;
    int pictureSize[2] = {0, 0};
    // A header that cannot be read leaves 0 x 0, and the request is still made with it.
    if (ReadImageInfo(std::span<const std::uint8_t>(data + 1, size - 1), header)) {
        pictureSize[0] = header.width;
        pictureSize[1] = header.height;
    }
    int box[2] = {0, 0};
    // Only the low two bits count: 0x05 asks 640 x 480 just as 0x01 does.
    ClampPeerPictureBox(kAsked[data[0] & 3], pictureSize, box);
    PeerImageData served;
    if (!GetPeerImageData(guid, kNoWatermark, box, "20260101 12:00:00", path, pictureSize, served))
        return "";
    int width = 0;
    int height = 0;
    if (served.width < 1 || served.height < 1 || served.width > box[0] || served.height > box[1])
        return "a served picture does not fit its box";
    if (!ReadJpegFrameSize(served.bytes.data(), served.bytes.size(), width, height) || width != served.width
        || height != served.height)
        return "a served JPEG is not of the size it claims";
    PeerImageData again;
    if (!GetPeerImageData(guid, kNoWatermark, box, "20260101 12:00:00", path, pictureSize, again)
        || again.bytes != served.bytes)
        return "a picture asked again is not the one kept";
    return "";
}
