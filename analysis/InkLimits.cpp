#include "InkLimits.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "csICCmftInterpolator.h"
#include "csICCmftTag.h"

namespace {

// A separation table the routine can read: three inputs, three or more outputs.
bool readable(const csICCmftTag* tag) {
  if (!tag || !tag->isValid()) return false;
  const uint32_t nOut = tag->numOutputChannels();
  return tag->numInputChannels() == 3 && nOut >= 3 && nOut <= csICCmftTag::MAX_CHANNELS;
}

}  // namespace

int computeInkLimits(csICCmftInterpolator* interp, InkLimits* out) {
  if (!interp || !interp->isValid() || !out) return -1;
  csICCmftTag* tag = interp->tag();
  if (!readable(tag)) return -1;
  const uint32_t nOut = tag->numOutputChannels();

  // Reachable input range: every input-table entry index read on all three
  // channels at once.
  uint32_t lowest[3] = {65535, 65535, 65535};
  uint32_t highest[3] = {0, 0, 0};
  const uint32_t entries = tag->numInputEntries();
  for (uint32_t e = 0; e < entries && e <= 65535; ++e) {
    const uint16_t index[3] = {uint16_t(e), uint16_t(e), uint16_t(e)};
    uint16_t v[3] = {0, 0, 0};
    tag->getInputEntries(index, v);
    for (int d = 0; d < 3; ++d) {
      lowest[d] = std::min<uint32_t>(lowest[d], v[d]);
      highest[d] = std::max<uint32_t>(highest[d], v[d]);
    }
  }
  uint32_t lo[3], hi[3];
  for (unsigned d = 0; d < 3; ++d) {
    const int32_t g = tag->numGridPoints(d);
    if (g < 1 || entries == 0) return -1;
    lo[d] = uint32_t(double(g - 1) * lowest[d] / 65535.0 + 0.5);
    hi[d] = uint32_t(double(g - 1) * highest[d] / 65535.0 + 0.5);
  }

  // One row of the last (fastest) dimension at a time through the output curves.
  const uint32_t rowLength = hi[2] - lo[2] + 1;
  std::vector<uint16_t> row(size_t(rowLength) * nOut);
  uint32_t maxSum = 0;
  uint32_t maxBlack = 0;
  const bool black = nOut == 4;
  for (uint32_t i0 = lo[0]; i0 <= hi[0]; ++i0) {
    for (uint32_t i1 = lo[1]; i1 <= hi[1]; ++i1) {
      for (uint32_t k = 0; k < rowLength; ++k) {
        const uint16_t coords[3] = {uint16_t(i0), uint16_t(i1), uint16_t(lo[2] + k)};
        tag->getGridPoint(coords, row.data() + size_t(k) * nOut);
      }
      interp->outputCurves(row.data(), row.data(), rowLength, nOut, nOut);
      for (uint32_t k = 0; k < rowLength; ++k) {
        const uint16_t* p = row.data() + size_t(k) * nOut;
        uint32_t sum = uint32_t(p[0]) + p[1] + p[2];
        if (black) {
          sum += p[3];
          maxBlack = std::max<uint32_t>(maxBlack, p[3]);
        }
        maxSum = std::max(maxSum, sum);
      }
    }
  }
  out->totalInk = maxSum / 655.35;
  out->blackMax = maxBlack / 655.35;
  return 0;
}

int computeInkLimits(csICCmftTag* tag, InkLimits* out) {
  if (!out || !readable(tag)) return -1;
  const std::unique_ptr<csICCmftInterpolator> interp(csICCmftInterpolator::create(tag));
  return computeInkLimits(interp.get(), out);
}

int computeInkLimits(csICCmftTag* tag, double* totalInk, double* blackMax) {
  if (!totalInk || !blackMax) return -1;
  InkLimits limits;
  if (computeInkLimits(tag, &limits) != 0) return -1;
  *totalInk = limits.totalInk;
  *blackMax = limits.blackMax;
  return 0;
}
