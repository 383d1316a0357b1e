#pragma once

#include <cstddef>
#include <string>

struct Bitmap32View;

// The find-alike signature: a Haar wavelet signature of the picture scaled to
// 256 x 256 and taken to YIQ. Per plane (Y, I, Q) a 44-byte little-endian
// block: the average (double), the positions of the 16 largest coefficients
// (16-bit, 1 to 65535, in selection order) and their sign bits (32-bit word,
// bit j set when coefficient j is positive). The 132 bytes go out as 176
// Base64 characters. False, text untouched, for an empty picture.
[[nodiscard]] bool ComputeVuvuRarevSignature(const Bitmap32View& picture, std::string& text);

// Non-normalised Haar averaging and differencing of 256 values, in place:
// afterwards v[0] is the mean, followed by the differences, coarsest first.
void HaarTransform256(double* values);
// HaarTransform256 over column c of a 256 x 256 plane (elements r * 256 + c).
void HaarTransformColumn(double* plane, int column);

// Leaves in index[0..n) the indices of the n values of largest magnitude; a
// later value displaces a chosen one only when strictly larger. index holds
// count entries.
void SelectLargestMagnitudes(const double* values, int* index, int count, int n);

constexpr std::size_t kVuvuRarevRecordSize = 132;
constexpr std::size_t kVuvuRarevTextSize = 176;
