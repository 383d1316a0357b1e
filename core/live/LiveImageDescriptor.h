#pragma once

#include "core/text/Guid.h"

#include <string>

// Names one variant of a file's picture: the file, the watermark applied
// (transformation), the bounding box asked for and the rotation. The size
// actually encoded and the JPEG quality travel with it but do not tell
// variants apart. Copied by value into image commands; a dispatcher's queue
// compares them so that the same picture is not asked for twice. It lives in
// the core because the work queues compare it.
class CLiveImageDescriptor {
public:
    // Null file GUID, no watermark (the 32-zero transformation text), the
    // original size (-1 by -1).
    CLiveImageDescriptor();
    CLiveImageDescriptor(const CLiveImageDescriptor&) = default;
    CLiveImageDescriptor& operator=(const CLiveImageDescriptor&) = default;

    // GUID setters upper-case the text and check nothing else.
    void SetFileGuidText(const std::string& text) { m_fileGuid.SetText(text); }
    const CGuid& GetFileGuid() const { return m_fileGuid; }
    void SetTransformGuidText(const std::string& text) { m_transformGuid.SetText(text); }
    const CGuid& GetTransformGuid() const { return m_transformGuid; }

    // -1 asks for the full size of the source picture.
    void SetRequestedSize(int width, int height);
    void GetRequestedSize(int& width, int& height) const;
    // The size of the encoded result, once known.
    void SetImageSize(int width, int height);
    void GetImageSize(int& width, int& height) const;
    // Degrees clockwise, stored in 0..359.
    void SetRotation(int degrees);
    int GetRotation() const { return m_rotation; }
    void SetQuality(int quality) { m_quality = quality; }
    int GetQuality() const { return m_quality; }

    // Same requested size, rotation and transformation text; the file, the
    // encoded size and the quality are not compared.
    bool IsSameVariant(const CLiveImageDescriptor& other) const;
    bool IsSameFile(const CLiveImageDescriptor& other) const { return m_fileGuid == other.m_fileGuid; }

    // The same request: same file and same variant (texts compared exactly).
    friend bool operator==(const CLiveImageDescriptor& a, const CLiveImageDescriptor& b)
    {
        return a.IsSameFile(b) && a.IsSameVariant(b);
    }

private:
    CGuid m_fileGuid;
    CGuid m_transformGuid;
    int m_requestedWidth = -1;
    int m_requestedHeight = -1;
    int m_imageWidth = -1;
    int m_imageHeight = -1;
    int m_rotation = 0;
    int m_quality = 70;
};
