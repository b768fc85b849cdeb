/*
 * Converts CIELAB colours to packed 8-bit sRGB. labToSrgb undoes the Lab function to get XYZ on
 * D50, then applies one matrix built once in a function-local static, which is the Bradford
 * adaptation to D65 composed with the sRGB matrix. It then clips and tone-encodes each channel,
 * and displayColors maps it over a list of points.
 */
#include "DisplayColor.h"

#include <algorithm>
#include <cmath>

namespace {

using Matrix = double[3][3];

void multiply(const Matrix a, const Matrix b, Matrix out) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      out[i][j] = 0;
      for (int k = 0; k < 3; ++k) out[i][j] += a[i][k] * b[k][j];
    }
}

void apply(const Matrix m, const double in[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2];
}

void invert(const Matrix m, Matrix out) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cofactor of (j, i), from the cyclic neighbours of row j and column i.
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      out[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
    }
}

// XYZ on D50 straight to linear sRGB: the sRGB matrix after the Bradford
// adaptation, whose cone response ratios are taken from the two whites
// themselves so that D50 lands exactly on D65.
struct XyzToLinearSrgb {
  Matrix m;
  XyzToLinearSrgb() {
    static const Matrix bradford = {
        {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
    static const Matrix srgb = {{3.2404542, -1.5371385, -0.4985314},
                                {-0.9692660, 1.8760108, 0.0415560},
                                {0.0556434, -0.2040259, 1.0572252}};
    const double d50[3] = {0.9642, 1.0, 0.8249}, d65[3] = {0.95047, 1.0, 1.08883};
    double source[3], target[3];
    apply(bradford, d50, source);
    apply(bradford, d65, target);
    Matrix scaled, adapt, inverseBradford;
    invert(bradford, inverseBradford);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) scaled[i][j] = bradford[i][j] * target[i] / source[i];
    multiply(inverseBradford, scaled, adapt);
    multiply(srgb, adapt, m);
  }
};

double labInverse(double f) {
  const double cube = f * f * f;
  // The threshold 216/24389 is the CIE epsilon, and below it the linear segment applies: L* 0
  // gives fy 16/116 and Y exactly 0.
  return cube > 216.0 / 24389.0 ? cube : (116 * f - 16) * 27.0 / 24389.0;
}

int encode(double linear) {
  const double v = std::clamp(linear, 0.0, 1.0);
  // Linear 0.5 gives 1.055 * 0.5^(1/2.4) - 0.055 = 0.7354, which times 255 rounds to 188.
  const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
  return int(std::lround(e * 255));
}

}  // namespace

uint32_t labToSrgb(double L, double a, double b) {
  static const XyzToLinearSrgb toSrgb;
  const double fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
  const double xyz[3] = {0.9642 * labInverse(fx), labInverse(fy), 0.8249 * labInverse(fz)};
  double rgb[3];
  apply(toSrgb.m, xyz, rgb);
  // Checked before encoding, since clamping a NaN does not turn it into a number.
  if (!std::isfinite(rgb[0]) || !std::isfinite(rgb[1]) || !std::isfinite(rgb[2])) return 0;
  return uint32_t(encode(rgb[0])) << 16 | uint32_t(encode(rgb[1])) << 8 | uint32_t(encode(rgb[2]));
}

std::vector<uint32_t> displayColors(const std::vector<Point3>& lab) {
  std::vector<uint32_t> out(lab.size());
  for (size_t i = 0; i < lab.size(); ++i) out[i] = labToSrgb(lab[i][0], lab[i][1], lab[i][2]);
  return out;
}
