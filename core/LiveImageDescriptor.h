#pragma once

#include <string>

class CGuid;

// The identity of an encoded image: which file, which watermark
// (transformation), the size asked for and the rotation, plus what the
// encoder produced. Copied by value into image commands; a dispatcher's queue
// compares them to avoid queuing the same image request twice.
class CLiveImageDescriptor {
public:
    // Null file and transformation GUIDs (32 zeros: no watermark) and the
    // original size (-1 by -1).
    CLiveImageDescriptor();

    void SetFileGuid(const CGuid& guid);
    void SetTransformGuid(const std::string& guid);
    void SetRequestedSize(int width, int height);
    // The actual size of the encoded image.
    void SetImageSize(int width, int height);
    void SetRotation(int degrees);
    void SetQuality(int quality);

    const std::string& GetFileGuid() const { return m_fileGuid; }
    const std::string& GetTransformGuid() const { return m_transformGuid; }
    void GetRequestedSize(int& width, int& height) const;
    int GetImageWidth() const { return m_imageWidth; }
    int GetImageHeight() const { return m_imageHeight; }
    int GetRotation() const { return m_rotation; }
    int GetQuality() const { return m_quality; }

    // Same file, transformation, requested size and rotation (texts compared
    // exactly). The actual size and the quality are results of encoding, not
    // part of what was asked for, so they are not compared.
    friend bool operator==(const CLiveImageDescriptor& a, const CLiveImageDescriptor& b);

private:
    std::string m_fileGuid;
    std::string m_transformGuid;
    int m_requestedWidth = -1;
    int m_requestedHeight = -1;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_rotation = 0;
    int m_quality = 0;
};
