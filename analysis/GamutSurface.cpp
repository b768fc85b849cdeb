#include "GamutSurface.h"

#include <algorithm>
#include <cmath>

#include "LabConverter.h"
#include "UnionBoundary.h"
#include "VectorState.h"
#include "csICCCodec.h"
#include "csICCmABTag.h"
#include "csICCmftTag.h"

namespace {

constexpr int MIN_CHANNELS = 3;
constexpr int MAX_CHANNELS = 6;
constexpr int MIN_CELLS = 32;
constexpr int MAX_GRID = 129;
constexpr size_t SAMPLE_BUDGET = 60000;  // for devices with more than four channels

GamutSurface failed(GamutSurface s, const std::string& why) {
  s.valid = false;
  s.error = why;
  return s;
}

// The squares of the device cube: two free channels p < q, every other
// channel at 0 or 100 % (bit k of `fixedBits` for the k-th of them, in
// channel order).
struct Square {
  int p, q;
  unsigned fixedBits;
};

std::vector<int> otherChannels(int channels, std::initializer_list<int> free) {
  std::vector<int> out;
  for (int c = 0; c < channels; ++c)
    if (std::find(free.begin(), free.end(), c) == free.end()) out.push_back(c);
  return out;
}

// Shell index of the facet with free channels p < q < r and the others at
// the given values (a bit per channel, channel order).
class FacetIndex {
 public:
  explicit FacetIndex(int channels) : channels_(channels) {
    for (int p = 0; p < channels; ++p)
      for (int q = p + 1; q < channels; ++q)
        for (int r = q + 1; r < channels; ++r) triples_.push_back(p * 64 + q * 8 + r);
  }
  int count() const { return int(triples_.size()) << (channels_ - 3); }
  int of(int p, int q, int r, unsigned channelBits) const {
    int sorted[3] = {p, q, r};
    std::sort(sorted, sorted + 3);
    const int key = sorted[0] * 64 + sorted[1] * 8 + sorted[2];
    const int triple = int(std::find(triples_.begin(), triples_.end(), key) - triples_.begin());
    unsigned bits = 0;
    int k = 0;
    for (int c = 0; c < channels_; ++c) {
      if (c == sorted[0] || c == sorted[1] || c == sorted[2]) continue;
      bits |= ((channelBits >> c) & 1u) << k++;
    }
    return (triple << (channels_ - 3)) | int(bits);
  }

 private:
  int channels_;
  std::vector<int> triples_;
};

// Every square's n x n samples (stored square by square, row by row)
// thinned to m x m cells, m as large as `maxTriangles` allows.
TriangleMesh thinnedSquares(const std::vector<Point3>& samples, size_t squares, int n,
                            int maxTriangles) {
  TriangleMesh shell;
  int m = n - 1;
  while (m > 1 && squares * size_t(m) * size_t(m) * 2 > size_t(maxTriangles)) --m;
  std::vector<size_t> index(size_t(m) + 1);
  for (int i = 0; i <= m; ++i) index[size_t(i)] = size_t(std::lround(double(i) * (n - 1) / m));
  const size_t side = size_t(m) + 1;
  shell.vertices.reserve(squares * side * side);
  shell.triangles.reserve(squares * size_t(m) * size_t(m) * 2);
  for (size_t sq = 0; sq < squares; ++sq) {
    const size_t from = sq * size_t(n) * size_t(n);
    const int base = int(shell.vertices.size());
    for (size_t i = 0; i < side; ++i)
      for (size_t j = 0; j < side; ++j)
        shell.vertices.push_back(samples[from + index[i] * size_t(n) + index[j]]);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) {
        const int v00 = base + i * int(side) + j, v10 = v00 + int(side), v11 = v10 + 1,
                  v01 = v00 + 1;
        shell.triangles.push_back({v00, v10, v11});
        shell.triangles.push_back({v00, v11, v01});
      }
  }
  return shell;
}

}  // namespace

namespace {

// Grid points along the first input of the converter's table, of either
// table type; 0 for the tone-curve paths.
int tableGridPoints(const csICCProfileConverter& conv) {
  if (const csICCmftTag* v2 = conv.table()) return v2->numGridPoints(0);
  if (const auto* v4 = dynamic_cast<const csICCmABTag*>(conv.tableTag()))
    return v4->numGridPoints(0);
  return 0;
}

}  // namespace

int defaultDeviceGrid(int tableGrid) {
  if (tableGrid < 2) return MIN_CELLS + 1;
  const int cells = tableGrid - 1;
  const int multiple = (MIN_CELLS + cells - 1) / cells;
  return std::min(MAX_GRID, cells * multiple + 1);
}

GamutSurface buildGamutSurface(csICCProfile& profile, int intent,
                               const GamutSurfaceOptions& options) {
  resetVectorState();
  GamutSurface s;
  s.intent = intent;
  if (intent < 0 || intent > 9) return failed(s, "intent must be 0 to 9");
  if (!(options.latticeStep > 0) || !std::isfinite(options.latticeStep))
    return failed(s, "lattice step must be positive");
  if (options.whiteMode != csICCProfileConverter::RELATIVE &&
      options.whiteMode != csICCProfileConverter::ABSOLUTE)
    return failed(s, "white mode must be 0 or 1");
  // Lab whatever the connection space: XYZ is taken to Lab on D50.
  LabConverter conv(&profile, csICCProfileConverter::A2B, intent, options.whiteMode);
  if (conv.prepare() != 0) return failed(s, "no proofing table for this intent");
  const int channels = conv.numInputChannels();
  const icSig pcs = *conv.outputSpace();
  if (conv.numOutputChannels() != 3 || (pcs != makeSig("XYZ ") && pcs != makeSig("Lab ")))
    return failed(s, "the proofing table does not give Lab or XYZ");
  if (channels == 1) {
    // The device's darkest and lightest colour: the ends of its segment.
    double ends[2] = {0.0, 65535.0}, lab[6];
    conv.convert(ends, lab, 2, 1, 3);
    s.channels = 1;
    s.neutralAxis = true;
    s.axisLightness[0] = lab[0] * 100.0 / 65535.0;
    s.axisLightness[1] = lab[3] * 100.0 / 65535.0;
    return failed(s, "a gray device has no gamut volume: its colours lie on the neutral axis");
  }
  if (channels < MIN_CHANNELS || channels > MAX_CHANNELS)
    return failed(s, "gamut solids are computed for devices with 3 to 6 channels");
  s.channels = channels;

  std::vector<Square> squares;
  for (int p = 0; p < channels; ++p)
    for (int q = p + 1; q < channels; ++q)
      for (unsigned bits = 0; bits < (1u << (channels - 2)); ++bits)
        squares.push_back({p, q, bits});

  int n = options.deviceGrid;
  if (n == 0) n = defaultDeviceGrid(tableGridPoints(conv));
  n = std::max(2, std::min(MAX_GRID, n));
  if (channels > 4)
    while (n > 2 && squares.size() * size_t(n) * size_t(n) > SAMPLE_BUDGET) --n;
  s.deviceGrid = n;

  // Device values of every square's grid, converted in one block.
  const size_t perSquare = size_t(n) * size_t(n);
  const size_t count = squares.size() * perSquare;
  std::vector<double> device(count * size_t(channels)), pcsValues(count * 3);
  for (size_t sq = 0; sq < squares.size(); ++sq) {
    const Square& square = squares[sq];
    const std::vector<int> fixed = otherChannels(channels, {square.p, square.q});
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double* d =
            &device[(sq * perSquare + size_t(i) * size_t(n) + size_t(j)) * size_t(channels)];
        d[square.p] = 65535.0 * i / (n - 1);
        d[square.q] = 65535.0 * j / (n - 1);
        for (size_t k = 0; k < fixed.size(); ++k)
          d[fixed[k]] = ((square.fixedBits >> k) & 1u) ? 65535.0 : 0.0;
      }
  }
  conv.convert(device.data(), pcsValues.data(), unsigned(count), unsigned(channels), 3);

  ShellSet set;
  set.vertices.resize(count);
  for (size_t i = 0; i < count; ++i)
    set.vertices[i] = {pcsValues[3 * i] * 100.0 / 65535.0, pcsValues[3 * i + 1] / 257.0 - 128.0,
                       pcsValues[3 * i + 2] / 257.0 - 128.0};
  for (const Point3& v : set.vertices)
    for (double c : v)
      if (!std::isfinite(c))
        return failed(s, "the proofing table gives colours that are not finite");

  if (options.shellTriangles > 0)
    s.shell = thinnedSquares(set.vertices, squares.size(), n, options.shellTriangles);

  // Each square bounds the facets got by freeing one of its fixed channels.
  // Within such a facet (free channels in increasing order) the square is
  // the face where the freed channel c sits at 0 or 100 %; the square's own
  // orientation (p, q) is outward there when det(e_p, e_q, outward) > 0.
  const FacetIndex facets(channels);
  set.shells = facets.count();
  set.patches.resize(squares.size());
  for (size_t sq = 0; sq < squares.size(); ++sq) {
    const Square& square = squares[sq];
    const std::vector<int> fixed = otherChannels(channels, {square.p, square.q});
    unsigned channelBits = 0;
    for (size_t k = 0; k < fixed.size(); ++k)
      channelBits |= ((square.fixedBits >> k) & 1u) << fixed[k];
    for (int c : fixed) {
      const int parity = (c > square.p && c < square.q) ? -1 : 1;
      const int outward = ((channelBits >> c) & 1u) ? 1 : -1;
      set.patches[sq].push_back({facets.of(square.p, square.q, c, channelBits), parity * outward});
    }
    const int base = int(sq * perSquare);
    for (int i = 0; i + 1 < n; ++i)
      for (int j = 0; j + 1 < n; ++j) {
        const int v00 = base + i * n + j, v10 = v00 + n, v11 = v00 + n + 1, v01 = v00 + 1;
        set.triangles.push_back({v00, v10, v11});
        set.triangles.push_back({v00, v11, v01});
        set.patchOf.push_back(int(sq));
        set.patchOf.push_back(int(sq));
      }
  }

  UnionBoundaryStats stats;
  s.mesh = meshUnionBoundary(set, options.latticeStep, &stats, options.latticeLimits);
  s.latticeStep = stats.step;
  if (s.mesh.triangles.empty()) return failed(s, "the proofing table encloses no volume");
  s.volume = enclosedVolume(s.mesh);
  s.valid = true;
  return s;
}
