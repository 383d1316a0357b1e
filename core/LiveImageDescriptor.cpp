/*
 * Keeps an image request and its encoding results as plain values. Setters store what they are
 * given unchecked, and filling in the results leaves equality unchanged.
 */
#include "core/LiveImageDescriptor.h"

#include "core/Guid.h"

CLiveImageDescriptor::CLiveImageDescriptor() : m_fileGuid(kNullGuidText), m_transformGuid(kNullGuidText) {}

void CLiveImageDescriptor::SetFileGuid(const CGuid& guid)
{
    m_fileGuid = guid;
}

void CLiveImageDescriptor::SetTransformGuid(const std::string& guid)
{
    m_transformGuid = guid;
}

void CLiveImageDescriptor::SetRequestedSize(int width, int height)
{
    m_requestedWidth = width;
    m_requestedHeight = height;
}

void CLiveImageDescriptor::SetImageSize(int width, int height)
{
    m_imageWidth = width;
    m_imageHeight = height;
}

void CLiveImageDescriptor::SetRotation(int degrees)
{
    m_rotation = degrees;
}

void CLiveImageDescriptor::SetQuality(int quality)
{
    m_quality = quality;
}

void CLiveImageDescriptor::GetRequestedSize(int& width, int& height) const
{
    width = m_requestedWidth;
    height = m_requestedHeight;
}

// Rotation is compared as stored, not normalised: 0 and 360 degrees make two different requests.
bool operator==(const CLiveImageDescriptor& a, const CLiveImageDescriptor& b)
{
    // Numbers come first, so the GUID texts are compared only when size and rotation agree.
    return a.m_requestedWidth == b.m_requestedWidth && a.m_requestedHeight == b.m_requestedHeight
        && a.m_rotation == b.m_rotation && a.m_transformGuid == b.m_transformGuid
        && a.m_fileGuid == b.m_fileGuid;
}
