#include "csICCmft1Interpolator.h"

// The 16-bit grid step is defined as the double simplex step per pixel,
// rounded with floor(x + 0.5). It is computed here in integers, exactly:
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

#include <cstring>

#include "csICCmftSimplex.h"

namespace {

// Cell index and fraction (in 65535ths) of v on an axis of gm1 + 1 points.
inline uint32_t locate8(uint32_t v, uint32_t gm1, uint32_t* r) {
  const uint32_t t = gm1 * v;
  uint32_t cell = t / 65535u;
  if (cell >= gm1) cell = gm1 - 1;
  *r = t - cell * 65535u;
  return cell;
}

// Larger fraction first, without a branch (equal fractions in either order).
inline void orderPair(uint32_t& fa, uint32_t& sa, uint32_t& fb, uint32_t& sb) {
  const bool swap = fb > fa;
  const uint32_t f0 = swap ? fb : fa, f1 = swap ? fa : fb;
  const uint32_t s0 = swap ? sb : sa, s1 = swap ? sa : sb;
  fa = f0, fb = f1, sa = s0, sb = s1;
}

inline uint16_t round255(uint32_t s) { return uint16_t((s + 127u) / 255u); }

}  // namespace

csICCmft1Interpolator::csICCmft1Interpolator(csICCmftTag* tag) : csICCmftInterpolator(tag) {
  setup();
}

csICCmft1Interpolator::~csICCmft1Interpolator() {}

int csICCmft1Interpolator::setup() {
  if (setupFrom(makeSig("mft1")) != 0) return -1;
  for (unsigned i = 0; i < MAX_CHANNELS; ++i)
    gm1_[i] = gridPoints_[i] > 0 ? uint32_t(gridPoints_[i] - 1) : 0;
  return 0;
}

void csICCmft1Interpolator::interpolateGrid(const uint16_t* in, uint16_t* out, size_t count,
                                            size_t inStride, size_t outStride) {
  if (!valid_) return;
  inStride = inStride ? inStride : nIn_;
  outStride = outStride ? outStride : nOut_;
  if ((nIn_ == 3 || nIn_ == 4) && (nOut_ == 3 || nOut_ == 4)) {
    // Groups of eight pixels by the vector kernel where the CPU has one.
    mftsimplex::Grid g;
    simplexGrid(gm1_, &g);
    const size_t done =
        mftsimplex::lut8Simplex(nIn_, nOut_, g, in, out, count, inStride, outStride);
    in += done * inStride;
    out += done * outStride;
    count -= done;
  }
  if (nIn_ == 3) {
    if (nOut_ == 3) return kernel3<3>(in, out, count, inStride, outStride);
    if (nOut_ == 4) return kernel3<4>(in, out, count, inStride, outStride);
    return kernel3<0>(in, out, count, inStride, outStride);
  }
  if (nIn_ == 4) {
    if (nOut_ == 3) return kernel4<3>(in, out, count, inStride, outStride);
    if (nOut_ == 4) return kernel4<4>(in, out, count, inStride, outStride);
    return kernel4<0>(in, out, count, inStride, outStride);
  }
  kernelN(in, out, count, inStride, outStride);
}

template <unsigned NOUT>
void csICCmft1Interpolator::kernel3(const uint16_t* in, uint16_t* out, size_t count,
                                    size_t inStride, size_t outStride) const {
  const uint32_t n = NOUT ? NOUT : nOut_;
  const uint8_t* grid = gridData_;
  const uint32_t g0 = gm1_[0], g1 = gm1_[1], g2 = gm1_[2];
  const uint32_t s0 = stride_[0], s1 = stride_[1], s2 = stride_[2];
  for (size_t p = 0; p < count; ++p, in += inStride, out += outStride) {
    uint32_t ra, rb, rc;
    const uint8_t* c0 = grid + locate8(in[0], g0, &ra) * s0 + locate8(in[1], g1, &rb) * s1 +
                        locate8(in[2], g2, &rc) * s2;
    uint32_t sa = s0, sb = s1, sc = s2;
    orderPair(ra, sa, rb, sb);
    orderPair(rb, sb, rc, sc);
    orderPair(ra, sa, rb, sb);
    const uint8_t* c1 = c0 + sa;
    const uint8_t* c2 = c1 + sb;
    const uint8_t* c3 = c2 + sc;
    const uint32_t w0 = 65535 - ra, w1 = ra - rb, w2 = rb - rc, w3 = rc;
    for (uint32_t k = 0; k < n; ++k)
      out[k] = round255(c0[k] * w0 + c1[k] * w1 + c2[k] * w2 + c3[k] * w3);
  }
}

template <unsigned NOUT>
void csICCmft1Interpolator::kernel4(const uint16_t* in, uint16_t* out, size_t count,
                                    size_t inStride, size_t outStride) const {
  const uint32_t n = NOUT ? NOUT : nOut_;
  const uint8_t* grid = gridData_;
  for (size_t p = 0; p < count; ++p, in += inStride, out += outStride) {
    uint32_t r[4], s[4];
    const uint8_t* c0 = grid;
    for (unsigned d = 0; d < 4; ++d) {
      c0 += locate8(in[d], gm1_[d], &r[d]) * stride_[d];
      s[d] = stride_[d];
    }
    orderPair(r[0], s[0], r[1], s[1]);
    orderPair(r[2], s[2], r[3], s[3]);
    orderPair(r[0], s[0], r[2], s[2]);
    orderPair(r[1], s[1], r[3], s[3]);
    orderPair(r[1], s[1], r[2], s[2]);
    const uint8_t* c1 = c0 + s[0];
    const uint8_t* c2 = c1 + s[1];
    const uint8_t* c3 = c2 + s[2];
    const uint8_t* c4 = c3 + s[3];
    const uint32_t w0 = 65535 - r[0], w1 = r[0] - r[1], w2 = r[1] - r[2], w3 = r[2] - r[3],
                   w4 = r[3];
    for (uint32_t k = 0; k < n; ++k)
      out[k] = round255(c0[k] * w0 + c1[k] * w1 + c2[k] * w2 + c3[k] * w3 + c4[k] * w4);
  }
}

void csICCmft1Interpolator::kernelN(const uint16_t* in, uint16_t* out, size_t count,
                                    size_t inStride, size_t outStride) const {
  for (size_t p = 0; p < count; ++p, in += inStride, out += outStride) {
    uint32_t r[MAX_CHANNELS] = {0}, s[MAX_CHANNELS] = {0};
    const uint8_t* c = gridData_;
    for (uint32_t d = 0; d < nIn_; ++d) {
      uint32_t rd;
      c += uint64_t(locate8(in[d], gm1_[d], &rd)) * stride_[d];
      insertByFraction(r, s, d, rd, stride_[d]);
    }
    uint32_t acc[MAX_CHANNELS];
    const uint32_t w0 = 65535 - r[0];
    for (uint32_t k = 0; k < nOut_; ++k) acc[k] = c[k] * w0;
    for (uint32_t i = 0; i < nIn_; ++i) {
      c += s[i];
      const uint32_t w = r[i] - (i + 1 < nIn_ ? r[i + 1] : 0);
      for (uint32_t k = 0; k < nOut_; ++k) acc[k] += c[k] * w;
    }
    for (uint32_t k = 0; k < nOut_; ++k) out[k] = round255(acc[k]);
  }
}
