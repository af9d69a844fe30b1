// What happens to a bitmap before it becomes a texture: it is scaled down to
// the device's largest texture, placed into an image of power-of-two sides,
// and handed to the texture loader as a Windows bitmap file in memory (so
// that the colour key applies to it exactly as to a file).
#pragma once

#include "platform/base/pascal.h"

#include <QByteArray>
#include <QImage>
#include <cstdint>

// The bitmap's canvas brush colour: the background of every bitmap made
// from it here. A VCL bitmap's brush starts white; painters that want another
// background (the text painter's black) say so with SetBrushColor.
TColor BrushColor(const QImage& bitmap);
void SetBrushColor(QImage& bitmap, TColor colour);

// 2 to the power of Log2(Side) rounded: 100 -> 128, 80 -> 64, 300 -> 256.
int NearestPowerOfTwo(int side);
bool IsPowerOfTwo(int side);

// Scales the bitmap in place (nearest pixel, as a stretched draw does) when
// it is wider than MaxW or higher than MaxH: the width limit keeps the aspect
// ratio, then the height limit sets MaxH and a width that follows the current
// aspect ratio, never above MaxW. True when it was scaled.
bool FitBitmapToDevice(QImage& bitmap, int maxW, int maxH);

// The draw offset of the picture inside the power-of-two image for a
// placement mode, given the growth dW, dH of the two sides (negative when a
// side shrinks).
QPoint PlacementOffset(std::uint8_t mode, int dW, int dH);

// Redraws the bitmap into an image of power-of-two sides at the mode's place
// on the brush colour. Nothing for mode 0, for an empty bitmap and for a
// bitmap whose sides are powers of two already. True when it was redrawn.
bool PlaceInPowerOfTwo(QImage& bitmap, std::uint8_t mode);

// The bitmap as a Windows bitmap file: 24 bits per pixel, or 8 bits with a
// palette for the loader's second try.
QByteArray EncodeBitmapFile(const QImage& bitmap, bool eightBit);

// The D3DX colour key of a TColor (0x00BBGGRR): opaque ARGB; 0 without key.
std::uint32_t ColorKeyOf(bool useColorKey, TColor colour);
