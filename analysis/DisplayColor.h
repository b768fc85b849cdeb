#ifndef GAMUTRY_DISPLAYCOLOR_H
#define GAMUTRY_DISPLAYCOLOR_H

// How a CIELAB colour of the profile connection space looks on an ordinary
// monitor: the sRGB colour a colour-managed display would show for it.
//
// CIELAB on the connection space's white (D50, X 0.9642, Y 1, Z 0.8249) to
// XYZ; chromatic adaptation to D65 (X 0.95047, Y 1, Z 1.08883) with the
// Bradford transform, so that neutral stays neutral (L* 100 is white); the
// sRGB primaries' matrix to linear RGB; each channel clipped to 0..1 on its
// own (colours a monitor cannot show take the nearest channel values, which
// keeps their lightness order but not their hue exactly); then the sRGB
// tone curve, rounded to 8 bits.

#include <cstdint>
#include <vector>

#include "TriangleMesh.h"

// 0xRRGGBB; black for a colour that is not finite.
uint32_t labToSrgb(double L, double a, double b);

// One colour for each point given as (L*, a*, b*).
std::vector<uint32_t> displayColors(const std::vector<Point3>& lab);

#endif
