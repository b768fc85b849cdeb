/*
 * Tests for csMatrix3: its column-wise constructors, apply on double arrays and vectors, and
 * invert on regular, tiny and non-invertible matrices. Each test begins with a cleared log because
 * several expect an exact count and level of logged entries. expectElements compares all nine
 * elements by row and column, exactly unless a tolerance is given.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "csICCLog.h"
#include "csMatrix3.h"

namespace {

class Matrix3 : public ::testing::Test {
 protected:
  void SetUp() override { clearLog(); }
};

void expectElements(const csMatrix3& m, const float (&rows)[3][3], float tolerance = 0) {
  for (unsigned r = 0; r < 3; ++r)
    for (unsigned c = 0; c < 3; ++c)
      EXPECT_NEAR(m.element(r, c), rows[r][c], tolerance) << "element " << r << ", " << c;
}

// Nine floats fill column 0 first, so element(r, c) is argument 3c + r: (1, 2, 3) becomes the
// first column.
TEST_F(Matrix3, ConstructorsStoreColumnByColumn) {
  const float e[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const float rows[3][3] = {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}};
  csMatrix3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
  csMatrix3 b(csVector3{1, 2, 3}, csVector3{4, 5, 6}, csVector3{7, 8, 9});
  csMatrix3 c(e);
  expectElements(a, rows);
  expectElements(b, rows);
  expectElements(c, rows);
  expectElements(csMatrix3(), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});

  // column() gives a writable reference into the matrix, so setting its y changes element (1, 1).
  a.column(1).y = 50;
  EXPECT_EQ(a.element(1, 1), 50);

  const double v[3] = {1, 10, 100};
  double out[3];
  // out[0] = 1*1 + 10*4 + 100*7 = 741: the matrix times the vector.
  apply(c, v, out);
  EXPECT_EQ(out[0], 1 + 40 + 700);
  EXPECT_EQ(out[1], 2 + 50 + 800);
  EXPECT_EQ(out[2], 3 + 60 + 900);
  csVector3 f = apply(c, csVector3{1, 10, 100});
  EXPECT_EQ(f.x, 741);
  double inPlace[3] = {1, 10, 100};
  // Input and output are one array here. Since row 2 uses all three inputs, 963 = 3 + 60 + 900
  // holds only if every input is read before any output is written.
  apply(c, inPlace, inPlace);
  EXPECT_EQ(inPlace[2], 963);

  // A null array gives the zero matrix and one fatal log entry.
  csMatrix3 fromNull(static_cast<const float*>(nullptr));
  expectElements(fromNull, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  ASSERT_EQ(logCount(), 1u);
  EXPECT_EQ(logLevel(0), LOG_FATAL);
}

TEST_F(Matrix3, InvertsRegularMatrices) {
  struct Case {
    const char* name;
    csMatrix3 m;
    float inverse[3][3];
    // For the 1e-30 case, each diagonal 1e-10 inverts to 1e10, so a tolerance of 1e4 allows a
    // relative error of about 1e-6.
    float tolerance;
  } cases[] = {
      {"identity", csMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1), {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0},
      {"diagonal",
       csMatrix3(2, 0, 0, 0, 4, 0, 0, 0, 8),
       {{0.5f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.125f}},
       0},
      {"determinant 1e-30",
       csMatrix3(1e-10f, 0, 0, 0, 1e-10f, 0, 0, 0, 1e-10f),
       {{1e10f, 0, 0}, {0, 1e10f, 0}, {0, 0, 1e10f}},
       1e4f},
      // Non-symmetric: catches swapped rows and columns in the adjugate.
      {"upper triangular",
       csMatrix3(1, 0, 0, 2, 1, 0, 3, 4, 1),
       {{1, -2, 5}, {0, 1, -4}, {0, 0, 1}},
       1e-6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    csMatrix3 inv;
    ASSERT_EQ(invert(c.m, inv), 0);
    // The upper-triangular case's columns (1,0,0), (2,1,0), (3,4,1) give rows (1,2,3), (0,1,4),
    // (0,0,1), whose inverse is listed row by row.
    expectElements(inv, c.inverse, c.tolerance);
  }
  EXPECT_EQ(logCount(), 0u);

  // sRGB colorants (D50): the inverse undoes the matrix, also in place.
  csMatrix3 srgb(0.4361f, 0.2225f, 0.0139f, 0.3851f, 0.7169f, 0.0971f, 0.1431f, 0.0606f, 0.7141f);
  csMatrix3 inv;
  ASSERT_EQ(invert(srgb, inv), 0);
  const double rgb[3] = {0.2, 0.5, 0.9};
  double xyz[3], back[3];
  apply(srgb, rgb, xyz);
  apply(inv, xyz, back);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], rgb[i], 1e-6);
  csMatrix3 same = srgb;
  // Inverting into its own source must give exactly the same elements as inverting into a separate
  // matrix.
  ASSERT_EQ(invert(same, same), 0);
  for (unsigned r = 0; r < 3; ++r)
    for (unsigned c = 0; c < 3; ++c) EXPECT_EQ(same.element(r, c), inv.element(r, c));
}

TEST_F(Matrix3, RefusesWhatHasNoFloatInverse) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    csMatrix3 m;
  } cases[] = {
      {"two equal columns", csMatrix3(1, 2, 3, 1, 2, 3, 0, 1, 5)},
      {"zero", csMatrix3()},
      {"a NaN element", csMatrix3(1, 0, 0, 0, nan, 0, 0, 0, 1)},
      {"an infinite element", csMatrix3(1, 0, 0, 0, INFINITY, 0, 0, 0, 1)},
      {"inverse beyond float", csMatrix3(1e-39f, 0, 0, 0, 1, 0, 0, 0, 1)},
  };
  // For "inverse beyond float", 1e-39 is a subnormal float whose reciprocal 1e39 exceeds the float
  // maximum of about 3.4e38, so a nonzero determinant is still refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    // dest is prefilled so that the final check proves a refused inversion leaves it untouched.
    csMatrix3 dest(9, 8, 7, 6, 5, 4, 3, 2, 1);
    EXPECT_EQ(invert(c.m, dest), -1);
    ASSERT_EQ(logCount(), 1u);
    EXPECT_EQ(logLevel(0), LOG_ERROR);
    EXPECT_STREQ(logTitle(0), "cannot invert matrix");
    expectElements(dest, {{9, 6, 3}, {8, 5, 2}, {7, 4, 1}});
  }
  clearLog();
  csMatrix3 dest;
  // Two equal columns give a determinant of exactly 0, which logs its own message.
  invert(csMatrix3(1, 2, 3, 1, 2, 3, 0, 1, 5), dest);
  EXPECT_STREQ(logText(0), "determinant == 0, matrix inversion not possible");
}

}  // namespace
