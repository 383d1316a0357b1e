/*
 * Writes the input to a file under a chosen name, decodes it with the program's modules loaded and
 * checks the picture against a box; the media check then reads the file's metadata too.
 * PluginsReady has to succeed before a file is opened. Modules that do not load and a file that
 * cannot be written are reported as faults, while a file the decoder refuses is not.
 */
#include "fuzz/bodies/imaging/PluginFuzzBodies.h"

#include "core/runtime/CurrentInstance.h"
#include "fuzz/bodies/modules/FuzzFiles.h"
#include "fuzz/bodies/modules/FuzzModules.h"
#include "imaging/LivePicDecoder.h"
#include "imaging/PluginPictureService.h"
#include "media/plugins/MediaFileInfo.h"

#include <array>

namespace {

struct Box {
    int width;
    int height;
};

constexpr std::array<Box, 4> kBoxes = {Box{96, 96}, Box{640, 480}, Box{2048, 2048}, Box{-1, -1}};

// The modules loaded and the program's plug-in picture decoder current, as
// while a session runs; kept for the process's life.
bool PluginsReady()
{
    // The initialiser runs once, so a failed load is not tried again and later calls get the same
    // answer. The service is built before the scope that refers to it and, as statics are
    // destroyed in reverse order, outlives it.
    static const bool ready = [] {
        if (!LoadFuzzModules())
            return false;
        static PluginPictureService service;
        static const CurrentInstance<IPluginPictureDecoder>::Scope current(service);
        return true;
    }();
    return ready;
}

// The picture the fitting decoder gives lies inside the box; with `bySize`
// it is also no larger than the size the plug-in read (a movie's picture
// may be a sheet of its frames instead).
std::string CheckFitted(const std::string& path, const Box& box, bool bySize)
{
    CLivePicDecoder decoder(box.width, box.height);
    if (!decoder.OpenFile(path))
        return "";
    // Taken before GetImage, so the picture is compared with the size known from opening the file.
    const int width = decoder.GetWidth();
    const int height = decoder.GetHeight();
    Bitmap32 picture;
    if (!decoder.GetImage(picture))
        return picture.IsEmpty() ? "" : "a plug-in decode that failed left a bitmap";
    // A box side below 1 sets no limit, but the picture must still be at least 1 x 1.
    if (picture.Width() < 1 || picture.Height() < 1 || (box.width > 0 && picture.Width() > box.width)
        || (box.height > 0 && picture.Height() > box.height))
        return "a plug-in's picture lies outside its box";
    if (bySize && (picture.Width() > width || picture.Height() > height))
        return "a plug-in's picture is larger than the size it read";
    return "";
}

} // namespace

std::string FuzzRawHost(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return "";
    if (!PluginsReady())
        return "the program's modules do not load";
    // A byte 0 of 6 has bit 2 set, which names the file camera.CR2, and its low two bits, 2, pick
    // the 2048 x 2048 box.
    const std::string path = WriteFuzzFile((data[0] & 4) != 0 ? "camera.CR2" : "camera.dng", data + 1, size - 1);
    if (path.empty())
        return "the file cannot be written";
    return CheckFitted(path, kBoxes[data[0] & 3U], true);
}

std::string FuzzMediaPlugin(const std::uint8_t* data, std::size_t size)
{
    static constexpr std::array<const char*, 8> kNames = {"media.mp3", "media.mov", "media.mp4", "media.avi",
                                                          "media.wmv", "media.m4a", "media.mpg", "media.wav"};
    if (size < 1)
        return "";
    if (!PluginsReady())
        return "the program's modules do not load";
    const std::string path = WriteFuzzFile(kNames[data[0] & 7U], data + 1, size - 1);
    if (path.empty())
        return "the file cannot be written";
    // A byte 0 of 11 names the file media.avi (low bits 3) and picks the 640 x 480 box (bits 3-4
    // give 1).
    if (std::string fault = CheckFitted(path, kBoxes[(data[0] >> 3) & 3U], false); !fault.empty())
        return fault;
    MediaFileInfo info;
    // Reached even when the file gave no picture. The values are judged only when the call answers
    // 1.
    if (GetMediaFileInfo(path, &info) == 1 && (info.duration < 0 || info.bitrate < 0))
        return "the metadata's duration or bit rate is negative";
    return "";
}
