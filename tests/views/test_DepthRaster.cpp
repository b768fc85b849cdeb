// The software rasteriser of the gamut view: the nearest surface wins
// whatever the drawing order, colours interpolate across a triangle,
// neighbouring triangles leave no cracks, lines are depth-tested without
// hiding anything, and averaging four samples a pixel.

#include <gtest/gtest.h>

#include <cmath>

#include "DepthRaster.h"

namespace {

constexpr uint32_t BACK = 0x808080;

DepthRaster::Vertex at(float x, float y, float z, uint32_t rgb) {
  return {x, y, z, float((rgb >> 16) & 0xff), float((rgb >> 8) & 0xff), float(rgb & 0xff)};
}

TEST(DepthRaster, NearestWinsInEitherOrder) {
  for (bool nearFirst : {true, false}) {
    SCOPED_TRACE(nearFirst);
    DepthRaster r;
    r.reset(40, 40, BACK);
    const auto nearA = at(0, 0, 5, 0xff0000), nearB = at(40, 0, 5, 0xff0000),
               nearC = at(0, 40, 5, 0xff0000);
    const auto farA = at(40, 40, -5, 0x0000ff), farB = at(0, 40, -5, 0x0000ff),
               farC = at(40, 0, -5, 0x0000ff);
    if (nearFirst) r.triangle(nearA, nearB, nearC);
    r.triangle(farA, farB, farC);
    if (!nearFirst) r.triangle(nearA, nearB, nearC);
    EXPECT_EQ(r.sample(10, 10), 0xff0000u);  // only the near one
    EXPECT_EQ(r.sample(15, 20), 0xff0000u);  // both: the near one
    EXPECT_EQ(r.sample(35, 35), 0x0000ffu);  // only the far one
    EXPECT_EQ(r.depth(35, 35), -5.0f);
  }
}

TEST(DepthRaster, ColoursInterpolateAndNeighboursLeaveNoCracks) {
  DepthRaster r;
  r.reset(64, 64, BACK);
  // A square of two triangles with a colour per corner, on a slant.
  const auto a = at(4.3f, 3.7f, 0, 0xff0000), b = at(60.2f, 5.1f, 0, 0x00ff00),
             c = at(58.9f, 60.4f, 0, 0x0000ff), d = at(3.1f, 59.6f, 0, 0x000000);
  r.triangle(a, b, c);
  r.triangle(a, c, d);
  for (int y = 8; y < 56; ++y)
    for (int x = 8; x < 56; ++x) ASSERT_NE(r.sample(x, y), BACK) << x << "," << y;
  // Near the red corner red dominates; the centroid of (a, b, c) mixes all three.
  const uint32_t corner = r.sample(5, 5);
  EXPECT_GT((corner >> 16) & 0xff, 230u);
  DepthRaster t;
  t.reset(64, 64, BACK);
  t.triangle(at(0, 0, 0, 0xff0000), at(63, 0, 0, 0x00ff00), at(0, 63, 0, 0x0000ff));
  const uint32_t mid = t.sample(21, 21);
  for (int shift : {16, 8, 0}) EXPECT_NEAR(double((mid >> shift) & 0xff), 85.0, 8.0);
}

TEST(DepthRaster, DegenerateAndNonFiniteDrawNothing) {
  DepthRaster r;
  r.reset(16, 16, BACK);
  r.triangle(at(0, 0, 0, 0xffffff), at(8, 8, 0, 0xffffff), at(16, 16, 0, 0xffffff));
  r.triangle(at(NAN, 0, 0, 0xffffff), at(16, 0, 0, 0xffffff), at(0, 16, 0, 0xffffff));
  r.triangle(at(-1e30f, -1e30f, 0, 0xffffff), at(-2e30f, -1e30f, 0, 0xffffff),
             at(-1e30f, -3e30f, 0, 0xffffff));
  r.line(0, 0, 0, 1e30f, 1e30f, 0, 0xffffff, 1, 1, 3, 0);
  r.line(NAN, 0, 0, 5, 5, 0, 0xffffff, 1, 1, 3, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(r.sample(x, y), BACK);
}

// A line half in front of a triangle and half behind it: full where in
// front, faint behind; drawing it changes no depth.
TEST(DepthRaster, LinesAreDepthTestedAndHideNothing) {
  DepthRaster r;
  r.reset(40, 20, 0x000000);
  r.triangle(at(0, 0, 0, 0x000000), at(40, 0, 0, 0x000000), at(0, 40, 0, 0x000000));
  r.triangle(at(40, 0, 0, 0x000000), at(40, 40, 0, 0x000000), at(0, 40, 0, 0x000000));
  r.line(0, 10.5f, 5, 40, 10.5f, -5, 0xffffff, 1.0f, 0.25f, 1, 0.0f);
  EXPECT_EQ(r.sample(5, 10), 0xffffffu);
  EXPECT_EQ(r.sample(35, 10), 0x404040u);
  EXPECT_EQ(r.sample(35, 5), 0x000000u);
  EXPECT_EQ(r.depth(5, 10), 0.0f);
  // Within the tolerance a line on the surface counts as in front.
  r.line(0, 15.5f, -0.4f, 40, 15.5f, -0.4f, 0xffffff, 1.0f, 0.0f, 1, 0.5f);
  EXPECT_EQ(r.sample(20, 15), 0xffffffu);
  // Three samples wide across its direction.
  r.line(20.5f, 0, 1, 20.5f, 20, 1, 0xff0000, 1.0f, 1.0f, 3, 0.0f);
  EXPECT_EQ(r.sample(19, 3), 0xff0000u);
  EXPECT_EQ(r.sample(21, 3), 0xff0000u);
  EXPECT_EQ(r.sample(22, 3), 0x000000u);
}

TEST(DepthRaster, DownsampleAveragesBlocks) {
  for (int factor : {2, 3}) {
    SCOPED_TRACE(factor);
    DepthRaster r;
    r.reset(2 * factor, factor, 0x000000);
    // The left pixel's block: one sample white, one mid gray, the rest black.
    r.line(0, 0.5f, 1, 1, 0.5f, 1, 0xffffff, 1, 1, 1, 0);
    r.line(0, 1.5f, 1, 1, 1.5f, 1, 0x808080, 1, 1, 1, 0);
    uint32_t out[2] = {0, 0};
    r.downsample(factor, out, 2);
    const uint32_t n = uint32_t(factor * factor);
    const uint32_t v = (255 + 128 + n / 2) / n;
    EXPECT_EQ(out[0], 0xff000000u | v << 16 | v << 8 | v);
    EXPECT_EQ(out[1], 0xff000000u);
  }
  // One sample a pixel: the samples as they are.
  DepthRaster r;
  r.reset(3, 1, 0x123456);
  r.line(1, 0.5f, 1, 2, 0.5f, 1, 0xabcdef, 1, 1, 1, 0);
  uint32_t out[3] = {0, 0, 0};
  r.downsample(1, out, 3);
  EXPECT_EQ(out[0], 0xff123456u);
  EXPECT_EQ(out[1], 0xffabcdefu);
  EXPECT_EQ(out[2], 0xff123456u);
}

}  // namespace
