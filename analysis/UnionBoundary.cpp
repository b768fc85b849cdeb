#include "UnionBoundary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// Fixed-point units per lattice step. With at most 2^12 nodes per axis the
// snapped coordinates stay below 2^28 and the sheared ones below 2^29, so the
// edge functions (products of two differences) fit in 64 bits exactly.
constexpr int64_t FIX = int64_t(1) << 16;
constexpr int MAX_AXIS_NODES = 1 << 12;

// One direction of lattice lines. A line is fixed by two integer
// coordinates (u, w) and runs along t; the node at parameter t is
// base(u, w) + t * d. All three rows are integer combinations of (x, y, z),
// and (u, w, t) -> (x, y, z) is unimodular, so lattice nodes sit at whole t.
struct Family {
  int u[3], w[3], t[3];
  int bu[3], bw[3];  // base(u, w) = u * bu + w * bw
  int mask;          // direction d as bits: 1 x, 2 y, 4 z
};

constexpr Family FAMILIES[7] = {
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1},
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 2},
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 4},
    {{1, -1, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 3},
    {{1, 0, -1}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 5},
    {{0, 1, -1}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 6},
    {{1, 0, -1}, {0, 1, -1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 7},
};

int64_t dot(const int* row, const int64_t* p) {
  return row[0] * p[0] + row[1] * p[1] + row[2] * p[2];
}

int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

struct Crossing {
  uint32_t line;
  int32_t patch;
  double t;
  int sign;
};

// Edge function of P against the directed edge a -> b (positive on its left)
// with the tie broken as for P shifted by (eps, eps^2): exact.
bool leftOf(int64_t aU, int64_t aW, int64_t bU, int64_t bW, int64_t pU, int64_t pW, int64_t& e) {
  const int64_t dU = bU - aU, dW = bW - aW;
  e = dU * (pW - aW) - dW * (pU - aU);
  return e > 0 || (e == 0 && (dW < 0 || (dW == 0 && dU > 0)));
}

// Open-addressing map from lattice edge keys to vertex indices.
class EdgeMap {
 public:
  void insert(uint64_t key, int value) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    place(key + 1, value);
    ++count_;
  }
  int find(uint64_t key) const {
    const uint64_t k = key + 1;
    for (size_t i = hash(k);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].key == k) return slots_[i].value;
      if (slots_[i].key == 0) return -1;
    }
  }

 private:
  struct Slot {
    uint64_t key = 0;  // key + 1; 0 marks an empty slot
    int value = 0;
  };
  size_t hash(uint64_t k) const {
    return size_t((k * 0x9E3779B97F4A7C15ull) >> 20) & (slots_.size() - 1);
  }
  void place(uint64_t k, int value) {
    size_t i = hash(k);
    while (slots_[i].key != 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = {k, value};
  }
  void grow() {
    std::vector<Slot> old(slots_.size() ? slots_.size() * 2 : 1024);
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.key) place(s.key, s.value);
  }
  std::vector<Slot> slots_;
  size_t count_ = 0;
};

class Lattice {
 public:
  Lattice(const ShellSet& in, const Point3& origin, double step, const int* nodes)
      : in_(in), origin_(origin), step_(step) {
    for (int k = 0; k < 3; ++k) n_[k] = nodes[k];
    occupied_.assign(size_t(n_[0]) * n_[1] * n_[2], 0);
    fixed_.resize(in.vertices.size() * 3);
    for (size_t v = 0; v < in.vertices.size(); ++v)
      for (int k = 0; k < 3; ++k)
        fixed_[3 * v + size_t(k)] =
            std::llround((in.vertices[v][size_t(k)] - origin[size_t(k)]) / step * double(FIX));
    winding_.assign(size_t(in.shells), 0);
  }

  size_t crossings() const { return crossings_; }
  size_t lineTests() const { return lineTests_; }

  void run(TriangleMesh& out) {
    for (int f = 0; f < 7; ++f) {
      rasterize(FAMILIES[f]);
      sweep(FAMILIES[f], f == 0, out);
    }
    march(out);
  }

 private:
  size_t node(int64_t x, int64_t y, int64_t z) const {
    return (size_t(x) * size_t(n_[1]) + size_t(y)) * size_t(n_[2]) + size_t(z);
  }

  // Ranges of u and w over the lattice box.
  void lineRange(const Family& f, int64_t* uLow, int64_t* wLow, int64_t* uCount,
                 int64_t* wCount) const {
    int64_t lo[2] = {INT64_MAX, INT64_MAX}, hi[2] = {INT64_MIN, INT64_MIN};
    for (int c = 0; c < 8; ++c) {
      const int64_t p[3] = {(c & 1) ? n_[0] - 1 : 0, (c & 2) ? n_[1] - 1 : 0,
                            (c & 4) ? n_[2] - 1 : 0};
      const int64_t u = dot(f.u, p), w = dot(f.w, p);
      lo[0] = std::min(lo[0], u), hi[0] = std::max(hi[0], u);
      lo[1] = std::min(lo[1], w), hi[1] = std::max(hi[1], w);
    }
    *uLow = lo[0], *wLow = lo[1];
    *uCount = hi[0] - lo[0] + 1, *wCount = hi[1] - lo[1] + 1;
  }

  void rasterize(const Family& f) {
    int64_t uLow, wLow, uCount, wCount;
    lineRange(f, &uLow, &wLow, &uCount, &wCount);
    lineCount_ = size_t(uCount * wCount);
    uLow_ = uLow, wLow_ = wLow, wCount_ = wCount;
    const size_t nv = in_.vertices.size();
    proj_.resize(nv * 3);
    for (size_t v = 0; v < nv; ++v) {
      const int64_t* p = &fixed_[3 * v];
      proj_[3 * v] = dot(f.u, p), proj_[3 * v + 1] = dot(f.w, p), proj_[3 * v + 2] = dot(f.t, p);
    }
    records_.clear();
    for (size_t tri = 0; tri < in_.triangles.size(); ++tri) {
      const Triangle& t = in_.triangles[tri];
      const int64_t* a = &proj_[3 * size_t(t[0])];
      const int64_t* b = &proj_[3 * size_t(t[1])];
      const int64_t* c = &proj_[3 * size_t(t[2])];
      const int64_t area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
      if (area == 0) continue;  // seen edge-on: no shifted line meets it
      int sign = 1;
      if (area < 0) std::swap(b, c), sign = -1;
      const int64_t u0 = std::max(ceilDiv(std::min({a[0], b[0], c[0]}), FIX), uLow);
      const int64_t u1 = std::min(floorDiv(std::max({a[0], b[0], c[0]}), FIX), uLow + uCount - 1);
      const int64_t w0 = std::max(ceilDiv(std::min({a[1], b[1], c[1]}), FIX), wLow);
      const int64_t w1 = std::min(floorDiv(std::max({a[1], b[1], c[1]}), FIX), wLow + wCount - 1);
      if (u0 <= u1 && w0 <= w1) lineTests_ += size_t(u1 - u0 + 1) * size_t(w1 - w0 + 1);
      const double inv = 1.0 / double(area < 0 ? -area : area);
      for (int64_t u = u0; u <= u1; ++u)
        for (int64_t w = w0; w <= w1; ++w) {
          const int64_t pU = u * FIX, pW = w * FIX;
          int64_t ea, eb, ec;
          if (!leftOf(b[0], b[1], c[0], c[1], pU, pW, ea)) continue;
          if (!leftOf(c[0], c[1], a[0], a[1], pU, pW, eb)) continue;
          if (!leftOf(a[0], a[1], b[0], b[1], pU, pW, ec)) continue;
          const double tFix =
              (double(ea) * double(a[2]) + double(eb) * double(b[2]) + double(ec) * double(c[2])) *
              inv;
          records_.push_back({uint32_t((u - uLow) * wCount + (w - wLow)), in_.patchOf[tri],
                              tFix / double(FIX), sign});
        }
    }
    crossings_ += records_.size();
    // Counting sort by line, then each line by t.
    start_.assign(lineCount_ + 1, 0);
    for (const Crossing& r : records_) ++start_[r.line + 1];
    for (size_t i = 0; i < lineCount_; ++i) start_[i + 1] += start_[i];
    sorted_.resize(records_.size());
    std::vector<size_t> fill(start_.begin(), start_.end() - 1);
    for (const Crossing& r : records_) sorted_[fill[r.line]++] = r;
    for (size_t i = 0; i < lineCount_; ++i)
      std::sort(sorted_.begin() + long(start_[i]), sorted_.begin() + long(start_[i + 1]),
                [](const Crossing& p, const Crossing& q) { return p.t < q.t; });
  }

  // Where the union's inside state changes along one line: (t, new state).
  void transitionsOf(size_t line) {
    transitions_.clear();
    std::fill(winding_.begin(), winding_.end(), 0);
    int nonzero = 0;
    for (size_t i = start_[line]; i < start_[line + 1]; ++i) {
      const Crossing& r = sorted_[i];
      const bool before = nonzero > 0;
      for (const ShellSet::Side& s : in_.patches[size_t(r.patch)]) {
        int& w = winding_[size_t(s.shell)];
        const int old = w;
        w += r.sign * s.sign;
        nonzero += (w != 0) - (old != 0);
      }
      const bool after = nonzero > 0;
      if (after != before) transitions_.emplace_back(r.t, after);
    }
  }

  void sweep(const Family& f, bool setsOccupancy, TriangleMesh& out) {
    const int d[3] = {f.mask & 1, (f.mask >> 1) & 1, (f.mask >> 2) & 1};
    for (size_t line = 0; line < lineCount_; ++line) {
      const int64_t u = uLow_ + int64_t(line) / wCount_, w = wLow_ + int64_t(line) % wCount_;
      int64_t base[3], tLow = INT64_MIN, tHigh = INT64_MAX;
      bool empty = false;
      for (int k = 0; k < 3; ++k) {
        base[k] = u * f.bu[k] + w * f.bw[k];
        if (d[k]) {
          tLow = std::max(tLow, -base[k]);
          tHigh = std::min(tHigh, n_[k] - 1 - base[k]);
        } else if (base[k] < 0 || base[k] >= n_[k]) {
          empty = true;
        }
      }
      if (empty || tLow > tHigh) continue;
      transitionsOf(line);
      if (setsOccupancy) {
        size_t next = 0;
        bool state = false;
        for (int64_t t = tLow; t <= tHigh; ++t) {
          while (next < transitions_.size() && transitions_[next].first < double(t))
            state = transitions_[next++].second;
          occupied_[node(base[0] + t * d[0], base[1] + t * d[1], base[2] + t * d[2])] = state;
        }
      }
      for (int64_t t = tLow; t < tHigh; ++t) {
        const size_t n0 = node(base[0] + t * d[0], base[1] + t * d[1], base[2] + t * d[2]);
        const size_t n1 =
            node(base[0] + (t + 1) * d[0], base[1] + (t + 1) * d[1], base[2] + (t + 1) * d[2]);
        if (occupied_[n0] == occupied_[n1]) continue;
        // The first change to the far node's state inside the edge; the
        // middle if rounding moved it just outside.
        double frac = 0.5;
        auto it = std::lower_bound(
            transitions_.begin(), transitions_.end(), double(t),
            [](const std::pair<double, bool>& p, double v) { return p.first < v; });
        for (; it != transitions_.end() && it->first < double(t + 1); ++it)
          if (it->second == bool(occupied_[n1])) {
            frac = it->first - double(t);
            break;
          }
        frac = std::min(std::max(frac, 1e-3), 1.0 - 1e-3);
        Point3 p;
        for (int k = 0; k < 3; ++k)
          p[size_t(k)] = origin_[size_t(k)] + step_ * (double(base[k] + t * d[k]) + frac * d[k]);
        edges_.insert(uint64_t(n0) * 8 + uint64_t(f.mask), int(out.vertices.size()));
        out.vertices.push_back(p);
      }
    }
  }

  // Marching tetrahedra over the six tetrahedra around each cube's main
  // diagonal. Corners as bits (1 x, 2 y, 4 z).
  void march(TriangleMesh& out) const {
    static const int PERMS[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1},
                                    {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
    // Outward triangles of a positively oriented tetrahedron (0, 1, 2, 3) by
    // the set of its inside corners; edges as corner pairs, -1 ends a list.
    static const int8_t CASES[16][13] = {
        {-1},
        {0, 1, 0, 2, 0, 3, -1},                    // {0}
        {1, 0, 1, 3, 1, 2, -1},                    // {1}
        {0, 2, 0, 3, 1, 3, 0, 2, 1, 3, 1, 2, -1},  // {0,1}
        {2, 0, 2, 1, 2, 3, -1},                    // {2}
        {0, 3, 0, 1, 2, 1, 0, 3, 2, 1, 2, 3, -1},  // {0,2}
        {1, 0, 1, 3, 2, 3, 1, 0, 2, 3, 2, 0, -1},  // {1,2}
        {3, 0, 3, 1, 3, 2, -1},                    // {0,1,2}
        {3, 0, 3, 2, 3, 1, -1},                    // {3}
        {0, 1, 0, 2, 3, 2, 0, 1, 3, 2, 3, 1, -1},  // {0,3}
        {1, 2, 1, 0, 3, 0, 1, 2, 3, 0, 3, 2, -1},  // {1,3}
        {2, 0, 2, 3, 2, 1, -1},                    // {0,1,3}
        {2, 0, 2, 1, 3, 1, 2, 0, 3, 1, 3, 0, -1},  // {2,3}
        {1, 0, 1, 2, 1, 3, -1},                    // {0,2,3}
        {0, 1, 0, 3, 0, 2, -1},                    // {1,2,3}
        {-1},
    };
    const size_t sx = size_t(n_[1]) * size_t(n_[2]), sy = size_t(n_[2]);
    size_t offset[8];
    for (int m = 0; m < 8; ++m) offset[m] = (m & 1) * sx + ((m >> 1) & 1) * sy + ((m >> 2) & 1);
    for (int64_t x = 0; x + 1 < n_[0]; ++x)
      for (int64_t y = 0; y + 1 < n_[1]; ++y)
        for (int64_t z = 0; z + 1 < n_[2]; ++z) {
          const size_t n = node(x, y, z);
          int corners = 0;
          for (int m = 0; m < 8; ++m) corners |= occupied_[n + offset[m]] << m;
          if (corners == 0 || corners == 255) continue;
          for (int p = 0; p < 6; ++p) {
            const int a = 1 << PERMS[p][0], b = 1 << PERMS[p][1];
            const int v[4] = {0, a, a | b, 7};
            int inside = 0;
            for (int i = 0; i < 4; ++i) inside |= ((corners >> v[i]) & 1) << i;
            const bool odd = p >= 3;
            const int8_t* c = CASES[inside];
            for (int k = 0; c[k] >= 0; k += 6) {
              int ids[3];
              for (int j = 0; j < 3; ++j) {
                int lo = c[k + 2 * j], hi = c[k + 2 * j + 1];
                if (lo > hi) std::swap(lo, hi);  // path order: v[lo] is inside v[hi]
                const uint64_t key = uint64_t(n + offset[v[lo]]) * 8 + uint64_t(v[hi] ^ v[lo]);
                ids[j] = edges_.find(key);
              }
              if (odd) std::swap(ids[1], ids[2]);
              // Every edge between nodes of both states has its crossing;
              // a missing one would be a fault here, never an index to follow.
              if (ids[0] < 0 || ids[1] < 0 || ids[2] < 0) continue;
              out.triangles.push_back({ids[0], ids[1], ids[2]});
            }
          }
        }
  }

  const ShellSet& in_;
  Point3 origin_;
  double step_;
  int64_t n_[3];
  std::vector<uint8_t> occupied_;
  std::vector<int64_t> fixed_, proj_;
  std::vector<Crossing> records_, sorted_;
  std::vector<size_t> start_;
  size_t lineCount_ = 0;
  int64_t uLow_ = 0, wLow_ = 0, wCount_ = 1;
  std::vector<int> winding_;
  std::vector<std::pair<double, bool>> transitions_;
  EdgeMap edges_;
  size_t crossings_ = 0;
  size_t lineTests_ = 0;
};

bool wellFormed(const ShellSet& s) {
  if (s.shells <= 0 || s.patchOf.size() != s.triangles.size()) return false;
  for (const Point3& p : s.vertices)
    for (double c : p)
      if (!std::isfinite(c)) return false;
  for (size_t i = 0; i < s.triangles.size(); ++i) {
    for (int v : s.triangles[i])
      if (v < 0 || size_t(v) >= s.vertices.size()) return false;
    if (s.patchOf[i] < 0 || size_t(s.patchOf[i]) >= s.patches.size()) return false;
  }
  for (const auto& sides : s.patches)
    for (const ShellSet::Side& side : sides)
      if (side.shell < 0 || side.shell >= s.shells) return false;
  return true;
}

// What rasterising costs beyond one test per triangle and direction: each
// triangle tests every lattice line its projected bounding box spans, at most
// (A / step + 1) (B / step + 1) lines for box sides A and B. The sums over
// triangles and the seven directions of A B and of A + B, in units of
// `scale` from `low` (the box's largest side and lowest corner, so that
// they stay finite), give that bound, less its constant part, for any step.
struct LineWork {
  double scale = 1, areas = 0, sides = 0;
  double at(double step) const {
    const double n = scale / step;
    return areas * n * n + sides * n;
  }
};

LineWork lineWork(const ShellSet& s, const Point3& low, double scale) {
  LineWork work;
  if (!(scale > 0)) return work;
  work.scale = scale;
  for (const Triangle& t : s.triangles)
    for (const Family& f : FAMILIES) {
      double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
      for (int v : t) {
        double p[3];
        for (size_t k = 0; k < 3; ++k) p[k] = (s.vertices[size_t(v)][k] - low[k]) / scale;
        const double u = f.u[0] * p[0] + f.u[1] * p[1] + f.u[2] * p[2];
        const double w = f.w[0] * p[0] + f.w[1] * p[1] + f.w[2] * p[2];
        lo[0] = std::min(lo[0], u), hi[0] = std::max(hi[0], u);
        lo[1] = std::min(lo[1], w), hi[1] = std::max(hi[1], w);
      }
      work.areas += (hi[0] - lo[0]) * (hi[1] - lo[1]);
      work.sides += (hi[0] - lo[0]) + (hi[1] - lo[1]);
    }
  return work;
}

}  // namespace

TriangleMesh meshUnionBoundary(const ShellSet& shells, double step, UnionBoundaryStats* stats,
                               const UnionBoundaryLimits& limits) {
  TriangleMesh out;
  if (stats) *stats = UnionBoundaryStats();
  Point3 low, high;
  if (!(step > 0) || !std::isfinite(step) || shells.triangles.empty() || !wellFormed(shells) ||
      !boundingBox(shells.vertices, low, high))
    return out;
  // One empty node beyond the extremes on every side (so the surface
  // closes), and an origin off the round numbers that profiles like.
  const double extent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
  if (!std::isfinite(extent)) return out;  // vertices near the ends of the double range
  step = std::max(step, extent / (MAX_AXIS_NODES - 4));
  // Bounds below the smallest lattice (4 nodes a side) or below one test
  // could never be met.
  const size_t maxNodes = std::max(limits.maxNodes, size_t(64));
  const double maxLineTests = std::max(double(limits.maxLineTests), 1.0);
  int nodes[3];
  for (;;) {
    size_t total = 1;
    for (int k = 0; k < 3; ++k) {
      nodes[k] = int(std::floor((high[size_t(k)] - low[size_t(k)]) / step)) + 4;
      total *= size_t(nodes[k]);
    }
    if (total <= maxNodes) break;
    step *= 1.25;
  }
  // Large triangles that fold through the whole box (a damaged table) would
  // have every one of them test most of the lattice's lines.
  const LineWork work = lineWork(shells, low, extent);
  while (work.at(step) > maxLineTests) {
    step *= 1.25;
    for (int k = 0; k < 3; ++k)
      nodes[k] = int(std::floor((high[size_t(k)] - low[size_t(k)]) / step)) + 4;
  }
  Point3 origin;
  for (int k = 0; k < 3; ++k)
    origin[size_t(k)] = low[size_t(k)] - step * (1.0 + 0.318309886 * (k + 1) / 3);
  Lattice lattice(shells, origin, step, nodes);
  lattice.run(out);
  if (stats) {
    stats->step = step;
    stats->origin = origin;
    for (int k = 0; k < 3; ++k) stats->nodes[k] = nodes[k];
    stats->crossings = lattice.crossings();
    stats->lineTests = lattice.lineTests();
  }
  return out;
}
