// Volume shared by two closed meshes, from signed tetrahedra on a common
// apex: exact (to rounding) for convex and non-convex shapes alike, so the
// cases here have exact answers: boxes, a cube and an octahedron, and
// unions of unit cubes (L, U and hollow shapes, which no single point sees
// whole, and whose shared volume is a count of common cells).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "GamutComparison.h"
#include "GamutSurface.h"
#include "MeshIntersection.h"
#include "MeshShapes.h"

namespace {

using namespace meshshapes;
using Cells = std::vector<std::array<int, 3>>;

constexpr double EXACT = 1e-9;  // relative: rounding only

double common(const Cells& a, const Cells& b) {
  const std::set<std::array<int, 3>> sa(a.begin(), a.end());
  double n = 0;
  for (const auto& c : std::set<std::array<int, 3>>(b.begin(), b.end())) n += sa.count(c);
  return n;
}

Cells block(int x0, int y0, int z0, int x1, int y1, int z1) {
  Cells c;
  for (int x = x0; x < x1; ++x)
    for (int y = y0; y < y1; ++y)
      for (int z = z0; z < z1; ++z) c.push_back({x, y, z});
  return c;
}

Cells minus(const Cells& a, const Cells& b) {
  const std::set<std::array<int, 3>> sb(b.begin(), b.end());
  Cells out;
  for (const auto& c : a)
    if (!sb.count(c)) out.push_back(c);
  return out;
}

TEST(MeshIntersection, ConvexShapes) {
  const TriangleMesh cube = box({-1, -1, -1}, {1, 1, 1});
  struct Case {
    const char* name;
    TriangleMesh a, b;
    double exact;
  } cases[] = {
      {"overlapping boxes", box({0, 0, 0}, {4, 5, 6}), box({1.5, -2, 3}, {9, 2.5, 7}),
       2.5 * 2.5 * 3},
      {"box inside box", box({0, 0, 0}, {10, 10, 10}), box({2, 3, 4}, {5, 7, 9}), 3 * 4 * 5},
      {"touching faces", box({0, 0, 0}, {1, 1, 1}), box({1, 0, 0}, {2, 1, 1}), 0},
      {"apart", box({0, 0, 0}, {1, 1, 1}), box({3, 3, 3}, {4, 4, 4}), 0},
      // The octahedron |x| + |y| + |z| <= 1.5 loses six corner pyramids of
      // 1/12 each to the cube: 4.5 - 0.5.
      {"cube and octahedron", cube, octahedron({0, 0, 0}, 1.5), 4.0},
      {"same box", cube, cube, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(intersectionVolume(c.a, c.b), c.exact, EXACT * 10);
    EXPECT_NEAR(intersectionVolume(c.b, c.a), c.exact, EXACT * 10);
  }
}

TEST(MeshIntersection, NonConvexShapesAreExactToo) {
  const Cells solid = block(0, 0, 0, 6, 6, 6);
  const Cells hollow = minus(solid, block(2, 2, 2, 4, 4, 4));  // a closed cavity
  const Cells u = minus(block(0, 0, 0, 7, 5, 3), block(2, 2, 0, 5, 5, 3));
  const Cells l = minus(block(0, 0, 0, 5, 5, 2), block(2, 2, 0, 5, 5, 2));
  const Cells bar = block(1, -1, 1, 6, 3, 2);
  struct Case {
    const char* name;
    Cells a, b;
  } cases[] = {
      {"hollow and what fills the cavity", hollow, block(2, 2, 2, 4, 4, 4)},
      {"hollow and a bar through its wall", hollow, block(1, 3, 3, 8, 4, 4)},
      {"U and a bar across its gap", u, block(1, 3, 1, 6, 4, 2)},
      {"U and U shifted", u, minus(block(1, 1, 1, 8, 6, 4), block(3, 3, 1, 6, 6, 4))},
      {"L and a bar", l, bar},
      {"U and itself", u, u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TriangleMesh a = voxels(c.a, 1.5, {0.25, -3, 7}), b = voxels(c.b, 1.5, {0.25, -3, 7});
    const double exact = common(c.a, c.b) * 1.5 * 1.5 * 1.5;
    EXPECT_NEAR(intersectionVolume(a, b), exact, EXACT * 1000);
    EXPECT_NEAR(intersectionVolume(b, a), exact, EXACT * 1000);
  }
}

TEST(MeshIntersection, SmoothShapesAndThreads) {
  const TriangleMesh sphere = icosphere({0, 0, 0}, 30, 4);
  const TriangleMesh other = icosphere({20, 5, -3}, 25, 4);
  const double v = enclosedVolume(sphere);
  EXPECT_NEAR(intersectionVolume(sphere, sphere), v, EXACT * v);
  // A sphere inside another is shared whole.
  const TriangleMesh inner = icosphere({3, 1, 2}, 10, 3);
  EXPECT_NEAR(intersectionVolume(sphere, inner), enclosedVolume(inner), EXACT * v);
  // Two workers add up the same pairs.
  MeshIntersectionStats one, two;
  const double v1 = intersectionVolume(sphere, other, 1, &one);
  const double v2 = intersectionVolume(sphere, other, 2, &two);
  EXPECT_NEAR(v1, v2, EXACT * v);
  EXPECT_EQ(one.candidatePairs, two.candidatePairs);
  EXPECT_EQ(one.overlappingPairs, two.overlappingPairs);
  // Two spheres: the lens between them, from the spherical-cap formula, to
  // the accuracy of the polyhedra.
  const double d = std::sqrt(20.0 * 20 + 5 * 5 + 3 * 3), r1 = 30, r2 = 25;
  const double lens = 3.14159265358979 * (r1 + r2 - d) * (r1 + r2 - d) *
                      (d * d + 2 * d * r2 - 3 * r2 * r2 + 2 * d * r1 + 6 * r1 * r2 - 3 * r1 * r1) /
                      (12 * d);
  EXPECT_NEAR(v1, lens, 0.01 * lens);
  EXPECT_LT(v1, std::min(v, enclosedVolume(other)));
}

TEST(MeshIntersection, EmptyMeshesShareNothing) {
  const TriangleMesh cube = box({0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(intersectionVolume(TriangleMesh(), cube), 0.0);
  EXPECT_EQ(intersectionVolume(cube, TriangleMesh()), 0.0);
  EXPECT_EQ(intersectionVolume(TriangleMesh(), TriangleMesh()), 0.0);
}

// A surface wound k times round the same box (k copies of its triangles)
// winds k times round every point inside, so the intersection of two such
// is k*k times the box's volume: exact while the work is within the
// bound. Damaged tables give surfaces like these with tens of thousands of
// folds, whose pairs would take hours: refused before any pair is
// evaluated, and the comparison says why instead of showing a figure.
TEST(MeshIntersection, WorkIsBoundedBeforeItIsDone) {
  const TriangleMesh once = box({-1, -1, -1}, {1.5, 1, 2});
  const double volume = 2.5 * 2 * 3;
  // A caller's own bound: what the program's allows, refused below it.
  struct Case {
    int copies;
    size_t bound;
    bool refused;
  } cases[] = {{1, MESH_INTERSECTION_MAX_VISITS, false},
               {12, MESH_INTERSECTION_MAX_VISITS, false},
               {3000, MESH_INTERSECTION_MAX_VISITS, true},
               {12, 20000, true},
               {1, 20000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.copies << " copies, bound " << c.bound);
    TriangleMesh wound;
    for (int k = 0; k < c.copies; ++k) wound = joined(wound, once);
    MeshIntersectionStats stats;
    const double v = intersectionVolume(wound, wound, 2, &stats, c.bound);
    EXPECT_EQ(stats.cellVisits > c.bound || stats.pairVisits > c.bound, c.refused);
    if (c.refused) {
      EXPECT_TRUE(std::isnan(v));
      EXPECT_EQ(stats.candidatePairs, 0u);
    } else {
      EXPECT_NEAR(v, double(c.copies) * c.copies * volume, EXACT * v);
    }

    GamutSurface s;
    s.valid = true;
    s.volume = enclosedVolume(wound);
    s.mesh = wound;
    const GamutComparison cmp = compareGamuts(s, s, 1, c.bound);
    EXPECT_EQ(cmp.valid, !c.refused);
    EXPECT_EQ(cmp.error.empty(), !c.refused);
  }
}

}  // namespace
