// The boundary of a union of closed shells, meshed on a lattice: closed,
// outward and without self-intersections, enclosing the union's volume up
// to the corners and creases that a lattice step cuts off; also when the
// shells lie exactly on lattice lines and nodes, where the crossings are
// decided by the tie rule alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "MeshShapes.h"
#include "UnionBoundary.h"

namespace {

using namespace meshshapes;

constexpr double PI = 3.14159265358979323846;

struct Meshed {
  TriangleMesh mesh;
  double volume;
  UnionBoundaryStats stats;
};

Meshed mesh(const ShellSet& s, double step,
            const UnionBoundaryLimits& limits = UnionBoundaryLimits()) {
  Meshed m;
  m.mesh = meshUnionBoundary(s, step, &m.stats, limits);
  m.volume = enclosedVolume(m.mesh);
  return m;
}

// A convex solid's lattice mesh lies inside it (its vertices are on the
// boundary); what it cuts off is a thin band along creases and corners.
void expectConvexVolume(const Meshed& m, double exact, double tolerance) {
  EXPECT_EQ(openOrMisorientedEdges(m.mesh), 0u);
  EXPECT_LE(m.volume, exact * (1 + 1e-9));
  EXPECT_GE(m.volume, exact * (1 - tolerance));
}

TEST(UnionBoundary, OneShellEnclosesItsVolume) {
  const TriangleMesh sphere = icosphere({3.3, -7.1, 12.9}, 25, 4);
  const double sphereVolume = enclosedVolume(sphere);
  ASSERT_NEAR(sphereVolume, 4.0 / 3 * PI * 25 * 25 * 25, 0.01 * sphereVolume);
  const TriangleMesh slab = box({0.3, -12.1, 5}, {40.3, 17.9, 55});
  struct Case {
    const char* name;
    ShellSet shells;
    double exact, tolerance;
  } cases[] = {
      {"box", shellsOf({{slab, 0}}), 60000, 0.002},
      {"sphere", shellsOf({{sphere, 0}}), sphereVolume, 0.002},
      // Orientation does not matter, nor does a shell that winds twice.
      {"sphere turned inward", shellsOf({{reversed(sphere), 0}}), sphereVolume, 0.002},
      {"box wound twice", shellsOf({{joined(slab, slab), 0}}), 60000, 0.002},
      {"octahedron", shellsOf({{octahedron({1, 2, 3}, 20), 0}}), 4.0 / 3 * 8000, 0.005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectConvexVolume(mesh(c.shells, 1.0), c.exact, c.tolerance);
  }
}

TEST(UnionBoundary, UnionsOfShells) {
  const TriangleMesh a = box({0, 0, 0}, {20, 20, 20});
  struct Case {
    const char* name;
    ShellSet shells;
    double exact, tolerance;
    bool convex;
  } cases[] = {
      {"overlapping boxes", shellsOf({{a, 0}, {box({10, 5, -5}, {35, 15, 10}), 1}}),
       8000 + 25 * 10 * 15 - 10 * 10 * 10, 0.01, false},
      {"box inside box", shellsOf({{a, 0}, {box({5, 5, 5}, {15, 15, 15}), 1}}), 8000, 0.004, true},
      {"apart", shellsOf({{a, 0}, {box({30, 0, 0}, {40, 10, 10}), 1}}), 9000, 0.006, false},
      {"box and sphere", shellsOf({{a, 0}, {icosphere({20, 20, 20}, 10, 4), 1}}),
       8000 + enclosedVolume(icosphere({20, 20, 20}, 10, 4)) * 7 / 8, 0.01, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Meshed m = mesh(c.shells, 1.0);
    EXPECT_EQ(openOrMisorientedEdges(m.mesh), 0u);
    EXPECT_NEAR(m.volume, c.exact, c.tolerance * c.exact);
    if (c.convex) {
      EXPECT_LE(m.volume, c.exact * (1 + 1e-9));
    }
  }
}

// Two boxes that share a wall, given as three patches: each box's other
// faces, and the wall bounding both (outward for one, inward for the
// other): as a CMYK facet shares its face squares with its neighbours.
TEST(UnionBoundary, PatchesSharedBetweenShells) {
  const TriangleMesh left = box({0, 0, 0}, {10, 12, 14}), right = box({10, 0, 0}, {25, 12, 14});
  ShellSet s;
  s.shells = 2;
  s.patches = {{{0, 1}}, {{1, 1}}, {{0, 1}, {1, -1}}};
  auto add = [&](const TriangleMesh& m, int shell, bool isWall) {
    const int offset = int(s.vertices.size());
    s.vertices.insert(s.vertices.end(), m.vertices.begin(), m.vertices.end());
    for (const Triangle& t : m.triangles) {
      bool onWall = true;
      for (int v : t) onWall = onWall && m.vertices[size_t(v)][0] == 10;
      if (onWall != isWall) continue;
      s.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
      s.patchOf.push_back(isWall ? 2 : shell);
    }
  };
  add(left, 0, false);
  add(right, 1, false);
  add(left, 0, true);  // the wall once, as the left box's face
  expectConvexVolume(mesh(s, 0.8), 25 * 12 * 14, 0.01);
}

TEST(UnionBoundary, ErrorShrinksWithTheSquareOfTheStep) {
  const TriangleMesh sphere = icosphere({0.7, 0.2, -0.4}, 30, 5);
  const double exact = enclosedVolume(sphere);
  double previous = 0;
  for (double step : {4.0, 2.0, 1.0}) {
    SCOPED_TRACE(step);
    const Meshed m = mesh(shellsOf({{sphere, 0}}), step);
    const double error = exact - m.volume;
    EXPECT_GT(error, 0);
    if (previous > 0) {
      EXPECT_GT(previous / error, 2.5);
      EXPECT_LT(previous / error, 6.0);
    }
    previous = error;
  }
}

// Shapes whose corners sit on lattice nodes and whose edges and faces hold
// lattice lines: every crossing there is a tie. Two far anchor vertices fix
// the lattice, so its nodes are known before the shapes are made.
TEST(UnionBoundary, ShellsOnLatticeNodesAndLines) {
  const double step = 1.0;
  ShellSet probe = shellsOf({{box({1, 1, 1}, {2, 2, 2}), 0}});
  probe.vertices.push_back({-3, -3, -3});
  probe.vertices.push_back({40, 40, 40});
  UnionBoundaryStats stats;
  meshUnionBoundary(probe, step, &stats);
  const Point3 o = stats.origin;
  auto node = [&](double i, double j, double k) {
    return Point3{o[0] + i * step, o[1] + j * step, o[2] + k * step};
  };
  struct Case {
    const char* name;
    TriangleMesh shape;
    double exact;
  } cases[] = {
      {"box on lattice planes", box(node(5, 6, 7), node(25, 21, 30)), 20 * 15 * 23},
      {"octahedron on nodes", octahedron(node(20, 20, 20), 12 * step), 4.0 / 3 * 1728},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellSet s = shellsOf({{c.shape, 0}});
    s.vertices.push_back({-3, -3, -3});
    s.vertices.push_back({40, 40, 40});
    const Meshed m = mesh(s, step);
    ASSERT_EQ(m.stats.origin, o);
    EXPECT_EQ(openOrMisorientedEdges(m.mesh), 0u);
    EXPECT_NEAR(m.volume, c.exact, 0.02 * c.exact);
  }
}

TEST(UnionBoundary, NoTriangleCrossesAnother) {
  // The check itself finds crossings where there are some.
  ASSERT_GT(crossingPairs(joined(box({0, 0, 0}, {2, 2, 2}), box({1.1, 0.7, 1.3}, {3.2, 2.9, 3.1}))),
            0u);
  const ShellSet s = shellsOf({{box({0, 0, 0}, {12, 9, 7}), 0},
                               {icosphere({11, 8, 6}, 5, 3), 1},
                               {reversed(box({-4, 2, 2}, {1, 5, 4})), 2}});
  const Meshed m = mesh(s, 1.3);
  ASSERT_GT(m.mesh.triangles.size(), 1000u);
  EXPECT_EQ(openOrMisorientedEdges(m.mesh), 0u);
  EXPECT_EQ(crossingPairs(m.mesh), 0u);
}

TEST(UnionBoundary, MalformedInputGivesAnEmptyMesh) {
  const ShellSet good = shellsOf({{box({0, 0, 0}, {3, 3, 3}), 0}});
  ASSERT_FALSE(meshUnionBoundary(good, 0.5).triangles.empty());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    ShellSet shells;
    double step;
  } cases[] = {
      {"empty", ShellSet(), 1},
      {"zero step", good, 0},
      {"negative step", good, -1},
      {"step not a number", good, nan},
      {"infinite step", good, std::numeric_limits<double>::infinity()},
      {"vertex not a number", good, 1},
      {"index out of range", good, 1},
      {"triangle without a patch", good, 1},
      {"side naming a missing shell", good, 1},
      {"no shells", good, 1},
      {"vertices too far apart for their distance", good, 1},
  };
  cases[5].shells.vertices[3][1] = nan;
  cases[6].shells.triangles[2][1] = 99;
  cases[7].shells.patchOf.pop_back();
  cases[8].shells.patches[0][0].shell = 1;
  cases[9].shells.shells = 0;
  cases[10].shells.vertices[0] = {-1.7e308, 0, 0};
  cases[10].shells.vertices[1] = {1.7e308, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnionBoundaryStats stats;
    const TriangleMesh m = meshUnionBoundary(c.shells, c.step, &stats);
    EXPECT_TRUE(m.triangles.empty());
    EXPECT_TRUE(m.vertices.empty());
  }
}

// A lattice that would be too big gets a larger step, not a huge allocation.
TEST(UnionBoundary, HugeSpreadGetsACoarserLattice) {
  const ShellSet s = shellsOf({{box({0, 0, 0}, {1e6, 1e6, 1e6}), 0}});
  UnionBoundaryStats stats;
  const Meshed m = mesh(s, 1.0);
  EXPECT_GT(m.stats.step, 1.0);
  EXPECT_LE(size_t(m.stats.nodes[0]) * m.stats.nodes[1] * m.stats.nodes[2],
            UNION_BOUNDARY_MAX_NODES);
  EXPECT_NEAR(m.volume, 1e18, 0.05 * 1e18);
}

// Large triangles folding through the whole box (what a damaged table gives
// a gamut) would have each test most lattice lines: the step grows until
// the tests are bounded, and the mesh stays closed. An ordinary solid of
// as many triangles keeps the step it asked for, unless the caller's
// bounds are tighter; bounds that no lattice can meet still end.
TEST(UnionBoundary, FoldedShellsGetALatticeBoundedByWork) {
  const TriangleMesh sphere = icosphere({50, 0, 0}, 40, 3);
  TriangleMesh folded = sphere;
  uint32_t r = 12345;
  auto next = [&r] {
    r = r * 1664525u + 1013904223u;
    return double(r >> 8) / double(1u << 24);
  };
  for (Point3& v : folded.vertices) v = {100 * next(), 2e4 * next() - 1e4, 1.4e6 * next() - 7e5};
  UnionBoundaryLimits tight;
  tight.maxLineTests = 20000;
  tight.maxNodes = 4096;
  UnionBoundaryLimits none;
  none.maxLineTests = 0;
  none.maxNodes = 0;
  struct Case {
    const char* name;
    TriangleMesh shape;
    UnionBoundaryLimits limits;
    bool grows;
  } cases[] = {{"sphere", sphere, UnionBoundaryLimits(), false},
               {"folded", folded, UnionBoundaryLimits(), true},
               {"sphere, tight bounds", sphere, tight, true},
               {"folded, tight bounds", folded, tight, true},
               {"sphere, bounds that cannot be met", sphere, none, true}};
  const double sphereVolume = enclosedVolume(sphere);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Meshed m = mesh(shellsOf({{c.shape, 0}}), 2.0, c.limits);
    EXPECT_EQ(m.stats.step > 2.0, c.grows);
    EXPECT_TRUE(std::isfinite(m.stats.step));
    EXPECT_LE(double(m.stats.lineTests),
              std::max(double(c.limits.maxLineTests), 1.0) + 7.0 * c.shape.triangles.size());
    EXPECT_LE(size_t(m.stats.nodes[0]) * m.stats.nodes[1] * m.stats.nodes[2],
              std::max(c.limits.maxNodes, size_t(64)));
    // The folded solid is thin everywhere: the coarse lattice may find
    // no node inside it.
    if (c.shape.vertices == sphere.vertices && c.limits.maxNodes >= 4096) {
      EXPECT_FALSE(m.mesh.triangles.empty());
      EXPECT_NEAR(m.volume, sphereVolume, 0.25 * sphereVolume);
    }
    EXPECT_EQ(openOrMisorientedEdges(m.mesh), 0u);
  }
}

}  // namespace
