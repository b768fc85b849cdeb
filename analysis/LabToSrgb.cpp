#include "LabToSrgb.h"

#include <algorithm>
#include <cmath>

namespace {

// The ICC connection space's white and sRGB's (both with Y = 1).
constexpr double D50[3] = {0.9642, 1.0, 0.8249};
constexpr double D65[3] = {0.95047, 1.0, 1.08883};

// Bradford cone response matrix and its inverse.
constexpr double BRADFORD[3][3] = {
    {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
constexpr double BRADFORD_INV[3][3] = {{0.9869929, -0.1470543, 0.1599627},
                                       {0.4323053, 0.5183603, 0.0492912},
                                       {-0.0085287, 0.0400428, 0.9684867}};

// XYZ (D65) to linear sRGB.
constexpr double XYZ_TO_SRGB[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                                      {-0.9692660, 1.8760108, 0.0415560},
                                      {0.0556434, -0.2040259, 1.0572252}};

void multiply(const double m[3][3], const double v[3], double out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
}

// XYZ relative to D50 to linear sRGB: Bradford to D65, then sRGB's primaries.
// Built once from the matrices above.
struct LabToLinear {
  double m[3][3];
  LabToLinear() {
    double cone50[3], cone65[3];
    multiply(BRADFORD, D50, cone50);
    multiply(BRADFORD, D65, cone65);
    double scaled[3][3];  // diag(cone65 / cone50) * BRADFORD
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) scaled[r][c] = cone65[r] / cone50[r] * BRADFORD[r][c];
    double adapt[3][3];  // BRADFORD_INV * scaled
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        adapt[r][c] = BRADFORD_INV[r][0] * scaled[0][c] + BRADFORD_INV[r][1] * scaled[1][c] +
                      BRADFORD_INV[r][2] * scaled[2][c];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        m[r][c] = XYZ_TO_SRGB[r][0] * adapt[0][c] + XYZ_TO_SRGB[r][1] * adapt[1][c] +
                  XYZ_TO_SRGB[r][2] * adapt[2][c];
  }
};

double labFInverse(double t) {
  constexpr double EPSILON = 6.0 / 29.0;
  return t > EPSILON ? t * t * t : 3.0 * EPSILON * EPSILON * (t - 4.0 / 29.0);
}

constexpr double CLIP_TOLERANCE = 1e-6;

double encode(double v) {
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

}  // namespace

bool labToSrgb(double L, double a, double b, double rgb[3]) {
  static const LabToLinear toLinear;
  const double fy = (L + 16.0) / 116.0;
  const double xyz[3] = {D50[0] * labFInverse(fy + a / 500.0), D50[1] * labFInverse(fy),
                         D50[2] * labFInverse(fy - b / 200.0)};
  double linear[3];
  multiply(toLinear.m, xyz, linear);
  bool clipped = false;
  for (int c = 0; c < 3; ++c) {
    // Paper white lands on 1 to within rounding of the matrices: only a
    // channel beyond that counts as clipped.
    const double v = linear[c];
    if (!(v >= -CLIP_TOLERANCE && v <= 1.0 + CLIP_TOLERANCE)) clipped = true;  // NaN too
    rgb[c] = encode(v > 0.0 ? std::min(v, 1.0) : 0.0);
  }
  return clipped;
}

SrgbColor labToSrgb8(double L, double a, double b) {
  double rgb[3];
  SrgbColor c;
  c.clipped = labToSrgb(L, a, b, rgb);
  c.r = uint8_t(std::lround(rgb[0] * 255.0));
  c.g = uint8_t(std::lround(rgb[1] * 255.0));
  c.b = uint8_t(std::lround(rgb[2] * 255.0));
  return c;
}

uint32_t labToSrgbPacked(double L, double a, double b) {
  const SrgbColor c = labToSrgb8(L, a, b);
  return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

std::vector<uint32_t> displayColors(const std::vector<Point3>& lab) {
  std::vector<uint32_t> out(lab.size());
  for (size_t i = 0; i < lab.size(); ++i) out[i] = labToSrgbPacked(lab[i][0], lab[i][1], lab[i][2]);
  return out;
}
