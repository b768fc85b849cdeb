/*
 * Stores a 3x3 float matrix as three column vectors and provides element access, inversion and
 * matrix-vector products. invert reads source through element(), computes in double and writes
 * destination only after every check passes, so the same matrix may be passed for both. apply
 * copies the input into locals before writing, so in and out may be the same array.
 */
#include "csMatrix3.h"

#include <cassert>
#include <cfloat>
#include <cmath>

#include "csICCLog.h"

csMatrix3::csMatrix3() : columns_{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}} {}

csMatrix3::csMatrix3(float c0x, float c0y, float c0z, float c1x, float c1y, float c1z, float c2x,
                     float c2y, float c2z)
    : columns_{{c0x, c0y, c0z}, {c1x, c1y, c1z}, {c2x, c2y, c2z}} {}

csMatrix3::csMatrix3(const csVector3& c0, const csVector3& c1, const csVector3& c2)
    : columns_{c0, c1, c2} {}

csMatrix3::csMatrix3(const float* e) : columns_{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}} {
  if (!e) {
    logFatal("null pointer", "csMatrix3 constructed from null pointer");
    return;
  }
  // Triple k goes to column k: e[0..2] is column 0, e[3..5] column 1, e[6..8] column 2.
  for (unsigned k = 0; k < 3; ++k) columns_[k] = {e[3 * k], e[3 * k + 1], e[3 * k + 2]};
}

csMatrix3::~csMatrix3() {}

csVector3& csMatrix3::column(unsigned k) {
  assert(k < 3 && "k < 3");
  // Clamping to 2 keeps builds without assertions from indexing past the array.
  return columns_[k < 3 ? k : 2];
}

const csVector3& csMatrix3::column(unsigned k) const {
  assert(k < 3 && "k < 3");
  return columns_[k < 3 ? k : 2];
}

float csMatrix3::element(unsigned r, unsigned c) const {
  assert(r < 3 && "r < 3");
  const csVector3& v = column(c);
  // Any r above 1 reads z; r >= 3 is caught only where assertions are on.
  return r == 0 ? v.x : r == 1 ? v.y : v.z;
}

int invert(const csMatrix3& source, csMatrix3& destination) {
  double a[3][3];  // a[r][c]
  for (unsigned r = 0; r < 3; ++r)
    for (unsigned c = 0; c < 3; ++c) a[r][c] = source.element(r, c);

  // Cofactor of a[0][0], used both in the determinant and as b[0][0].
  const double c00 = a[1][1] * a[2][2] - a[2][1] * a[1][2];
  // Expansion along column 0; for diag(2, 4, 5), c00 = 20 and det = 20 × 2 = 40.
  const double det = c00 * a[0][0] - (a[2][2] * a[0][1] - a[2][1] * a[0][2]) * a[1][0] +
                     (a[1][2] * a[0][1] - a[1][1] * a[0][2]) * a[2][0];
  if (det == 0.0) {
    logError("cannot invert matrix", "determinant == 0, matrix inversion not possible");
    return -1;
  }
  if (!std::isfinite(det)) {
    logError("cannot invert matrix", "determinant is not a finite number");
    return -1;
  }
  const double w = 1.0 / det;
  // u carries the minus sign of the cofactors whose row plus column is odd.
  const double u = -1.0 / det;
  double b[3][3];
  b[0][0] = w * c00;
  b[0][1] = u * (a[0][1] * a[2][2] - a[2][1] * a[0][2]);
  b[0][2] = w * (a[0][1] * a[1][2] - a[1][1] * a[0][2]);
  b[1][0] = u * (a[1][0] * a[2][2] - a[2][0] * a[1][2]);
  b[1][1] = w * (a[0][0] * a[2][2] - a[2][0] * a[0][2]);
  b[1][2] = u * (a[0][0] * a[1][2] - a[1][0] * a[0][2]);
  b[2][0] = w * (a[1][0] * a[2][1] - a[2][0] * a[1][1]);
  b[2][1] = u * (a[0][0] * a[2][1] - a[2][0] * a[0][1]);
  b[2][2] = w * (a[0][0] * a[1][1] - a[1][0] * a[0][1]);
  // The negated test also rejects NaN; a determinant near 1e-40 gives elements near 1e40, above
  // FLT_MAX (about 3.4e38).
  for (unsigned r = 0; r < 3; ++r)
    for (unsigned c = 0; c < 3; ++c)
      if (!(std::fabs(b[r][c]) <= FLT_MAX)) {
        logError("cannot invert matrix", "inverse element (%u, %u) does not fit a float", r, c);
        return -1;
      }
  // Written only after all checks, so a refused inversion leaves destination untouched.
  for (unsigned c = 0; c < 3; ++c)
    destination.column(c) = {static_cast<float>(b[0][c]), static_cast<float>(b[1][c]),
                             static_cast<float>(b[2][c])};
  return 0;
}

void apply(const csMatrix3& m, const double in[3], double out[3]) {
  // Inputs are copied first so out may alias in.
  const double x = in[0], y = in[1], z = in[2];
  const csVector3& c0 = m.column(0);
  const csVector3& c1 = m.column(1);
  const csVector3& c2 = m.column(2);
  out[0] = c0.x * x + c1.x * y + c2.x * z;
  out[1] = c0.y * x + c1.y * y + c2.y * z;
  out[2] = c0.z * x + c1.z * y + c2.z * z;
}

csVector3 apply(const csMatrix3& m, const csVector3& v) {
  // Widened to double so the sums are formed in double before the single rounding to float.
  double in[3] = {v.x, v.y, v.z};
  double out[3];
  apply(m, in, out);
  return {static_cast<float>(out[0]), static_cast<float>(out[1]), static_cast<float>(out[2])};
}
