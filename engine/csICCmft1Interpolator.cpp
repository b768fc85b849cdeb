#include "csICCmft1Interpolator.h"

// The 16-bit grid step is defined as the double simplex step per pixel,
// rounded with floor(x + 0.5). Cell computes it in integers, exactly:
//
// With a 16-bit input v on an axis of g points, the double step's position
// p = (g-1) v / 65535 has the cell floor((g-1) v / 65535) (the division is
// exact when (g-1) v is a multiple of 65535, and otherwise at least 1/65535
// away from an integer, far beyond the rounding error) and the fraction
// r / 65535 with r = (g-1) v - 65535 cell; v = 65535 takes the top cell with
// r = 65535. The corner weights are then W / 65535 with integer W summing to
// 65535, and a byte entry b stands for 257 b, so the exact result is
// sum(b W) * 257 / 65535 = S / 255 with an integer S. S / 255 is never a
// half-integer (2 S would have to equal 255 times an odd number), so it is
// at least 1/510 from every rounding boundary, while the double step stays
// within about 1e-7 of it. Rounding S / 255 half up is therefore exactly what
// the double step rounds to: (S + 127) / 255 in integer division. Ties in the
// ordering of the fractions do not matter: equal fractions give the corner
// between them a weight of 0 either way.

csICCmft1Interpolator::csICCmft1Interpolator(csICCmftTag* tag) : csICCmftInterpolator(tag) {
  setup();
}

csICCmft1Interpolator::~csICCmft1Interpolator() {}

int csICCmft1Interpolator::setup() { return setupFrom(makeSig("mft1")); }

void csICCmft1Interpolator::interpolateGrid(const uint16_t* in, uint16_t* out, size_t count,
                                            size_t inStride, size_t outStride) {
  gridStep16<Cell>(in, out, count, inStride, outStride);
}
