#include "csICCmft1Interpolator.h"

csICCmft1Interpolator::csICCmft1Interpolator(csICCmftTag* tag) : csICCmftInterpolator(tag) { setup(); }

csICCmft1Interpolator::~csICCmft1Interpolator() {}

int csICCmft1Interpolator::setup() { return setupFrom(makeSig("mft1")); }

void csICCmft1Interpolator::interpolateGrid(const uint16_t* in, uint16_t* out, size_t count,
                                            size_t inStride, size_t outStride) {
  if (!valid_) return;
  inStride = inStride ? inStride : nIn_;
  outStride = outStride ? outStride : nOut_;
  double x[MAX_CHANNELS];
  uint16_t r[MAX_CHANNELS];
  for (size_t p = 0; p < count; ++p, in += inStride, out += outStride) {
    for (uint32_t d = 0; d < nIn_; ++d) x[d] = in[d];
    gridPixelRounded(x, r, ENTRY_BYTE);
    for (uint32_t o = 0; o < nOut_; ++o) out[o] = r[o];
  }
}
