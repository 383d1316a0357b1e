#pragma once

#include "imaging/PluginPictureDecoder.h"
#include "platform/DecodeBudget.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/ImageDecoder.h"
#include "platform/image/ImageSource.h"

#include <optional>
#include <string>

// Decodes a picture into a 32-bit bitmap no larger than a box: JPEG at the
// DCT scale that keeps the picture above the box, every other format the
// image layer reads whole (then halved while it stays above the box), files
// it cannot read through the plug-in picture decoder (when one is current),
// then a bilinear resize into the box with
// the proportions kept, never enlarged. Pictures beyond the pixel cap are
// refused from their header. The file's bytes, the decode and the fit into
// the box keep one budget (platform::DecodeBudget) of what the file's bytes
// justify (PictureBudget), part of the one current where it is opened.
class CLivePicDecoder {
public:
    // A side of -1 (or any other value below 1) leaves it unbounded.
    CLivePicDecoder(int maxWidth, int maxHeight, std::uint64_t maxPixels = Bitmap32::kMaxPixels);

    // Reads the header of a file or of bytes the caller keeps alive until Close.
    [[nodiscard]] bool OpenFile(const std::string& path);
    [[nodiscard]] bool OpenMemory(std::span<const std::uint8_t> bytes);
    // The size the picture decodes at before the final resize: for JPEG
    // already reduced by the DCT scale.
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool IsJpeg() const { return m_info.type == ImageType::Jpeg; }
    // The plug-ins read the open file.
    bool IsPluginDecoded() const { return m_plugin; }
    // The picture type code file records carry: the image layer's type, or
    // kPluginDecodedTypeCode for a picture the plug-ins read.
    int GetTypeCode() const { return m_plugin ? kPluginDecodedTypeCode : static_cast<int>(m_info.type); }
    const ImageInfo& GetInfo() const { return m_info; }
    // Decodes the open picture fitted into the box.
    [[nodiscard]] bool GetImage(Bitmap32& bitmap);
    void Close();

    // The largest of 1, 2, 4 and 8 by which both sides (divided as integers)
    // stay strictly above the box; 1 when none does.
    static int ChooseScaleDenominator(int width, int height, int maxWidth, int maxHeight);

private:
    [[nodiscard]] bool ReadHeader();
    [[nodiscard]] bool OpenWithPlugin(const std::string& path);

    int m_maxWidth;
    int m_maxHeight;
    std::uint64_t m_maxPixels;
    std::optional<platform::DecodeBudget> m_budget;
    ImageSource m_source;
    std::string m_path; // of a file the plug-ins read
    bool m_plugin = false;
    ImageInfo m_info;
    int m_scale = 1;
    int m_width = 0;
    int m_height = 0;
};
