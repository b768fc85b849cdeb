/*
 * Measures a triangle mesh: its enclosed volume, the box around its vertices, and how many
 * directed edges break a closed, consistently oriented surface. enclosedVolume needs boundingBox
 * only for a reference point.
 */
#include "TriangleMesh.h"

#include <algorithm>
#include <cstdint>
#include <utility>

double enclosedVolume(const TriangleMesh& mesh) {
  Point3 low, high;
  if (!boundingBox(mesh.vertices, low, high)) return 0.0;
  // The box centre serves as the common apex of every tetrahedron. For a closed mesh the sum does
  // not depend on the apex, and a nearby one keeps the terms small.
  const Point3 c = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
  double sum = 0.0;
  for (const Triangle& t : mesh.triangles) {
    const Point3& p = mesh.vertices[size_t(t[0])];
    const Point3& q = mesh.vertices[size_t(t[1])];
    const Point3& r = mesh.vertices[size_t(t[2])];
    const double a0 = p[0] - c[0], a1 = p[1] - c[1], a2 = p[2] - c[2];
    const double b0 = q[0] - c[0], b1 = q[1] - c[1], b2 = q[2] - c[2];
    const double d0 = r[0] - c[0], d1 = r[1] - c[1], d2 = r[2] - c[2];
    // Triple product a·(b×d): six times the signed volume of the tetrahedron from the centre to
    // the triangle.
    sum += a0 * (b1 * d2 - b2 * d1) - a1 * (b0 * d2 - b2 * d0) + a2 * (b0 * d1 - b1 * d0);
  }
  return sum / 6.0;
}

bool boundingBox(const std::vector<Point3>& points, Point3& low, Point3& high) {
  if (points.empty()) return false;
  low = high = points[0];
  for (const Point3& p : points)
    for (int k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], p[k]);
      high[k] = std::max(high[k], p[k]);
    }
  return true;
}

size_t openOrMisorientedEdges(const TriangleMesh& mesh) {
  // Each directed edge (from, to) once; a closed oriented mesh holds every
  // directed edge exactly once and its reverse exactly once.
  std::vector<std::pair<int64_t, int64_t>> directed;
  directed.reserve(mesh.triangles.size() * 3);
  for (const Triangle& t : mesh.triangles)
    for (int k = 0; k < 3; ++k) directed.emplace_back(t[size_t(k)], t[size_t((k + 1) % 3)]);
  std::sort(directed.begin(), directed.end());
  size_t bad = 0;
  for (size_t i = 0; i < directed.size(); ++i) {
    // A duplicated directed edge counts once per copy, so two faces sharing it in the same
    // direction add 2.
    const bool repeated = (i > 0 && directed[i] == directed[i - 1]) ||
                          (i + 1 < directed.size() && directed[i] == directed[i + 1]);
    const auto reverse = std::make_pair(directed[i].second, directed[i].first);
    const bool paired = std::binary_search(directed.begin(), directed.end(), reverse);
    // A lone triangle gives 3: none of its edges has a reverse.
    if (repeated || !paired) ++bad;
  }
  return bad;
}
