// CIELAB (D50) shown as packed sRGB (the gamut solid's vertex colours): neutrals stay neutral from
// black to white, the sRGB primaries (their CIELAB on D50 after Bradford adaptation, as published
// by Lindbloom) come back as themselves, and colours beyond sRGB are clipped per channel.

#include <gtest/gtest.h>

#include <cmath>

#include "LabToSrgb.h"

namespace {

int red(uint32_t c) { return int(c >> 16 & 0xff); }
int green(uint32_t c) { return int(c >> 8 & 0xff); }
int blue(uint32_t c) { return int(c & 0xff); }

TEST(LabToSrgbPacked, KnownColours) {
  struct Case {
    const char* name;
    double L, a, b;
    int r, g, bl;
    int tolerance;
  } cases[] = {
      {"white", 100, 0, 0, 255, 255, 255, 0},
      {"black", 0, 0, 0, 0, 0, 0, 0},
      // sRGB 119 has L* 50.0 (its linear value 0.1845 is Y).
      {"mid gray", 50, 0, 0, 119, 119, 119, 0},
      {"red", 54.2917, 80.8049, 69.8910, 255, 0, 0, 1},
      {"green", 87.8185, -79.2711, 80.9946, 0, 255, 0, 1},
      {"blue", 29.5676, 68.2986, -112.0294, 0, 0, 255, 1},
      // Beyond sRGB: each channel clipped on its own, no wrap-around.
      {"above white", 120, 0, 0, 255, 255, 255, 0},
      {"below black", -10, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t rgb = labToSrgbPacked(c.L, c.a, c.b);
    EXPECT_NEAR(red(rgb), c.r, c.tolerance);
    EXPECT_NEAR(green(rgb), c.g, c.tolerance);
    EXPECT_NEAR(blue(rgb), c.bl, c.tolerance);
    EXPECT_EQ(rgb >> 24, 0u);
  }
  EXPECT_EQ(labToSrgbPacked(std::nan(""), 0, 0), 0u);
  // A cyan beyond sRGB: red would be negative and is 0 (not wrapped round);
  // green and blue stay high.
  const uint32_t cyan = labToSrgbPacked(60, -90, -60);
  EXPECT_EQ(red(cyan), 0);
  EXPECT_GT(green(cyan), 150);
  EXPECT_GT(blue(cyan), 200);
}

TEST(LabToSrgbPacked, NeutralAxisStaysNeutralAndMonotonic) {
  int previous = -1;
  for (int L = 0; L <= 100; ++L) {
    const uint32_t c = labToSrgbPacked(L, 0, 0);
    EXPECT_EQ(red(c), green(c));
    EXPECT_EQ(green(c), blue(c));
    EXPECT_GE(red(c), previous);
    previous = red(c);
  }
  const std::vector<uint32_t> list = displayColors({{100, 0, 0}, {0, 0, 0}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], 0xffffffu);
  EXPECT_EQ(list[1], 0u);
}

}  // namespace
