/*
 * Builds closed triangle meshes whose faces all turn outward, for geometry tests that need exact
 * volumes, and checks meshes for self-crossing. Every shape builder lays out its vertices first
 * and then adds each face through addFacing, which orders the three corners against an outward
 * hint. The builders never have to get their winding right by hand. reversed, joined and shellsOf
 * build on finished meshes by flipping windings or by concatenating vertex lists with shifted
 * indices. crossingPairs only reads a mesh and tests every pair of triangles whose bounding boxes
 * meet.
 */
#ifndef GAMUTRY_TESTS_MESHSHAPES_H
#define GAMUTRY_TESTS_MESHSHAPES_H

// Closed, outward triangle meshes with known volumes for the geometry of
// the gamut computations: boxes, an octahedron, a subdivided icosahedron,
// unions of unit cubes (any shape, convex or not, with exactly countable
// volumes), and a brute-force check that a mesh does not cut itself.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "TriangleMesh.h"
#include "UnionBoundary.h"

namespace meshshapes {

inline Point3 sub(const Point3& a, const Point3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline Point3 crossP(const Point3& a, const Point3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double dotP(const Point3& a, const Point3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Adds a triangle turned so that its normal has a positive component along `out`.
inline void addFacing(TriangleMesh& m, int a, int b, int c, const Point3& out) {
  // The cross product of the edges a→b and a→c follows the winding a, b, c, so swapping b and c
  // flips it.
  const Point3 n = crossP(sub(m.vertices[size_t(b)], m.vertices[size_t(a)]),
                          sub(m.vertices[size_t(c)], m.vertices[size_t(a)]));
  // A degenerate triangle, or one whose normal is exactly perpendicular to `out`, keeps its given
  // order.
  if (dotP(n, out) >= 0)
    m.triangles.push_back({a, b, c});
  else
    m.triangles.push_back({a, c, b});
}

inline TriangleMesh box(const Point3& lo, const Point3& hi) {
  TriangleMesh m;
  // Bits 0, 1 and 2 of c choose hi on x, y and z; for example c = 5 is (hi x, lo y, hi z).
  for (int c = 0; c < 8; ++c)
    m.vertices.push_back(
        {(c & 1) ? hi[0] : lo[0], (c & 2) ? hi[1] : lo[1], (c & 4) ? hi[2] : lo[2]});
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      // For axis 0 and side 1: bit = 1, u = 2, v = 4 and base = 1, so the face uses corners 1, 3,
      // 7 and 5, split along the diagonal from 1 to 7.
      const int bit = 1 << axis, u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3);
      const int base = side ? bit : 0;
      Point3 out = {0, 0, 0};
      out[size_t(axis)] = side ? 1 : -1;
      addFacing(m, base, base | u, base | u | v, out);
      addFacing(m, base, base | u | v, base | v, out);
    }
  return m;
}

inline TriangleMesh octahedron(const Point3& c, double r) {
  TriangleMesh m;
  // Vertices come in pairs per axis, minus before plus: indices 0 and 1 lie on x, 2 and 3 on y, 4
  // and 5 on z.
  for (int axis = 0; axis < 3; ++axis)
    for (int s = -1; s <= 1; s += 2) {
      Point3 p = c;
      p[size_t(axis)] += s * r;
      m.vertices.push_back(p);
    }
  // Each face takes one vertex from each axis pair, which gives 2·2·2 = 8 faces. The x vertex's
  // offset from the centre always has a positive component along that face's outward normal.
  for (int sx = 0; sx < 2; ++sx)
    for (int sy = 2; sy < 4; ++sy)
      for (int sz = 4; sz < 6; ++sz) addFacing(m, sx, sy, sz, sub(m.vertices[size_t(sx)], c));
  return m;
}

inline TriangleMesh icosphere(const Point3& c, double r, int subdivisions) {
  // The golden ratio; the twelve vertices are the cyclic arrangements of (0, ±1, ±t).
  const double t = (1 + std::sqrt(5.0)) / 2;
  std::vector<Point3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                           {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                           {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  std::vector<Triangle> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                             {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                             {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                             {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  auto unitize = [](Point3 p) {
    const double n = std::sqrt(dotP(p, p));
    return Point3{p[0] / n, p[1] / n, p[2] / n};
  };
  for (Point3& p : v) p = unitize(p);
  for (int s = 0; s < subdivisions; ++s) {
    // Keyed by the unordered index pair so that both triangles on an edge get one shared midpoint.
    // Without that, the mesh would crack along the edges. The map is rebuilt each pass.
    std::map<std::pair<int, int>, int> mid;
    auto midpoint = [&](int a, int b) {
      const auto key = std::minmax(a, b);
      const auto it = mid.find(key);
      if (it != mid.end()) return it->second;
      const Point3& p = v[size_t(a)];
      const Point3& q = v[size_t(b)];
      v.push_back(unitize({p[0] + q[0], p[1] + q[1], p[2] + q[2]}));
      return mid[key] = int(v.size() - 1);
    };
    // Each triangle becomes four, so s passes give 20·4^s faces and 10·4^s + 2 vertices; for s = 2
    // that is 320 and 162.
    std::vector<Triangle> g;
    for (const Triangle& tr : f) {
      const int a = midpoint(tr[0], tr[1]), b = midpoint(tr[1], tr[2]), d = midpoint(tr[2], tr[0]);
      g.push_back({tr[0], a, d});
      g.push_back({tr[1], b, a});
      g.push_back({tr[2], d, b});
      g.push_back({a, b, d});
    }
    f.swap(g);
  }
  TriangleMesh m;
  for (const Point3& p : v)
    m.vertices.push_back({c[0] + r * p[0], c[1] + r * p[1], c[2] + r * p[2]});
  for (const Triangle& tr : f) {
    const Point3& p = m.vertices[size_t(tr[0])];
    // The first corner's offset from the centre points outward on a sphere, so the order in the
    // face table does not matter.
    addFacing(m, tr[0], tr[1], tr[2], sub(p, c));
  }
  return m;
}

// The surface of a union of cubes of edge `size` at integer cells; two cells
// that meet only along an edge or at a corner are avoided by the callers.
inline TriangleMesh voxels(const std::vector<std::array<int, 3>>& cells, double size,
                           const Point3& origin = {0, 0, 0}) {
  // The set drops repeated cells, so the enclosed volume is the count of distinct cells times
  // size³.
  const std::set<std::array<int, 3>> filled(cells.begin(), cells.end());
  TriangleMesh m;
  std::map<std::array<int, 3>, int> index;
  // Vertices are shared by lattice point, so faces of neighbouring cells use the same indices.
  auto vertex = [&](std::array<int, 3> p) {
    const auto it = index.find(p);
    if (it != index.end()) return it->second;
    m.vertices.push_back(
        {origin[0] + size * p[0], origin[1] + size * p[1], origin[2] + size * p[2]});
    return index[p] = int(m.vertices.size() - 1);
  };
  for (const auto& c : filled)
    for (int axis = 0; axis < 3; ++axis)
      for (int side = 0; side < 2; ++side) {
        std::array<int, 3> n = c;
        n[size_t(axis)] += side ? 1 : -1;
        // A face is made only toward an empty neighbour; faces between two filled cells are
        // skipped.
        if (filled.count(n)) continue;
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        std::array<int, 3> p[4];
        // The four corners go around the unit square in (u, w) as (0,0), (1,0), (1,1), (0,1). side
        // moves the + face one step along the axis.
        for (int k = 0; k < 4; ++k) {
          p[k] = c;
          p[k][size_t(axis)] += side;
          p[k][size_t(u)] += (k == 1 || k == 2);
          p[k][size_t(w)] += (k >= 2);
        }
        Point3 out = {0, 0, 0};
        out[size_t(axis)] = side ? 1 : -1;
        const int a = vertex(p[0]), b = vertex(p[1]), d = vertex(p[2]), e = vertex(p[3]);
        addFacing(m, a, b, d, out);
        addFacing(m, a, d, e, out);
      }
  return m;
}

inline TriangleMesh reversed(TriangleMesh m) {
  // Swapping two corners flips every normal and negates the signed volume; the mesh is taken by
  // value.
  for (Triangle& t : m.triangles) std::swap(t[1], t[2]);
  return m;
}

inline TriangleMesh joined(const TriangleMesh& a, const TriangleMesh& b) {
  TriangleMesh m = a;
  // b's indices are shifted past a's vertices; coincident vertices are not merged.
  const int offset = int(a.vertices.size());
  m.vertices.insert(m.vertices.end(), b.vertices.begin(), b.vertices.end());
  for (Triangle t : b.triangles)
    m.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  return m;
}

// One patch per mesh, bounding the shell given with it (outward).
inline ShellSet shellsOf(const std::vector<std::pair<TriangleMesh, int>>& parts) {
  ShellSet s;
  for (const auto& part : parts) {
    const int offset = int(s.vertices.size());
    s.vertices.insert(s.vertices.end(), part.first.vertices.begin(), part.first.vertices.end());
    for (Triangle t : part.first.triangles) {
      s.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
      // Each triangle is tagged with the index of the patch that is about to be pushed for its
      // mesh.
      s.patchOf.push_back(int(s.patches.size()));
    }
    s.patches.push_back({{part.second, 1}});
    // The shell count is one more than the largest shell number given.
    s.shells = std::max(s.shells, part.second + 1);
  }
  return s;
}

// Pairs of triangles that cross each other: an edge of one passes through
// the inside of the other (an edge through a shared corner does not count).
// Brute force over pairs whose boxes meet; for meshes of a few thousand
// triangles.
inline size_t crossingPairs(const TriangleMesh& m) {
  // A scalar triple product; its sign tells on which side of the plane through a, c and d the
  // point b lies.
  auto orient = [](const Point3& a, const Point3& b, const Point3& c, const Point3& d) {
    return dotP(sub(b, a), crossP(sub(c, a), sub(d, a)));
  };
  auto segmentCrosses = [&](const Point3& p, const Point3& q, const Point3* t) {
    const double o1 = orient(t[0], t[1], t[2], p), o2 = orient(t[0], t[1], t[2], q);
    // The signs are strict, so a segment with an end on the plane never counts, and neither does a
    // coplanar one.
    if (!((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0))) return false;
    // The segment passes through the triangle's inside only if it sees all three edges with the
    // same orientation. A zero, which happens when it passes through an edge or a corner, does not
    // count.
    const double s0 = orient(p, q, t[0], t[1]), s1 = orient(p, q, t[1], t[2]),
                 s2 = orient(p, q, t[2], t[0]);
    return (s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0);
  };
  std::vector<std::pair<Point3, Point3>> boxes;
  for (const Triangle& t : m.triangles) {
    Point3 lo = m.vertices[size_t(t[0])], hi = lo;
    for (int v : t)
      for (int k = 0; k < 3; ++k) {
        lo[size_t(k)] = std::min(lo[size_t(k)], m.vertices[size_t(v)][size_t(k)]);
        hi[size_t(k)] = std::max(hi[size_t(k)], m.vertices[size_t(v)][size_t(k)]);
      }
    boxes.emplace_back(lo, hi);
  }
  size_t bad = 0;
  for (size_t i = 0; i < m.triangles.size(); ++i)
    for (size_t j = i + 1; j < m.triangles.size(); ++j) {
      // The comparisons are strict, so boxes that only touch are still tested.
      bool apart = false;
      for (size_t k = 0; k < 3; ++k)
        apart = apart || boxes[i].second[k] < boxes[j].first[k] ||
                boxes[j].second[k] < boxes[i].first[k];
      if (apart) continue;
      const Triangle& a = m.triangles[i];
      const Triangle& b = m.triangles[j];
      const Point3 ta[3] = {m.vertices[size_t(a[0])], m.vertices[size_t(a[1])],
                            m.vertices[size_t(a[2])]};
      const Point3 tb[3] = {m.vertices[size_t(b[0])], m.vertices[size_t(b[1])],
                            m.vertices[size_t(b[2])]};
      bool crossed = false;
      for (int e = 0; e < 3 && !crossed; ++e) {
        const int p = a[size_t(e)], q = a[size_t((e + 1) % 3)];
        // Sharing is judged by vertex index, not by position; an edge with a corner in the other
        // triangle is never tested against it.
        const bool sharedA = std::count(b.begin(), b.end(), p) || std::count(b.begin(), b.end(), q);
        if (!sharedA) crossed = segmentCrosses(ta[e], ta[(e + 1) % 3], tb);
        const int r = b[size_t(e)], s = b[size_t((e + 1) % 3)];
        const bool sharedB = std::count(a.begin(), a.end(), r) || std::count(a.begin(), a.end(), s);
        if (!crossed && !sharedB) crossed = segmentCrosses(tb[e], tb[(e + 1) % 3], ta);
      }
      // Each pair adds at most one, whatever number of its edges cross.
      bad += crossed;
    }
  return bad;
}

}  // namespace meshshapes

#endif
