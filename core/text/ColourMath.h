#pragma once

#include <cstdint>
#include <vector>

// Colour-space conversions for the theme and the find-alike signature, colour
// steps for gradients, and angle normalisation. Channels are 0-255; H, S and L
// are 0..1.

void RgbToHsl(int r, int g, int b, double& h, double& s, double& l);
void HslToRgb(double h, double s, double l, int& r, int& g, int& b);
// One channel of HslToRgb; hue in sixths, brought into 0..6 first.
double HslHueToChannel(double m1, double m2, double hue);
// (max + min) / 512, so white gives 510/512.
double RgbLightness(int r, int g, int b);

// Y, I and Q bytes of a colour (each channel taken as its low byte), computed
// with single-precision coefficients, truncated and clamped to 0..255.
void RgbToYiq(int r, int g, int b, std::uint8_t& y, std::uint8_t& i, std::uint8_t& q);

// count steps from a toward b: a + i * (b - a) / count; the last falls short of b.
std::vector<int> InterpolateSteps(int a, int b, int count);

// The angle modulo 360, in 0..359.
int NormalizeAngle(int degrees);
