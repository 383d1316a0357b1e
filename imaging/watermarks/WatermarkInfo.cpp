/*
 * Fills watermark definitions with starting values, compares them and copies them to and from
 * database rows. A new definition is built from separate groups of defaults for name, text,
 * placement and logos, which can also be applied one at a time. The comparisons differ in what
 * they leave out: nothing, the identity fields, or whatever does not change the drawing.
 */
#include "imaging/watermarks/WatermarkInfo.h"

#include "database/tables/Tables.h"

#include <tuple>

namespace {

constexpr int kLogoSize = 96;

// The fields that decide how a watermark looks, scale to fit aside.
auto Appearance(const WatermarkInfo& w)
{
    // The tuple holds references, so it must not outlive the record. A new field that changes the
    // drawing has to be added here, or SameAppearance will miss it.
    return std::tie(w.leftLogoGuid, w.leftLogoWidth, w.leftLogoHeight, w.leftLogoTransparent, w.rightLogoGuid,
                    w.rightLogoWidth, w.rightLogoHeight, w.rightLogoTransparent, w.font, w.text, w.justification,
                    w.orientation, w.widthScale, w.heightScale, w.xOffset, w.yOffset, w.opacity, w.tile);
}

} // namespace

// The order returns to -1, which makes the manager's Add hand out the next free number.
void WatermarkInfo::Reset()
{
    *this = WatermarkInfo();
}

void WatermarkInfo::SetNewDefaults()
{
    SetDefaultName();
    SetTextDefaults();
    SetPlacementDefaults();
    ClearLeftLogo();
    ClearRightLogo();
}

// The name is fixed, and the manager refuses a name that a live entry has, so a second new
// definition needs another name before it is added.
void WatermarkInfo::SetDefaultName()
{
    name = "New Watermark";
}

void WatermarkInfo::SetPlacementDefaults()
{
    // The horizontal offset is half of what the width leaves: 0.2 + 0.6 + 0.2 = 1.
    widthScale = 0.6;
    heightScale = 0.09;
    xOffset = 0.2;
    yOffset = 0.45;
    opacity = 0.5;
    orientation = 1;
    scaleToFit = 1;
    tile = 0;
}

void WatermarkInfo::SetTextDefaults()
{
    font.SetFaceName("Arial");
    font.SetItalic(0);
    font.SetStrikeOut(0);
    font.SetUnderline(0);
    font.SetSoftenEdges(1);
    // The font keeps this white as 0xFEFFFF. It comes before the outline because black set against
    // text that is still black would become 0x010000.
    font.SetColor(0xFFFFFF);
    font.SetOutlineColor(0x000000);
    font.SetTextSize(0.65);
    font.SetWeight(400);
    text.clear();
    justification = 5;
}

// The size goes to 96 and not to the 0 of a reset record, so a cleared logo still makes IsDefault
// false.
void WatermarkInfo::ClearLeftLogo()
{
    leftLogoGuid.clear();
    leftLogoWidth = kLogoSize;
    leftLogoHeight = kLogoSize;
    leftLogoTransparent = 0;
}

void WatermarkInfo::ClearRightLogo()
{
    rightLogoGuid.clear();
    rightLogoWidth = kLogoSize;
    rightLogoHeight = kLogoSize;
    rightLogoTransparent = 0;
}

bool WatermarkInfo::IsDefault() const
{
    return *this == WatermarkInfo();
}

// One nonzero value is enough; tile and scale to fit are not looked at.
bool WatermarkInfo::HasPlacement() const
{
    return orientation != 0 || widthScale != 0.0 || heightScale != 0.0 || xOffset != 0.0 || yOffset != 0.0
           || opacity != 0.0;
}

bool WatermarkInfo::SameExceptIdentity(const WatermarkInfo& other) const
{
    // Works on a copy that borrows the other's identity, so a field added to the class is compared
    // without a change here. The name still counts.
    WatermarkInfo a = *this;
    a.guid = other.guid;
    a.storedGuid = other.storedGuid;
    a.order = other.order;
    return a == other;
}

bool WatermarkInfo::SameAppearance(const WatermarkInfo& other) const
{
    return Appearance(*this) == Appearance(other);
}

void WatermarkInfo::MarkRemoved()
{
    storedGuid = guid;
    guid.clear();
}

// Overwrites every field, so nothing of the record's earlier content survives. The font is rebuilt
// from its text form, which brings odd stored values into range.
void WatermarkInfo::FromRecord(const CT_Watermark& r)
{
    name = r.Name.GetValue();
    guid = r.WatermarkGUID.GetValue();
    storedGuid = guid;
    leftLogoGuid = r.LeftLogoGUID.GetValue();
    leftLogoWidth = r.LeftLogoWidth.GetValue();
    leftLogoHeight = r.LeftLogoHeight.GetValue();
    leftLogoTransparent = r.LeftLogoCalcTransparentColor.GetValue();
    rightLogoGuid = r.RightLogoGUID.GetValue();
    rightLogoWidth = r.RightLogoWidth.GetValue();
    rightLogoHeight = r.RightLogoHeight.GetValue();
    rightLogoTransparent = r.RightLogoCalcTransparentColor.GetValue();
    font = CWatermarkFont(r.TextFont.GetValue());
    text = r.TextContent.GetValue();
    justification = r.TextJustification.GetValue();
    orientation = r.WatermarkOrientation.GetValue();
    widthScale = r.WatermarkWidthScale.GetValue();
    heightScale = r.WatermarkHeightScale.GetValue();
    xOffset = r.WatermarkXOffset.GetValue();
    yOffset = r.WatermarkYOffset.GetValue();
    opacity = r.WatermarkOpacity.GetValue();
    scaleToFit = r.ScaleToFit.GetValue();
    tile = r.TileWatermark.GetValue();
    order = r.WMOrder.GetValue();
}

// The stored GUID has no column and is not written; after a successful insert the caller must call
// MarkStored for the record to count as unchanged.
void WatermarkInfo::ToRecord(CT_Watermark* r) const
{
    r->Name.SetValue(name);
    r->WatermarkGUID.SetValue(guid);
    r->LeftLogoGUID.SetValue(leftLogoGuid);
    r->LeftLogoWidth.SetValue(leftLogoWidth);
    r->LeftLogoHeight.SetValue(leftLogoHeight);
    r->LeftLogoCalcTransparentColor.SetValue(leftLogoTransparent);
    r->RightLogoGUID.SetValue(rightLogoGuid);
    r->RightLogoWidth.SetValue(rightLogoWidth);
    r->RightLogoHeight.SetValue(rightLogoHeight);
    r->RightLogoCalcTransparentColor.SetValue(rightLogoTransparent);
    r->TextFont.SetValue(font.ToCString());
    r->TextContent.SetValue(text);
    r->TextJustification.SetValue(justification);
    r->WatermarkOrientation.SetValue(orientation);
    r->WatermarkWidthScale.SetValue(widthScale);
    r->WatermarkHeightScale.SetValue(heightScale);
    r->WatermarkXOffset.SetValue(xOffset);
    r->WatermarkYOffset.SetValue(yOffset);
    r->WatermarkOpacity.SetValue(opacity);
    r->ScaleToFit.SetValue(scaleToFit);
    r->TileWatermark.SetValue(tile);
    r->WMOrder.SetValue(order);
}
