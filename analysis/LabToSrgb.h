#ifndef GAMUTRY_LABTOSRGB_H
#define GAMUTRY_LABTOSRGB_H

// Display colours for CIELAB values: Lab relative to the ICC connection
// space's D50 white (X 0.9642, Y 1, Z 0.8249) to sRGB (IEC 61966-2-1, D65),
// with the Bradford chromatic adaptation from D50 to D65, so that the paper
// white L* 100 shows as sRGB white. Colours outside sRGB are clipped per
// channel in linear light before the sRGB tone curve. No Qt.

#include <cstdint>
#include <vector>

#include "TriangleMesh.h"

struct SrgbColor {
  uint8_t r = 0, g = 0, b = 0;
  // Some channel lay outside 0..1 before clipping: sRGB cannot show the
  // colour exactly.
  bool clipped = false;
};

// Encoded sRGB in 0..1 per channel (clipped); returns whether any channel
// was clipped.
bool labToSrgb(double L, double a, double b, double rgb[3]);

// The same rounded to 8 bits per channel; black for a colour that is not
// finite.
SrgbColor labToSrgb8(double L, double a, double b);

// labToSrgb8 as 0xRRGGBB, one for each point given as (L*, a*, b*): the
// colours of a solid's vertices.
uint32_t labToSrgbPacked(double L, double a, double b);
std::vector<uint32_t> displayColors(const std::vector<Point3>& lab);

#endif
