#pragma once

#include "imaging/watermarks/WatermarkFont.h"

#include <cstdint>
#include <string>

class CT_Watermark;

// One watermark definition as a plain value. The GUID names its content
// (a cached rendering never goes stale because an edit always brings a new
// GUID); the stored GUID, kept in memory only, names the database row the
// record stands for. Together they give the record's state: unchanged
// (equal), new (no stored GUID), changed (both set, different) or removed
// (no GUID). A reset record stands for no watermark.
class WatermarkInfo {
public:
    std::string name;
    std::string guid;
    std::string storedGuid;
    std::string leftLogoGuid;
    std::int32_t leftLogoWidth = 0;
    std::int32_t leftLogoHeight = 0;
    std::int32_t leftLogoTransparent = 0;
    std::string rightLogoGuid;
    std::int32_t rightLogoWidth = 0;
    std::int32_t rightLogoHeight = 0;
    std::int32_t rightLogoTransparent = 0;
    CWatermarkFont font;
    std::string text;
    std::int32_t justification = 0;
    std::int32_t orientation = 0;
    double widthScale = 0.0;
    double heightScale = 0.0;
    double xOffset = 0.0;
    double yOffset = 0.0;
    double opacity = 0.0;
    std::int32_t scaleToFit = 0;
    std::int32_t tile = 0;
    std::int32_t order = -1;

    void Reset();
    // A new definition's values; GUID, stored GUID and order stay.
    void SetNewDefaults();
    void SetDefaultName();
    void SetPlacementDefaults();
    void SetTextDefaults();
    void ClearLeftLogo();
    void ClearRightLogo();

    bool IsDefault() const;
    bool HasPlacement() const;
    bool HasName() const { return !name.empty(); }
    bool HasText() const { return !text.empty(); }
    bool HasLeftLogo() const { return !leftLogoGuid.empty(); }
    bool HasRightLogo() const { return !rightLogoGuid.empty(); }
    // Equal but for GUID, stored GUID and order.
    bool SameExceptIdentity(const WatermarkInfo& other) const;
    // Draws the same: logos to tile flag equal, scale to fit aside.
    bool SameAppearance(const WatermarkInfo& other) const;

    bool IsNew() const { return !guid.empty() && storedGuid.empty(); }
    bool IsChanged() const { return !guid.empty() && !storedGuid.empty() && guid != storedGuid; }
    bool IsRemoved() const { return guid.empty() && !storedGuid.empty(); }
    void MarkNew() { storedGuid.clear(); }
    void MarkStored() { storedGuid = guid; }
    void MarkRemoved();

    // The row's GUID becomes both GUID and stored GUID: a read record is
    // unchanged.
    void FromRecord(const CT_Watermark& record);
    void ToRecord(CT_Watermark* record) const;

    friend bool operator==(const WatermarkInfo&, const WatermarkInfo&) = default;
};
