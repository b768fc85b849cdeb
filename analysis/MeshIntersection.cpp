#include "MeshIntersection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace {

struct V3 {
  double x, y, z;
};
V3 operator-(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(const V3& a, const V3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(double s, const V3& a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(const V3& a, const V3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double det(const V3& a, const V3& b, const V3& c) { return dot(a, cross(b, c)); }
V3 unit(const V3& a) { return (1.0 / std::sqrt(dot(a, a))) * a; }

// The tetrahedron (apex, triangle) as a cone cut by the triangle's plane.
struct Cone {
  V3 ray[3];   // corners seen from the apex, ordered so that det > 0
  V3 side[3];  // inward normals of the side planes through the apex
  V3 cap;      // the plane: cap . x = 1 at the triangle, < 1 towards the apex
  int sign;    // orientation as seen from the apex
};

std::vector<Cone> conesOf(const TriangleMesh& mesh, const V3& apex) {
  std::vector<Cone> cones;
  cones.reserve(mesh.triangles.size());
  for (const Triangle& t : mesh.triangles) {
    V3 r[3];
    for (int k = 0; k < 3; ++k) {
      const Point3& p = mesh.vertices[size_t(t[size_t(k)])];
      r[k] = V3{p[0], p[1], p[2]} - apex;
    }
    double d = det(r[0], r[1], r[2]);
    const double scale = std::sqrt(dot(r[0], r[0]) * dot(r[1], r[1]) * dot(r[2], r[2]));
    // A triangle in a plane through the apex spans no volume.
    if (!(std::fabs(d) > 1e-12 * scale)) continue;
    Cone c;
    c.sign = d > 0 ? 1 : -1;
    if (d < 0) std::swap(r[1], r[2]), d = -d;
    for (int k = 0; k < 3; ++k) {
      c.ray[k] = r[k];
      c.side[k] = cross(r[k], r[(k + 1) % 3]);
    }
    c.cap = (1.0 / d) * (c.side[0] + c.side[1] + c.side[2]);
    cones.push_back(c);
  }
  return cones;
}

// Rays a clipped polygon may hold: a triangle cut by three side planes and
// one splitting plane gains at most one ray per plane.
constexpr int MAX_RAYS = 8;

// Clips a convex polygon of rays to {normal . x >= 0} (with `strict`,
// {normal . x > 0}). Returns the polygon: `in` itself when every ray is
// kept, otherwise `out` (MAX_RAYS rays) holding the clipped rays; `n`
// becomes the count. Rounding can make a nearly flat polygon look
// non-convex to a plane (signs alternating along it), which would add more
// rays than that; such a sliver holds no volume worth counting and comes
// back empty.
const V3* clip(const V3* in, int& n, const V3& normal, V3* out, bool strict = false) {
  double f[MAX_RAYS];
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    f[i] = dot(normal, in[i]);
    kept += strict ? f[i] > 0 : f[i] >= 0;
  }
  if (kept == n) return in;
  int m = 0;
  if (kept > 0)
    for (int i = 0; i < n; ++i) {
      const int j = i + 1 == n ? 0 : i + 1;
      const bool inI = strict ? f[i] > 0 : f[i] >= 0, inJ = strict ? f[j] > 0 : f[j] >= 0;
      if (m + int(inI) + int(inI != inJ) > MAX_RAYS) {
        n = 0;
        return out;
      }
      if (inI) out[m++] = in[i];
      if (inI != inJ) out[m++] = (1.0 / (f[i] - f[j])) * (f[i] * in[j] - f[j] * in[i]);
    }
  n = m;
  return out;
}

// Volume of the pyramid from the apex over the rays cut by cap . x = 1.
double pyramid(const V3* ray, int n, const V3& cap) {
  if (n < 3) return 0.0;
  V3 p[MAX_RAYS];
  for (int k = 0; k < n; ++k) p[k] = (1.0 / dot(cap, ray[k])) * ray[k];
  double sum = 0.0;
  for (int k = 1; k + 1 < n; ++k) sum += det(p[0], p[k], p[k + 1]);
  return sum / 6.0;
}

// True when one side plane of `a` has all of `b`'s corners strictly
// outside: then the cones share no direction.
bool separates(const Cone& a, const Cone& b) {
  for (int k = 0; k < 3; ++k)
    if (dot(a.side[k], b.ray[0]) < 0 && dot(a.side[k], b.ray[1]) < 0 &&
        dot(a.side[k], b.ray[2]) < 0)
      return true;
  return false;
}

double commonVolume(const Cone& a, const Cone& b) {
  if (separates(a, b) || separates(b, a)) return 0.0;
  V3 buf[3][MAX_RAYS];
  int n = 3;
  const V3* poly = a.ray;
  for (int k = 0; k < 3; ++k) {
    poly = clip(poly, n, b.side[k], buf[k]);
    if (n < 3) return 0.0;
  }
  // Where a's plane is nearer (a.cap . x > b.cap . x) it bounds the
  // common part; elsewhere b's does. Rays on the dividing plane go to one
  // side only (for a triangle met twice, that is all of them).
  const V3 split = a.cap - b.cap;
  V3 piece[MAX_RAYS];
  int na = n, nb = n;
  const V3* nearA = clip(poly, na, split, piece);
  double v = pyramid(nearA, na, a.cap);
  const V3* nearB = clip(poly, nb, -1.0 * split, piece, true);
  v += pyramid(nearB, nb, b.cap);
  return v;
}

// Bins on the cube around the apex: each face of the cube [-1, 1]^3 is a
// grid of cells, and a direction belongs to the face its largest coordinate
// points to. Seen from the centre (gnomonic projection) a cone is a convex
// polygon on every face it reaches, so its footprint there is bounded by
// the polygon's box; a cone goes into every cell of its footprint, and a
// pair of cones is a candidate when their footprints share a cell. Cells
// are about as wide as a typical footprint.
struct Bins {
  int grid = 0;  // cells per face side
  std::vector<size_t> start;
  std::vector<int> items;
};

double coord(const V3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// The box of cells the rays `poly` (n of them, all within the pyramid of
// `face`) cover: box(face, u0, u1, v0, v1), bounds inclusive.
template <typename Box>
void footprint(int grid, int face, const V3* poly, int n, Box box) {
  const int k = face / 2, j = (k + 1) % 3, l = (k + 2) % 3;
  const double s = (face & 1) ? -1.0 : 1.0;
  double lo[2] = {1, 1}, hi[2] = {-1, -1};
  for (int i = 0; i < n; ++i) {
    const double m = s * coord(poly[i], k);
    if (!(m > 0)) {  // a corner on the apex plane: the whole face
      lo[0] = lo[1] = -1, hi[0] = hi[1] = 1;
      break;
    }
    const double u = coord(poly[i], j) / m, v = coord(poly[i], l) / m;
    lo[0] = std::min(lo[0], u), hi[0] = std::max(hi[0], u);
    lo[1] = std::min(lo[1], v), hi[1] = std::max(hi[1], v);
  }
  auto cell = [grid](double t) {
    return std::max(0, std::min(grid - 1, int(std::floor((t + 1) * 0.5 * grid))));
  };
  box(face, cell(lo[0]), cell(hi[0]), cell(lo[1]), cell(hi[1]));
}

bool withinFace(const V3& r, int face) {
  const int k = face / 2;
  const double m = ((face & 1) ? -1.0 : 1.0) * coord(r, k);
  return m >= std::fabs(coord(r, (k + 1) % 3)) && m >= std::fabs(coord(r, (k + 2) % 3));
}

// Calls box(face, u0, u1, v0, v1) for every face the cone's footprint
// reaches.
template <typename Box>
void forFootprints(int grid, const Cone& c, Box box) {
  // Mostly all three corners look at one face.
  const V3& r = c.ray[0];
  const double ax = std::fabs(r.x), ay = std::fabs(r.y), az = std::fabs(r.z);
  const int k = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
  const int major = 2 * k + (coord(r, k) < 0);
  if (withinFace(c.ray[1], major) && withinFace(c.ray[2], major))
    return footprint(grid, major, c.ray, 3, box);
  // Otherwise the cone is clipped to each face's pyramid
  // s x_k >= |x_j|, s x_k >= |x_l|.
  for (int face = 0; face < 6; ++face) {
    const int fk = face / 2, j = (fk + 1) % 3, l = (fk + 2) % 3;
    V3 buf[4][MAX_RAYS];
    int n = 3;
    const V3* poly = c.ray;
    for (int plane = 0; plane < 4 && n >= 3; ++plane) {
      V3 normal{0, 0, 0};
      double* nc[3] = {&normal.x, &normal.y, &normal.z};
      *nc[fk] = (face & 1) ? -1.0 : 1.0;
      *nc[plane < 2 ? j : l] = (plane & 1) ? 1.0 : -1.0;
      poly = clip(poly, n, normal, buf[plane]);
    }
    if (n >= 3) footprint(grid, face, poly, n, box);
  }
}

// Calls fn(cell) for every cell of the cone's footprint.
template <typename Fn>
void forCells(int grid, const Cone& c, Fn fn) {
  forFootprints(grid, c, [&](int face, int u0, int u1, int v0, int v1) {
    for (int u = u0; u <= u1; ++u)
      for (int v = v0; v <= v1; ++v) fn((face * grid + u) * grid + v);
  });
}

// The number of cells forCells would visit, without visiting them.
size_t cellCount(int grid, const Cone& c) {
  size_t n = 0;
  forFootprints(grid, c, [&](int, int u0, int u1, int v0, int v1) {
    n += size_t(u1 - u0 + 1) * size_t(v1 - v0 + 1);
  });
  return n;
}

int firstCell(int grid, const Cone& c) {
  int first = -1;
  forFootprints(grid, c, [&](int face, int u0, int, int v0, int) {
    if (first < 0) first = (face * grid + u0) * grid + v0;
  });
  return first;
}

// Orders cones by their first cell, so that neighbouring cones lie in
// neighbouring memory.
void sortByCell(int grid, std::vector<Cone>& cones) {
  std::vector<std::pair<int, size_t>> order(cones.size());
  for (size_t i = 0; i < cones.size(); ++i) order[i] = {firstCell(grid, cones[i]), i};
  std::sort(order.begin(), order.end());
  std::vector<Cone> sorted(cones.size());
  for (size_t i = 0; i < cones.size(); ++i) sorted[i] = cones[order[i].second];
  cones.swap(sorted);
}

// Cells per face side: about one typical footprint (the median of the
// corners' spread on their own face) per cell.
int gridFor(const std::vector<Cone>& cones) {
  std::vector<double> spread;
  for (size_t i = 0; i < cones.size(); i += 1 + cones.size() / 4096) {
    const Cone& c = cones[i];
    const V3 u[3] = {unit(c.ray[0]), unit(c.ray[1]), unit(c.ray[2])};
    spread.push_back(std::max({std::sqrt(dot(u[0] - u[1], u[0] - u[1])),
                               std::sqrt(dot(u[1] - u[2], u[1] - u[2])),
                               std::sqrt(dot(u[2] - u[0], u[2] - u[0]))}));
  }
  if (spread.empty()) return 1;
  std::nth_element(spread.begin(), spread.begin() + long(spread.size() / 2), spread.end());
  const double typical = std::max(spread[spread.size() / 2], 1e-4);
  return int(std::max(4.0, std::min(256.0, std::ceil(2.0 / typical))));
}

Bins binCones(std::vector<Cone>& cones, int grid) {
  Bins bins;
  bins.grid = grid;
  sortByCell(bins.grid, cones);
  const size_t cells = size_t(6) * size_t(bins.grid) * size_t(bins.grid);
  bins.start.assign(cells + 1, 0);
  for (const Cone& c : cones)
    forCells(bins.grid, c, [&](int cell) { ++bins.start[size_t(cell) + 1]; });
  for (size_t i = 0; i < cells; ++i) bins.start[i + 1] += bins.start[i];
  bins.items.resize(bins.start.back());
  std::vector<size_t> fill(bins.start.begin(), bins.start.end() - 1);
  for (size_t i = 0; i < cones.size(); ++i)
    forCells(bins.grid, cones[i], [&](int cell) { bins.items[fill[size_t(cell)]++] = int(i); });
  return bins;
}

struct Partial {
  double volume = 0;
  MeshIntersectionStats stats;
};

void accumulate(const std::vector<Cone>& a, size_t begin, size_t end, const std::vector<Cone>& b,
                const Bins& bins, Partial& out) {
  std::vector<size_t> seen(b.size(), size_t(-1));
  for (size_t i = begin; i < end; ++i) {
    const Cone& ca = a[i];
    double sum = 0;
    forCells(bins.grid, ca, [&](int cell) {
      for (size_t k = bins.start[size_t(cell)]; k < bins.start[size_t(cell) + 1]; ++k) {
        const int j = bins.items[k];
        if (seen[size_t(j)] == i) continue;
        seen[size_t(j)] = i;
        ++out.stats.candidatePairs;
        const Cone& cb = b[size_t(j)];
        const double v = commonVolume(ca, cb);
        if (v > 0) {
          ++out.stats.overlappingPairs;
          sum += (ca.sign * cb.sign) * v;
        }
      }
    });
    out.volume += sum;
  }
}

}  // namespace

double intersectionVolume(const TriangleMesh& a, const TriangleMesh& b, int threads,
                          MeshIntersectionStats* stats, size_t maxVisits) {
  if (stats) *stats = MeshIntersectionStats();
  Point3 loA, hiA, loB, hiB;
  if (!boundingBox(a.vertices, loA, hiA) || !boundingBox(b.vertices, loB, hiB)) return 0.0;
  Point3 lo, hi;
  for (size_t k = 0; k < 3; ++k) {
    lo[k] = std::max(loA[k], loB[k]);
    hi[k] = std::min(hiA[k], hiB[k]);
    if (lo[k] >= hi[k]) return 0.0;
  }
  // Slightly off the centre, away from the round values where profile
  // data like to put planes.
  const V3 apex{(lo[0] + hi[0]) / 2 + 1e-4 * (hi[0] - lo[0]) * 0.2718,
                (lo[1] + hi[1]) / 2 + 1e-4 * (hi[1] - lo[1]) * 0.3141,
                (lo[2] + hi[2]) / 2 + 1e-4 * (hi[2] - lo[2]) * 0.1414};
  std::vector<Cone> ca = conesOf(a, apex), cb = conesOf(b, apex);
  // The work, bounded before it is done: first the cells the footprints
  // cover (counted from their boxes), then the pairs the cells hold, which
  // is what the loops below visit.
  const int grid = gridFor(cb);
  size_t cellVisits = 0;
  for (const std::vector<Cone>* cones : {&ca, &cb})
    for (const Cone& c : *cones) cellVisits += cellCount(grid, c);
  if (stats) stats->cellVisits = cellVisits;
  const double refused = std::numeric_limits<double>::quiet_NaN();
  if (cellVisits > maxVisits) return refused;
  const Bins bins = binCones(cb, grid);
  sortByCell(bins.grid, ca);
  size_t pairVisits = 0;
  for (const Cone& c : ca)
    forCells(grid, c, [&](int cell) {
      pairVisits += bins.start[size_t(cell) + 1] - bins.start[size_t(cell)];
    });
  if (stats) stats->pairVisits = pairVisits;
  if (pairVisits > maxVisits) return refused;
  threads = std::max(1, std::min(threads, 16));
  std::vector<Partial> parts(static_cast<size_t>(threads));
  if (threads == 1) {
    accumulate(ca, 0, ca.size(), cb, bins, parts[0]);
  } else {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      const size_t begin = ca.size() * size_t(t) / size_t(threads);
      const size_t end = ca.size() * size_t(t + 1) / size_t(threads);
      workers.emplace_back(accumulate, std::cref(ca), begin, end, std::cref(cb), std::cref(bins),
                           std::ref(parts[size_t(t)]));
    }
    for (std::thread& w : workers) w.join();
  }
  double volume = 0;
  for (const Partial& p : parts) {
    volume += p.volume;
    if (stats) {
      stats->candidatePairs += p.stats.candidatePairs;
      stats->overlappingPairs += p.stats.overlappingPairs;
    }
  }
  return volume;
}
