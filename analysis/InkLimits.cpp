#include "InkLimits.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "VectorState.h"
#include "csICCmABInterpolator.h"
#include "csICCmABTag.h"
#include "csICCmftInterpolator.h"
#include "csICCmftTag.h"

namespace {

constexpr unsigned MAX_OUT = csICCmftInterpolator::MAX_CHANNELS;

// The grid of either table type as the scan reads it: points per input and
// the node values on the 16-bit scale, before the steps after the grid.
struct GridView {
  const csICCmftTag* v2 = nullptr;
  const csICCmABTag* v4 = nullptr;

  int32_t points(unsigned d) const { return v2 ? v2->numGridPoints(d) : v4->numGridPoints(d); }
  void node(const uint16_t* coords, uint16_t* out) const {
    if (v2)
      v2->getGridPoint(coords, out);
    else
      v4->getGridPoint(coords, out);
  }
};

// A 17-point lattice of the 16-bit input cube, corners included: 17^3
// pixels of three channels.
std::vector<uint16_t> inputLattice() {
  constexpr int N = 17;
  std::vector<uint16_t> px;
  px.reserve(size_t(N) * N * N * 3);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j)
      for (int k = 0; k < N; ++k)
        for (int v : {i, j, k}) px.push_back(uint16_t(std::min(65535, v * 4096)));
  return px;
}

struct Sums {
  uint32_t most = 0, least = UINT32_MAX, black = 0;

  // The ink of one pixel of nOut outputs: the first three (fewer when there
  // are fewer) plus the fourth when there are exactly four.
  void add(const uint16_t* p, unsigned nOut) {
    uint32_t sum = 0;
    for (unsigned o = 0; o < std::min(nOut, 3u); ++o) sum += p[o];
    if (nOut == 4) {
      sum += p[3];
      black = std::max<uint32_t>(black, p[3]);
    }
    most = std::max(most, sum);
    least = std::min(least, sum);
  }
  void store(InkLimits* out) const {
    out->totalInk = most / 655.35;
    out->blackMax = black / 655.35;
    out->lowestSum = least / 655.35;
  }
};

// Reachable input range of a version 2 table: every input-table entry index
// read on all three channels at once.
void inputRange(const csICCmftTag& tag, uint32_t lowest[3], uint32_t highest[3]) {
  const uint32_t entries = tag.numInputEntries();
  for (uint32_t e = 0; e < entries && e <= 65535; ++e) {
    const uint16_t index[3] = {uint16_t(e), uint16_t(e), uint16_t(e)};
    uint16_t v[3] = {0, 0, 0};
    tag.getInputEntries(index, v);
    for (int d = 0; d < 3; ++d) {
      lowest[d] = std::min<uint32_t>(lowest[d], v[d]);
      highest[d] = std::max<uint32_t>(highest[d], v[d]);
    }
  }
}

// Reachable input range of a version 4 table through its evaluator. Without
// a matrix each channel's steps see only that channel: the diagonal (v, v,
// v) over every 16-bit value is the whole range. A matrix mixes the
// channels: the input lattice, where monotone curves around the matrix take
// their extremes.
void inputRange(csICCmftInterpolator& interp, const csICCmABTag& tag, uint32_t lowest[3],
                uint32_t highest[3]) {
  std::vector<uint16_t> px;
  if (tag.has(csICCmABTag::MATRIX)) {
    px = inputLattice();
  } else {
    px.resize(size_t(65536) * 3);
    for (size_t v = 0; v < 65536; ++v) px[3 * v] = px[3 * v + 1] = px[3 * v + 2] = uint16_t(v);
  }
  const size_t count = px.size() / 3;
  interp.inputCurves(px.data(), px.data(), count, 3, 3);
  for (size_t i = 0; i < count; ++i)
    for (int d = 0; d < 3; ++d) {
      lowest[d] = std::min<uint32_t>(lowest[d], px[3 * i + d]);
      highest[d] = std::max<uint32_t>(highest[d], px[3 * i + d]);
    }
}

// A version 4 table without a CLUT has no nodes: the whole table on the
// input lattice instead.
void latticeSums(csICCmftInterpolator& interp, unsigned nOut, Sums& sums) {
  std::vector<uint16_t> in = inputLattice();
  const size_t count = in.size() / 3;
  std::vector<uint16_t> out(count * nOut);
  interp.convert(in.data(), out.data(), count, 3, nOut);
  for (size_t i = 0; i < count; ++i) sums.add(&out[i * nOut], nOut);
}

}  // namespace

int computeInkLimits(csICCmftInterpolator* interp, InkLimits* out) {
  resetVectorState();
  if (!interp || !interp->isValid() || !out) return -1;
  const uint32_t nIn = interp->numInputChannels();
  const uint32_t nOut = interp->numOutputChannels();
  if (nIn != 3 || nOut < 1 || nOut > MAX_OUT) return -1;

  GridView grid;
  uint32_t lowest[3] = {65535, 65535, 65535};
  uint32_t highest[3] = {0, 0, 0};
  if (const csICCmftTag* tag = interp->tag()) {
    if (!tag->isValid() || tag->numInputChannels() != nIn || tag->numOutputChannels() != nOut ||
        tag->numInputEntries() == 0)
      return -1;
    grid.v2 = tag;
    inputRange(*tag, lowest, highest);
  } else if (auto* mab = dynamic_cast<csICCmABInterpolator*>(interp)) {
    const csICCmABTag* tag = mab->mabTag();
    if (!tag || !tag->isValid()) return -1;
    if (!tag->has(csICCmABTag::CLUT)) {
      Sums sums;
      latticeSums(*interp, nOut, sums);
      sums.store(out);
      return 0;
    }
    grid.v4 = tag;
    inputRange(*interp, *tag, lowest, highest);
  } else {
    return -1;
  }
  uint32_t lo[3], hi[3];
  for (unsigned d = 0; d < 3; ++d) {
    const int32_t g = grid.points(d);
    if (g < 1) return -1;
    lo[d] = uint32_t(double(g - 1) * lowest[d] / 65535.0 + 0.5);
    hi[d] = uint32_t(double(g - 1) * highest[d] / 65535.0 + 0.5);
  }

  // One row of the last (fastest) dimension at a time through the output side.
  const uint32_t rowLength = hi[2] - lo[2] + 1;
  std::vector<uint16_t> row(size_t(rowLength) * nOut);
  Sums sums;
  for (uint32_t i0 = lo[0]; i0 <= hi[0]; ++i0) {
    for (uint32_t i1 = lo[1]; i1 <= hi[1]; ++i1) {
      for (uint32_t k = 0; k < rowLength; ++k) {
        const uint16_t coords[3] = {uint16_t(i0), uint16_t(i1), uint16_t(lo[2] + k)};
        grid.node(coords, row.data() + size_t(k) * nOut);
      }
      interp->outputCurves(row.data(), row.data(), rowLength, nOut, nOut);
      for (uint32_t k = 0; k < rowLength; ++k) sums.add(row.data() + size_t(k) * nOut, nOut);
    }
  }
  sums.store(out);
  return 0;
}

int computeInkLimits(csICCTag* tag, InkLimits* out) {
  if (!tag || !out) return -1;
  const std::unique_ptr<csICCmftInterpolator> interp(csICCmftInterpolator::create(tag));
  return computeInkLimits(interp.get(), out);
}

int computeInkLimits(csICCmftTag* tag, InkLimits* out) {
  return computeInkLimits(static_cast<csICCTag*>(tag), out);
}

int computeInkLimits(csICCmftTag* tag, double* totalInk, double* blackMax) {
  if (!totalInk || !blackMax) return -1;
  InkLimits limits;
  if (computeInkLimits(tag, &limits) != 0) return -1;
  *totalInk = limits.totalInk;
  *blackMax = limits.blackMax;
  return 0;
}

double shownTotalInk(const InkLimits& limits, const DeviceKind& device) {
  if (device.complementOfInk && device.channels == 1) return 100.0 - limits.lowestSum;
  return limits.totalInk;
}
