#pragma once

#include "platform/image/Bitmap32.h"
#include "platform/image/ImageDecoder.h"
#include "platform/image/ImageSource.h"

#include <memory>
#include <string>

class CLiveAnyPicDecoder;

// Decodes a picture into a 32-bit bitmap no larger than a box: JPEG at the
// DCT scale that keeps the picture above the box, every other format whole,
// then a bilinear resize into the box with the proportions kept, never
// enlarged. Pictures beyond the pixel cap are refused from their header.
// A file the image layer does not read is decoded through a plug-in
// (CLiveAnyPicDecoder), with the type code 5000.
class CLivePicDecoder {
public:
    // A side of -1 (or any other value below 1) leaves it unbounded.
    CLivePicDecoder(int maxWidth, int maxHeight, std::uint64_t maxPixels = Bitmap32::kMaxPixels);
    ~CLivePicDecoder();
    CLivePicDecoder(const CLivePicDecoder&) = delete;
    CLivePicDecoder& operator=(const CLivePicDecoder&) = delete;

    // Reads the header of a file or of bytes the caller keeps alive until Close.
    [[nodiscard]] bool OpenFile(const std::string& path);
    [[nodiscard]] bool OpenMemory(std::span<const std::uint8_t> bytes);
    // The size the picture decodes at before the final resize: for JPEG
    // already reduced by the DCT scale.
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool IsJpeg() const { return m_info.type == ImageType::Jpeg; }
    // The image library's type number of the picture, or 5000 for a picture a plug-in decodes.
    int GetTypeCode() const;
    const ImageInfo& GetInfo() const { return m_info; }
    // Decodes the open picture fitted into the box.
    [[nodiscard]] bool GetImage(Bitmap32& bitmap);
    void Close();

    // The largest of 1, 2, 4 and 8 by which both sides (divided as integers)
    // stay strictly above the box; 1 when none does.
    static int ChooseScaleDenominator(int width, int height, int maxWidth, int maxHeight);
    // The size of a width by height picture fitted into the box.
    static void FitToBox(int width, int height, int maxWidth, int maxHeight, int& fitWidth, int& fitHeight);

private:
    [[nodiscard]] bool ReadHeader();
    [[nodiscard]] bool OpenThroughPlugin(const std::string& path);

    int m_maxWidth;
    int m_maxHeight;
    std::uint64_t m_maxPixels;
    ImageSource m_source;
    ImageInfo m_info;
    int m_scale = 1;
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<CLiveAnyPicDecoder> m_plugin; // set while a plug-in decodes the picture
};
