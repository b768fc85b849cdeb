#include "ProfileTables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace mkprofile {

Lab pcsGridNode(int iL, int ia, int ib, int gridPoints, bool lut8) {
  const double step = 1.0 / (gridPoints - 1);
  if (lut8) {
    const double s = 255.0 * step;
    return {iL * s * 100.0 / 255.0, ia * s - 128.0, ib * s - 128.0};
  }
  // Whole 16-bit codes, as a CMM places the nodes of a 16-bit table.
  auto code = [&](int i) { return std::floor(i * 65535.0 * step + 0.5); };
  return {code(iL) / 652.8, code(ia) / 256.0 - 128.0, code(ib) / 256.0 - 128.0};
}

namespace {

// fn(device values 0..1) at every node of a device grid, in grid order (last
// channel fastest).
template <typename Fn>
std::vector<Lab> tabulate(int channels, int gridPoints, Fn fn) {
  size_t nodes = 1;
  for (int d = 0; d < channels; ++d) nodes *= size_t(gridPoints);
  std::vector<Lab> out(nodes);
  int idx[4] = {0, 0, 0, 0};
  double device[4] = {0, 0, 0, 0};
  for (size_t node = 0; node < nodes; ++node) {
    for (int d = 0; d < channels; ++d) device[d] = double(idx[d]) / (gridPoints - 1);
    out[node] = fn(device);
    for (int d = channels - 1; d >= 0; --d) {
      if (++idx[d] < gridPoints) break;
      idx[d] = 0;
    }
  }
  return out;
}

}  // namespace

std::vector<Lab> computeA2B(const Separator& intent, int gridPoints) {
  return tabulate(intent.model().channels(), gridPoints,
                  [&](const double* device) { return intent.deviceToPcs(device); });
}

std::vector<Lab> computeLinearA2B(const Lab& origin, const Lab* steps, int channels,
                                  int gridPoints) {
  return tabulate(channels, gridPoints, [&](const double* device) {
    Lab lab = origin;
    for (int c = 0; c < channels; ++c) {
      lab.L += device[c] * steps[c].L;
      lab.a += device[c] * steps[c].a;
      lab.b += device[c] * steps[c].b;
    }
    return lab;
  });
}

B2ATable computeB2A(const Separator& intent, int gridPoints, bool lut8, int a2bGridPoints) {
  const int g = gridPoints;
  const int ch = intent.model().channels();
  B2ATable t;
  t.gridPoints = g;
  t.channels = ch;
  const size_t nodes = size_t(g) * g * g;
  t.device.assign(nodes * ch, 0.0);
  t.target.resize(nodes);
  t.reached.resize(nodes);

  // Warm starts: the previous node along b* and the node one step back
  // along a* (same L*, same b*), whose solution is still in the table.
  for (int iL = 0; iL < g; ++iL) {
    for (int ia = 0; ia < g; ++ia) {
      for (int ib = 0; ib < g; ++ib) {
        const size_t node = (size_t(iL) * g + ia) * g + ib;
        const double* hints[3];
        int nHints = 0;
        if (ib > 0) hints[nHints++] = &t.device[(node - 1) * ch];
        if (ia > 0) hints[nHints++] = &t.device[(node - g) * ch];
        if (iL > 0 && ia == 0 && ib == 0) hints[nHints++] = &t.device[(node - size_t(g) * g) * ch];
        t.target[node] = pcsGridNode(iL, ia, ib, g, lut8);
        t.reached[node] = intent.separate(t.target[node], &t.device[node * ch], hints, nHints);
      }
    }
  }
  if (ch == 4) smoothBlack(intent, t);
  if (a2bGridPoints >= 2) {
    const A2BLookup a2b(intent, a2bGridPoints, lut8);
    fitToInterpolation(intent, t, lut8, &a2b);
  } else {
    fitToInterpolation(intent, t, lut8, nullptr);
  }
  return t;
}

void smoothBlack(const Separator& intent, B2ATable& t, int passes) {
  const int g = t.gridPoints;
  const size_t nodes = t.target.size();
  // Nodes that take part: reached, and printed with black (nodes without
  // black keep none, so the black start stays where the rule puts it).
  std::vector<char> active(nodes);
  for (size_t n = 0; n < nodes; ++n)
    active[n] = deltaE(t.target[n], t.reached[n]) < 0.01 && t.device[n * 4 + 3] > 0;
  std::vector<double> black(nodes);
  for (int pass = 0; pass < passes; ++pass) {
    for (int iL = 0; iL < g; ++iL)
      for (int ia = 0; ia < g; ++ia)
        for (int ib = 0; ib < g; ++ib) {
          const size_t n = (size_t(iL) * g + ia) * g + ib;
          if (!active[n]) continue;
          double sum = 0;
          int count = 0;
          for (int dL = -1; dL <= 1; ++dL)
            for (int da = -1; da <= 1; ++da)
              for (int db = -1; db <= 1; ++db) {
                const int l = iL + dL, a = ia + da, b = ib + db;
                if (l < 0 || a < 0 || b < 0 || l >= g || a >= g || b >= g) continue;
                const size_t m = (size_t(l) * g + a) * g + b;
                if (!active[m]) continue;
                sum += t.device[m * 4 + 3];
                ++count;
              }
          black[n] = sum / count;
        }
    for (size_t n = 0; n < nodes; ++n)
      if (active[n])
        t.reached[n] = intent.separateWithBlack(t.target[n], black[n], &t.device[n * 4]);
  }
}

void pcsGridPosition(const Lab& pcs, int gridPoints, bool lut8, double pos[3]) {
  const double scale = gridPoints - 1;
  if (lut8) {
    pos[0] = pcs.L / 100.0 * scale;
    pos[1] = (pcs.a + 128.0) / 255.0 * scale;
    pos[2] = (pcs.b + 128.0) / 255.0 * scale;
  } else {
    pos[0] = pcs.L * 652.8 / 65535.0 * scale;
    pos[1] = (pcs.a + 128.0) * 256.0 / 65535.0 * scale;
    pos[2] = (pcs.b + 128.0) * 256.0 / 65535.0 * scale;
  }
}

void tetrahedralWeights(const double frac[3], int corner[4], double weight[4]) {
  int order[3] = {0, 1, 2};  // axes by decreasing fraction
  std::sort(order, order + 3, [&](int x, int y) { return frac[x] > frac[y]; });
  // From corner 000 along the largest fraction's axis, then the next, to 111.
  corner[0] = 0;
  corner[1] = 4 >> order[0];
  corner[2] = corner[1] | 4 >> order[1];
  corner[3] = 7;
  weight[0] = 1.0 - frac[order[0]];
  weight[1] = frac[order[0]] - frac[order[1]];
  weight[2] = frac[order[1]] - frac[order[2]];
  weight[3] = frac[order[2]];
}

void trilinearWeights(const double frac[3], double weight[8]) {
  for (int c = 0; c < 8; ++c)
    weight[c] = (c & 4 ? frac[0] : 1.0 - frac[0]) * (c & 2 ? frac[1] : 1.0 - frac[1]) *
                (c & 1 ? frac[2] : 1.0 - frac[2]);
}

A2BLookup::A2BLookup(const Separator& intent, int gridPoints, bool lut8)
    : gridPoints_(gridPoints), channels_(intent.model().channels()) {
  // The numbers the table stores: encoded as the writer encodes them.
  for (const Lab& lab : computeA2B(intent, gridPoints)) {
    uint16_t v[3];
    encodeLab(lab, lut8, v);
    if (lut8)
      lab_.push_back({v[0] / 257 * 100.0 / 255.0, v[1] / 257 - 128.0, v[2] / 257 - 128.0});
    else
      lab_.push_back({v[0] / 652.8, v[1] / 256.0 - 128.0, v[2] / 256.0 - 128.0});
  }
}

namespace {

// Accumulates weight * the node's Lab.
inline void accumulate(double* out, const Lab& lab, double weight) {
  out[0] += weight * lab.L;
  out[1] += weight * lab.a;
  out[2] += weight * lab.b;
}

}  // namespace

// Kuhn simplex over the channels first..channels-1 of the cell at `base`,
// with fractions `frac`; adds weight * the result to out.
void A2BLookup::simplexIn(size_t base, const size_t* stride, const double* frac, int first,
                          double weight, double* out) const {
  int order[4];
  int m = 0;
  for (int c = first; c < channels_; ++c) {
    // Insertion by decreasing fraction (at most four).
    int k = m++;
    for (; k > 0 && frac[order[k - 1]] < frac[c]; --k) order[k] = order[k - 1];
    order[k] = c;
  }
  size_t node = base;
  double previous = 1.0;
  for (int k = 0; k < m; ++k) {
    accumulate(out, lab_[node], weight * (previous - frac[order[k]]));
    previous = frac[order[k]];
    node += stride[order[k]];
  }
  accumulate(out, lab_[node], weight * previous);
}

Lab A2BLookup::lookup(const double* device, bool littleCms) const {
  const int g = gridPoints_;
  size_t stride[4];
  stride[channels_ - 1] = 1;
  for (int c = channels_ - 2; c >= 0; --c) stride[c] = stride[c + 1] * size_t(g);
  size_t base = 0;
  double frac[4];
  for (int c = 0; c < channels_; ++c) {
    const double pos = std::clamp(device[c], 0.0, 1.0) * (g - 1);
    const int lo = std::min(int(pos), g - 2);
    frac[c] = pos - lo;
    base += size_t(lo) * stride[c];
  }
  double out[3] = {0, 0, 0};
  if (littleCms && channels_ == 4) {
    // Little CMS: the first channel linear between two tetrahedral lookups
    // of the other three.
    simplexIn(base, stride, frac, 1, 1.0 - frac[0], out);
    simplexIn(base + stride[0], stride, frac, 1, frac[0], out);
  } else {
    simplexIn(base, stride, frac, 0, 1.0, out);
  }
  return {out[0], out[1], out[2]};
}

namespace {

// A node counts as reached within this distance (delta E): rounding the
// device values to 16 bits moves colours by about as much.
constexpr double kReachedDeltaE = 0.05;

// An in-gamut colour of the sampling as one CMM looks it up: media-relative
// Lab, the derivative of the intent's PCS Lab by it (row-major 3 x 3;
// identity without black point scaling), and the corners and weights that
// interpolate it in the table (4 tetrahedral, 8 trilinear).
struct CellSample {
  Lab target;
  Lab pcs;
  double toPcs[9];
  int corners;
  uint32_t node[8];
  double weight[8];
};

// In-gamut colours for fitting: ink on a lattice of `steps` per channel
// (faces of the device cube included) and one jittered point per lattice
// cell; a combination over the ink limit is scaled down onto it, which
// samples the limit's part of the gamut surface. Calls fn(ink) for each.
template <typename Fn>
void forEachDeviceSample(int channels, double inkLimit, int steps, Fn fn) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int jittered = 0; jittered < 2; ++jittered) {
    const int count = jittered ? steps : steps + 1;
    int idx[4] = {0, 0, 0, 0};
    for (;;) {
      double ink[4] = {0, 0, 0, 0}, sum = 0;
      for (int c = 0; c < channels; ++c) {
        ink[c] = (idx[c] + (jittered ? u(rng) : 0.0)) / steps;
        sum += ink[c];
      }
      if (sum > inkLimit)
        for (int c = 0; c < channels; ++c) ink[c] *= inkLimit / sum;
      fn(ink);
      int c = channels - 1;
      while (c >= 0 && ++idx[c] == count) idx[c--] = 0;
      if (c < 0) break;
    }
  }
}

// The fitting of fitToInterpolation. Works on ink (device values of RGB
// complemented), which interpolates the same way as the device values.
class NodeFitter {
 public:
  NodeFitter(const Separator& intent, B2ATable& table, bool lut8, const A2BLookup* a2b);
  // One Gauss-Seidel pass: black of the reached CMYK nodes next to colours
  // that come back worse than kRefitError, then every out-of-gamut node
  // with samples.
  void pass();
  // Stores the ink as device values and fills `printed`.
  void finish();

 private:
  // Squared PCS error of a sample with the current ink, node n's ink
  // replaced by `inkN` when n is one of its corners.
  double error2(const CellSample& s, size_t n, const double* inkN) const;
  // Round-trip error of sample s for the interpolated ink `mix` in PCS
  // units: back through the A2B table as the sample's CMM looks it up, or
  // without one through the model. With `jr`, also its derivatives by the
  // inks in `vary` (jr[3 * j + k] for ink vary[j], component k).
  void residual(const CellSample& s, const double* mix, double r[3], const int* vary, int nv,
                double* jr) const;
  double nodeCost(size_t n, const double* inkN) const;
  void searchBlack(size_t n);
  void fitOutOfGamut(size_t n);

  const Separator& intent_;
  const A2BLookup* a2b_;
  const PrinterModel& model_;
  B2ATable& t_;
  const int ch_;
  const double limit_;
  const bool scaled_;
  std::vector<char> fixed_;         // reaches its colour
  std::vector<double> ink_;         // per node, ch_ values
  std::vector<double> clippedInk_;  // as separated
  std::vector<CellSample> samples_;
  std::vector<float> error2_;           // per sample, at the start of the pass
  std::vector<uint32_t> start_, list_;  // samples of node n: list_[start_[n]..start_[n+1])
};

// Colours within this distance (delta E) of their round trip need no better
// black.
constexpr double kRefitError = 1.0;

NodeFitter::NodeFitter(const Separator& intent, B2ATable& t, bool lut8, const A2BLookup* a2b)
    : intent_(intent),
      a2b_(a2b),
      model_(intent.model()),
      t_(t),
      ch_(t.channels),
      limit_(intent.settings().inkLimit),
      scaled_(intent.settings().blackPointScaling) {
  const int g = t.gridPoints;
  const size_t nodes = t.target.size();
  fixed_.resize(nodes);
  ink_.resize(nodes * ch_);
  for (size_t n = 0; n < nodes; ++n) {
    fixed_[n] = deltaE(t.target[n], t.reached[n]) < kReachedDeltaE;
    model_.deviceToInk(&t.device[n * ch_], &ink_[n * ch_]);
  }
  clippedInk_ = ink_;
  const int cells = g - 1;
  auto nodeIndex = [&](int l, int a, int b) { return (size_t(l) * g + a) * g + b; };

  // Three-channel devices have no choice of ink for a reached colour: only
  // colours in cells with out-of-gamut corners matter there.
  const bool everyCell = ch_ == 4;
  forEachDeviceSample(ch_, limit_, ch_ == 4 ? 10 : 20, [&](const double* in) {
    const Lab rel = model_.inkToLab(in);
    const Lab pcs = intent_.toPcs(rel);
    double pos[3];
    pcsGridPosition(pcs, g, lut8, pos);
    int lo[3];
    double frac[3];
    for (int d = 0; d < 3; ++d) {
      lo[d] = std::clamp(int(std::floor(pos[d])), 0, cells - 1);
      frac[d] = std::clamp(pos[d] - lo[d], 0.0, 1.0);
    }
    // CMMs differ: the program's engine interpolates the table
    // tetrahedrally, Little CMS trilinearly (its choice for Lab input). The
    // colour counts once for each.
    CellSample tetra, tri;
    int corner[8];
    tetrahedralWeights(frac, corner, tetra.weight);
    tetra.corners = 4;
    trilinearWeights(frac, tri.weight);
    tri.corners = 8;
    bool touchesFree = false;
    for (CellSample* s : {&tetra, &tri}) {
      s->target = rel;
      s->pcs = pcs;
      for (int v = 0; v < s->corners; ++v) {
        const int c = s->corners == 4 ? corner[v] : v;
        s->node[v] = uint32_t(nodeIndex(lo[0] + (c >> 2), lo[1] + (c >> 1 & 1), lo[2] + (c & 1)));
        touchesFree |= !fixed_[s->node[v]] && s->weight[v] > 1e-9;
      }
    }
    if (!touchesFree && !everyCell) return;
    double toPcs[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (scaled_) {
      // Forward differences of the intent's mapping around the colour.
      const double h = 1e-4;
      for (int k = 0; k < 3; ++k) {
        Lab r = rel;
        (k == 0 ? r.L : k == 1 ? r.a : r.b) += h;
        const Lab p = intent_.toPcs(r);
        toPcs[0 * 3 + k] = (p.L - pcs.L) / h;
        toPcs[1 * 3 + k] = (p.a - pcs.a) / h;
        toPcs[2 * 3 + k] = (p.b - pcs.b) / h;
      }
    }
    std::copy(toPcs, toPcs + 9, tetra.toPcs);
    std::copy(toPcs, toPcs + 9, tri.toPcs);
    samples_.push_back(tetra);
    samples_.push_back(tri);
  });

  start_.assign(nodes + 1, 0);
  for (const CellSample& s : samples_)
    for (int v = 0; v < s.corners; ++v)
      if (s.weight[v] > 1e-9) ++start_[s.node[v] + 1];
  for (size_t n = 0; n < nodes; ++n) start_[n + 1] += start_[n];
  list_.resize(start_[nodes]);
  std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
  for (uint32_t i = 0; i < samples_.size(); ++i)
    for (int v = 0; v < samples_[i].corners; ++v)
      if (samples_[i].weight[v] > 1e-9) list_[fill[samples_[i].node[v]]++] = i;
}

double NodeFitter::error2(const CellSample& s, size_t n, const double* inkN) const {
  double mix[4] = {0, 0, 0, 0};
  for (int v = 0; v < s.corners; ++v) {
    const double* in = s.node[v] == n ? inkN : &ink_[s.node[v] * ch_];
    for (int c = 0; c < ch_; ++c) mix[c] += s.weight[v] * in[c];
  }
  double r[3];
  residual(s, mix, r, nullptr, 0, nullptr);
  return r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
}

void NodeFitter::residual(const CellSample& s, const double* mix, double r[3], const int* vary,
                          int nv, double* jr) const {
  if (a2b_) {
    // The lookup is piecewise linear: one-sided differences.
    const bool littleCms = s.corners == 8;
    auto at = [&](const double* in) {
      double device[4];
      model_.inkToDevice(in, device);
      return a2b_->lookup(device, littleCms);
    };
    const Lab p = at(mix);
    r[0] = p.L - s.pcs.L;
    r[1] = p.a - s.pcs.a;
    r[2] = p.b - s.pcs.b;
    for (int j = 0; jr && j < nv; ++j) {
      double moved[4];
      std::copy(mix, mix + 4, moved);
      const double h = mix[vary[j]] > 0.5 ? -1e-4 : 1e-4;
      moved[vary[j]] += h;
      const Lab q = at(moved);
      jr[3 * j + 0] = (q.L - p.L) / h;
      jr[3 * j + 1] = (q.a - p.a) / h;
      jr[3 * j + 2] = (q.b - p.b) / h;
    }
    return;
  }
  double jac[12];
  const Lab p = jr ? model_.inkToLabWithJacobian(mix, vary, nv, jac) : model_.inkToLab(mix);
  const double e[3] = {p.L - s.target.L, p.a - s.target.a, p.b - s.target.b};
  const double* m = s.toPcs;
  for (int k = 0; k < 3; ++k) r[k] = m[3 * k] * e[0] + m[3 * k + 1] * e[1] + m[3 * k + 2] * e[2];
  for (int j = 0; jr && j < nv; ++j)
    for (int k = 0; k < 3; ++k)
      jr[3 * j + k] =
          m[3 * k] * jac[3 * j] + m[3 * k + 1] * jac[3 * j + 1] + m[3 * k + 2] * jac[3 * j + 2];
}

double NodeFitter::nodeCost(size_t n, const double* inkN) const {
  double f = 0;
  for (uint32_t i = start_[n]; i < start_[n + 1]; ++i) f += error2(samples_[list_[i]], n, inkN);
  return f;
}

void NodeFitter::searchBlack(size_t n) {
  const double* current = &ink_[n * ch_];
  if (current[3] <= 0) return;  // no black stays no black (black start)
  float worst = 0;
  for (uint32_t i = start_[n]; i < start_[n + 1]; ++i) worst = std::max(worst, error2_[list_[i]]);
  if (worst < kRefitError * kRefitError) return;
  double best[4], bestDevice[4];
  std::copy(current, current + 4, best);
  std::copy(&t_.device[n * 4], &t_.device[n * 4] + 4, bestDevice);
  double bestCost = nodeCost(n, best);
  Lab bestReached = t_.reached[n];
  for (double step : {0.12, 0.06, 0.03}) {
    const double k0 = best[3];
    for (double k : {k0 - step, k0 + step}) {
      if (k <= 0 || k > 1) continue;
      double device[4], trial[4];
      std::copy(bestDevice, bestDevice + 4, device);
      const Lab reached = intent_.separateWithBlack(t_.target[n], k, device);
      if (deltaE(reached, t_.target[n]) >= kReachedDeltaE) continue;
      model_.deviceToInk(device, trial);
      const double cost = nodeCost(n, trial);
      if (cost < bestCost) {
        bestCost = cost;
        std::copy(trial, trial + 4, best);
        std::copy(device, device + 4, bestDevice);
        bestReached = reached;
      }
    }
  }
  std::copy(best, best + 4, &ink_[n * ch_]);
  std::copy(bestDevice, bestDevice + 4, &t_.device[n * 4]);
  t_.reached[n] = bestReached;
}

void NodeFitter::fitOutOfGamut(size_t n) {
  // Weight of the node's own colour against its nearest reachable colour,
  // counted like that many samples at full weight.
  constexpr double kOwnColour = 0.1;
  // Small pull toward the current values: keeps the black (which trades
  // against the other inks) from drifting where the colours leave it free.
  constexpr double kStay = 1e-2;

  struct Term {
    double base[4];  // interpolated ink of the other corners
    double w;        // this node's weight
    const CellSample* s;
  };
  std::vector<Term> terms;
  terms.reserve(start_[n + 1] - start_[n]);
  for (uint32_t i = start_[n]; i < start_[n + 1]; ++i) {
    const CellSample& s = samples_[list_[i]];
    Term term{{0, 0, 0, 0}, 0, &s};
    for (int v = 0; v < s.corners; ++v) {
      if (s.node[v] == n) {
        term.w = s.weight[v];
        continue;
      }
      for (int c = 0; c < ch_; ++c) term.base[c] += s.weight[v] * ink_[s.node[v] * ch_ + c];
    }
    terms.push_back(term);
  }
  // A CMYK node clipped without black keeps none.
  const bool black = ch_ == 4 && clippedInk_[n * ch_ + 3] > 0;
  const int nv = ch_ == 4 && !black ? 3 : ch_;
  const int vary[4] = {0, 1, 2, 3};
  double x[4] = {0, 0, 0, 0};
  for (int c = 0; c < ch_; ++c) x[c] = ink_[n * ch_ + c];
  double x0[4];
  std::copy(x, x + 4, x0);
  const Lab own = model_.inkToLab(&clippedInk_[n * ch_]);
  const double sumLimit = limit_ - (nv < ch_ ? x[3] : 0.0);

  // Squared error and, when asked, the normal equations (a, grad).
  auto evaluate = [&](const double* xv, double* a, double* grad) {
    double f = 0;
    if (a) {
      std::fill(a, a + 16, 0.0);
      std::fill(grad, grad + 4, 0.0);
    }
    auto add = [&](const double* r, double weight, const double* jr) {
      f += weight * (r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
      if (!a) return;
      for (int j = 0; j < nv; ++j) {
        const double* cj = jr + 3 * j;
        grad[j] += weight * (cj[0] * r[0] + cj[1] * r[1] + cj[2] * r[2]);
        for (int l = 0; l <= j; ++l) {
          const double* cl = jr + 3 * l;
          a[j * nv + l] += weight * (cj[0] * cl[0] + cj[1] * cl[1] + cj[2] * cl[2]);
        }
      }
    };
    double r[3], jr[12];
    for (const Term& term : terms) {
      double mix[4] = {0, 0, 0, 0};
      for (int c = 0; c < ch_; ++c) mix[c] = term.base[c] + term.w * xv[c];
      residual(*term.s, mix, r, vary, nv, a ? jr : nullptr);
      if (a)
        for (int k = 0; k < 3 * nv; ++k) jr[k] *= term.w;
      add(r, 1.0, jr);
    }
    const Lab p = a ? model_.inkToLabWithJacobian(xv, vary, nv, jr) : model_.inkToLab(xv);
    r[0] = p.L - own.L;
    r[1] = p.a - own.a;
    r[2] = p.b - own.b;
    add(r, kOwnColour, jr);
    for (int j = 0; j < nv; ++j) {
      const double d = xv[j] - x0[j];
      f += kStay * d * d;
      if (a) {
        grad[j] += kStay * d;
        a[j * nv + j] += kStay;
      }
    }
    if (a)
      for (int j = 0; j < nv; ++j)
        for (int l = j + 1; l < nv; ++l) a[j * nv + l] = a[l * nv + j];
    return f;
  };

  // Projected Levenberg-Marquardt.
  double a[16], grad[4];
  double f = evaluate(x, a, grad);
  double lambda = 1e-3;
  for (int it = 0; it < 8; ++it) {
    bool accepted = false;
    double improvement = 0;
    for (int attempt = 0; attempt < 8 && !accepted; ++attempt) {
      double h[16], step[4];
      std::copy(a, a + nv * nv, h);
      std::copy(grad, grad + nv, step);
      for (int j = 0; j < nv; ++j) h[j * nv + j] += lambda * h[j * nv + j] + 1e-12;
      if (!solve(h, step, nv)) {
        lambda *= 10;
        continue;
      }
      double xn[4];
      std::copy(x, x + 4, xn);
      for (int j = 0; j < nv; ++j) xn[j] = x[j] - step[j];
      project(xn, nv, sumLimit);
      const double fn = evaluate(xn, nullptr, nullptr);
      if (fn < f) {
        improvement = f - fn;
        std::copy(xn, xn + 4, x);
        accepted = true;
        lambda = std::max(lambda * 0.3, 1e-9);
      } else {
        lambda *= 10;
      }
    }
    if (!accepted || improvement < 1e-6 * f) break;
    f = evaluate(x, a, grad);
  }
  for (int c = 0; c < ch_; ++c) ink_[n * ch_ + c] = x[c];
}

void NodeFitter::pass() {
  const size_t nodes = t_.target.size();
  if (ch_ == 4) {
    error2_.resize(samples_.size());
    for (size_t i = 0; i < samples_.size(); ++i)
      error2_[i] = float(error2(samples_[i], nodes, nullptr));
  }
  if (ch_ == 4)
    for (size_t n = 0; n < nodes; ++n)
      if (fixed_[n] && start_[n] != start_[n + 1]) searchBlack(n);
  for (size_t n = 0; n < nodes; ++n)
    if (!fixed_[n] && start_[n] != start_[n + 1]) fitOutOfGamut(n);
}

void NodeFitter::finish() {
  const size_t nodes = t_.target.size();
  t_.printed = t_.reached;
  for (size_t n = 0; n < nodes; ++n) {
    if (fixed_[n] || start_[n] == start_[n + 1]) continue;
    model_.inkToDevice(&ink_[n * ch_], &t_.device[n * ch_]);
    t_.printed[n] = intent_.toPcs(model_.inkToLab(&ink_[n * ch_]));
  }
}

}  // namespace

void fitToInterpolation(const Separator& intent, B2ATable& t, bool lut8, const A2BLookup* a2b,
                        int passes) {
  if (t.gridPoints < 2) {
    t.printed = t.reached;
    return;
  }
  NodeFitter fitter(intent, t, lut8, a2b);
  for (int pass = 0; pass < passes; ++pass) fitter.pass();
  fitter.finish();
}

std::vector<double> computeGamut(const B2ATable& table, double tolerance) {
  std::vector<double> out(table.target.size());
  for (size_t i = 0; i < out.size(); ++i) {
    const double d = deltaE(table.target[i], table.reached[i]);
    out[i] = d <= tolerance ? 0.0 : std::min(1.0, d / 100.0);
  }
  return out;
}

std::vector<uint16_t> grayCurve(const PrinterModel& model, int entries, bool xyz) {
  std::vector<uint16_t> curve(static_cast<size_t>(entries));
  for (int i = 0; i < entries; ++i) {
    const double device = double(i) / (entries - 1);
    const Lab lab = model.deviceToLab(&device);
    const double v = xyz ? labToXYZ(lab).Y / 100.0 : lab.L / 100.0;
    curve[size_t(i)] = uint16_t(std::clamp(std::floor(v * 65535.0 + 0.5), 0.0, 65535.0));
  }
  return curve;
}

std::vector<Lab> grayA2B(const PrinterModel& model, int gridPoints) {
  std::vector<Lab> out(static_cast<size_t>(gridPoints));
  for (int i = 0; i < gridPoints; ++i) {
    const double device = double(i) / (gridPoints - 1);
    out[size_t(i)] = model.deviceToLab(&device);
  }
  return out;
}

std::vector<double> grayB2A(const PrinterModel& model, int gridPoints, bool lut8) {
  const size_t g = size_t(gridPoints);
  std::vector<double> out(g * g * g);
  for (int iL = 0; iL < gridPoints; ++iL) {
    // L* rises with the device value (less ink): bisection.
    const double target = pcsGridNode(iL, 0, 0, gridPoints, lut8).L;
    double lo = 0, hi = 1;
    for (int it = 0; it < 60; ++it) {
      const double mid = 0.5 * (lo + hi);
      (model.deviceToLab(&mid).L < target ? lo : hi) = mid;
    }
    for (size_t n = size_t(iL) * g * g; n < size_t(iL + 1) * g * g; ++n) out[n] = 0.5 * (lo + hi);
  }
  return out;
}

void encodeLab(const Lab& lab, bool lut8, uint16_t out[3]) {
  auto code = [](double v, double top) { return std::clamp(std::floor(v + 0.5), 0.0, top); };
  if (lut8) {
    out[0] = uint16_t(code(lab.L * 255.0 / 100.0, 255) * 257);
    out[1] = uint16_t(code(lab.a + 128.0, 255) * 257);
    out[2] = uint16_t(code(lab.b + 128.0, 255) * 257);
  } else {
    out[0] = uint16_t(code(lab.L * 65280.0 / 100.0, 65535));
    out[1] = uint16_t(code((lab.a + 128.0) * 256.0, 65535));
    out[2] = uint16_t(code((lab.b + 128.0) * 256.0, 65535));
  }
}

void encodeDevice(const double* device, int channels, bool complement, double inkLimit, bool lut8,
                  uint16_t* out) {
  const long top = lut8 ? 255 : 65535;
  long ink[4] = {0, 0, 0, 0};
  long sum = 0;
  for (int c = 0; c < channels; ++c) {
    const long code = long(std::floor(std::clamp(device[c], 0.0, 1.0) * top + 0.5));
    ink[c] = complement ? top - code : code;
    sum += ink[c];
  }
  // A CMM that interpolates near a node and rounds every channel to 16 bits
  // adds up to half a 16-bit code per channel; Little CMS interpolates a
  // Lab-input table trilinearly in three rounded steps, up to one and a
  // half codes. The stored sum keeps that much below the limit, so that a
  // lookup between nodes at the limit stays within it.
  const double limit16 = inkLimit * 65535.0 - 1.5 * channels;
  const long limit = long(std::floor((lut8 ? limit16 / 257.0 : limit16) + 1e-9));
  while (sum > limit) {
    int most = 0;
    for (int c = 1; c < channels; ++c)
      if (ink[c] > ink[most]) most = c;
    if (ink[most] == 0) break;
    --ink[most];
    --sum;
  }
  for (int c = 0; c < channels; ++c) {
    const long code = complement ? top - ink[c] : ink[c];
    out[c] = uint16_t(lut8 ? code * 257 : code);
  }
}

}  // namespace mkprofile
