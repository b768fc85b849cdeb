// The wireframe lines of a gamut: on a box of known size, the curves of
// constant L* and of constant hue have the box's perimeters as lengths and
// close on themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "GamutContours.h"
#include "MeshShapes.h"

namespace {

double length(const std::vector<Segment3>& segments) {
  double sum = 0;
  for (const Segment3& s : segments)
    sum += std::sqrt(std::pow(s[1][0] - s[0][0], 2) + std::pow(s[1][1] - s[0][1], 2) +
                     std::pow(s[1][2] - s[0][2], 2));
  return sum;
}

// Every end point is shared by an even number of segment ends (closed curves).
bool closed(const std::vector<Segment3>& segments) {
  std::map<std::array<long, 3>, int> ends;
  for (const Segment3& s : segments)
    for (const Point3& p : s)
      ++ends[{std::lround(p[0] * 1e6), std::lround(p[1] * 1e6), std::lround(p[2] * 1e6)}];
  for (const auto& e : ends)
    if (e.second % 2) return false;
  return !ends.empty();
}

TEST(GamutContours, BoxPerimeters) {
  // L* 20..80, a* -30..30, b* -20..40.
  const TriangleMesh box = meshshapes::box({20, -30, -20}, {80, 30, 40});
  struct Case {
    const char* name;
    double lightnessStep, hueStep, length;
  } cases[] = {
      // L* 50 only (a step of 50 also meets L* 0 and 100, outside the box):
      // the box's cross-section, 2 x (60 + 60).
      {"lightness 50", 50, 0, 240},
      // Hue 0 (+a*): the half-plane b* = 0, a* > 0 cuts the rectangle
      // a* 0..30 by L* 20..80; on the surface: 30 + 60 + 30.
      // Hue 180 (-a*) the same; 90 (+b*): 40 + 60 + 40; 270: 20 + 60 + 20.
      {"hues every 90", 0, 90, 120 + 120 + 140 + 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Segment3> s = gamutContours(box, c.lightnessStep, c.hueStep);
    EXPECT_NEAR(length(s), c.length, 1e-9);
  }
  // Every 10 and every 30 degrees: closed curves (the hue curves meet the
  // L* axis on the top and bottom faces, where the two halves of a plane meet).
  const std::vector<Segment3> lightness = gamutContours(box, 10, 0);
  EXPECT_TRUE(closed(lightness));
  // L* 30 to 70 cross the sides; L* 80 runs round the top rim (the corners
  // on a level count as above it), L* 20 along no side.
  EXPECT_NEAR(length(lightness), 6 * 240, 1e-9);
  EXPECT_TRUE(gamutContours(box, 0, 0).empty());
  EXPECT_TRUE(gamutContours(TriangleMesh(), 10, 30).empty());
}

}  // namespace
