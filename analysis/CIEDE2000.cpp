#include "CIEDE2000.h"

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180.0;
// 25^7, the chroma at which the a* stretch G and the rotation term's
// chroma weight reach half their range.
constexpr double POW25_7 = 6103515625.0;
// Hue differences this close above 180 degrees still count as 180: the
// angles of two opposite colours come out of atan2 a few ulps off.
constexpr double HALF_TURN = 180.000001;

double pow7(double x) {
  const double x2 = x * x;
  return x2 * x2 * x2 * x;
}

// Hue angle in degrees, 0..360; 0 for the neutral axis.
double hueDegrees(double b, double a) {
  if (a == 0 && b == 0) return 0.0;
  double h = std::atan2(b, a) / DEG;
  if (h < 0) h += 360.0;
  return h;
}

}  // namespace

double ciede2000(double L1, double a1, double b1, double L2, double a2, double b2) {
  const double c1 = std::sqrt(a1 * a1 + b1 * b1);
  const double c2 = std::sqrt(a2 * a2 + b2 * b2);
  const double cMean7 = pow7((c1 + c2) / 2.0);
  const double g = 0.5 * (1.0 - std::sqrt(cMean7 / (cMean7 + POW25_7)));

  // a* stretched near the neutral axis, where CIELAB's hue spacing is uneven.
  const double ap1 = (1.0 + g) * a1, ap2 = (1.0 + g) * a2;
  const double cp1 = std::sqrt(ap1 * ap1 + b1 * b1);
  const double cp2 = std::sqrt(ap2 * ap2 + b2 * b2);
  const double hp1 = hueDegrees(b1, ap1), hp2 = hueDegrees(b2, ap2);

  // Hue difference in -180..180, and the mean hue on the shorter arc.
  const double dhRaw = hp2 - hp1;
  double dh = dhRaw;
  if (dhRaw <= -HALF_TURN)
    dh += 360.0;
  else if (dhRaw > 180.0)
    dh -= 360.0;
  const double hSum = hp1 + hp2;
  const double hMean = std::fabs(dhRaw) <= HALF_TURN ? hSum / 2.0
                       : hSum < 360.0                ? (hSum + 360.0) / 2.0
                                                     : (hSum - 360.0) / 2.0;

  const double dL = L2 - L1;
  const double dC = cp2 - cp1;
  const double dH = 2.0 * std::sqrt(cp1 * cp2) * std::sin(dh * DEG / 2.0);

  const double t = 1.0 - 0.17 * std::cos((hMean - 30.0) * DEG) +
                   0.24 * std::cos(2.0 * hMean * DEG) + 0.32 * std::cos((3.0 * hMean + 6.0) * DEG) -
                   0.20 * std::cos((4.0 * hMean - 63.0) * DEG);
  const double lMid = (L1 + L2) / 2.0 - 50.0;
  const double sl = 1.0 + 0.015 * lMid * lMid / std::sqrt(20.0 + lMid * lMid);
  const double cpMean = (cp1 + cp2) / 2.0;
  const double sc = 1.0 + 0.045 * cpMean;
  const double sh = 1.0 + 0.015 * cpMean * t;

  // Rotation of the chroma-hue ellipses in the blue region.
  const double hBlue = (hMean - 275.0) / 25.0;
  const double dTheta = 30.0 * std::exp(-hBlue * hBlue);
  const double cpMean7 = pow7(cpMean);
  const double rc = 2.0 * std::sqrt(cpMean7 / (cpMean7 + POW25_7));
  const double rt = -std::sin(2.0 * dTheta * DEG) * rc;

  const double l = dL / sl, c = dC / sc, h = dH / sh;
  return std::sqrt(l * l + c * c + h * h + rt * c * h);
}
