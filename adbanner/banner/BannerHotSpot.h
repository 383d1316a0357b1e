#pragma once

#include <cstdint>
#include <string>
#include <utility>

// One click area of a banner picture: a rectangle in the picture's pixels
// and the address it leads to.
class BannerHotSpot {
public:
    const std::string& getUrl() const { return m_url; }
    void setUrl(std::string url) { m_url = std::move(url); }
    std::int32_t getXOffset() const { return m_xOffset; }
    void setXOffset(std::int32_t value) { m_xOffset = value; }
    std::int32_t getYOffset() const { return m_yOffset; }
    void setYOffset(std::int32_t value) { m_yOffset = value; }
    std::int32_t getWidth() const { return m_width; }
    void setWidth(std::int32_t value) { m_width = value; }
    std::int32_t getHeight() const { return m_height; }
    void setHeight(std::int32_t value) { m_height = value; }

private:
    std::string m_url;
    std::int32_t m_xOffset = 0;
    std::int32_t m_yOffset = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
};
