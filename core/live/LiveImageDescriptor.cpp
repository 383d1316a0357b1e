/*
 * Holds the values that identify a requested picture and decides whether two requests ask for the
 * same variant. The setters store sizes unchecked, while rotation is normalized first so that
 * equal angles compare equal.
 */
#include "core/live/LiveImageDescriptor.h"

#include "core/text/ColourMath.h"

CLiveImageDescriptor::CLiveImageDescriptor() : m_fileGuid(0), m_transformGuid(0)
{
    m_fileGuid.SetText(kNullGuidText);
    m_transformGuid.SetText(kNullGuidText);
}

void CLiveImageDescriptor::SetRequestedSize(int width, int height)
{
    m_requestedWidth = width;
    m_requestedHeight = height;
}

void CLiveImageDescriptor::GetRequestedSize(int& width, int& height) const
{
    width = m_requestedWidth;
    height = m_requestedHeight;
}

void CLiveImageDescriptor::SetImageSize(int width, int height)
{
    m_imageWidth = width;
    m_imageHeight = height;
}

void CLiveImageDescriptor::GetImageSize(int& width, int& height) const
{
    width = m_imageWidth;
    height = m_imageHeight;
}

void CLiveImageDescriptor::SetRotation(int degrees)
{
    // A turn of 450 is stored as 90, so both count as the same variant.
    m_rotation = NormalizeAngle(degrees);
}

bool CLiveImageDescriptor::IsSameVariant(const CLiveImageDescriptor& other) const
{
    // Width and height must each match: 100 by 50 differs from 50 by 100.
    return m_requestedWidth == other.m_requestedWidth && m_requestedHeight == other.m_requestedHeight
        && m_rotation == other.m_rotation && m_transformGuid == other.m_transformGuid;
}
