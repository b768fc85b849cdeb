#include "csICCmft2Interpolator.h"

#include <cstring>

#include "csICCmftSimplex.h"

#include "csICCLog.h"
#include "csICCmft2Tag.h"

namespace {

// Host-order grid entry at byte address p.
inline uint32_t ld(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Cell index and 16-bit fraction of v on an axis of gm1 + 1 points.
inline uint32_t locate(uint32_t v, uint32_t gm1, uint32_t* f) {
  const uint32_t t = gm1 * v;
  const uint32_t h = t + (t >> 16);
  uint32_t cell = h >> 16;
  if (cell >= gm1) cell = gm1 - 1;
  *f = h - (cell << 16);
  return cell;
}

// Orders two (fraction, stride) pairs larger fraction first, without a
// branch: random pixels make the order unpredictable. Equal fractions may end
// up either way; the weight between them is 0, so the result is the same.
inline void orderPair(uint32_t& fa, uint32_t& sa, uint32_t& fb, uint32_t& sb) {
  const bool swap = fb > fa;
  const uint32_t f0 = swap ? fb : fa, f1 = swap ? fa : fb;
  const uint32_t s0 = swap ? sb : sa, s1 = swap ? sa : sb;
  fa = f0, fb = f1, sa = s0, sb = s1;
}

}  // namespace

csICCmft2Interpolator::csICCmft2Interpolator(csICCmftTag* tag)
    : csICCmftInterpolator(tag), tag2_(nullptr) {
  for (unsigned i = 0; i < MAX_CHANNELS; ++i) gm1_[i] = 0;
  setup();
}

csICCmft2Interpolator::~csICCmft2Interpolator() {}

int csICCmft2Interpolator::setup() {
  tag2_ = nullptr;
  if (setupFrom(makeSig("mft2")) != 0) return -1;
  tag2_ = dynamic_cast<csICCmft2Tag*>(tag_);
  if (!tag2_) {
    // An 'mft2' block held by some other class: its byte order is unknown.
    valid_ = false;
    logError("tag mismatch", "tag '%4s' holds lut16 data but is not a lut16 tag object",
             SigText(tag_->signature()).text);
    return -1;
  }
  for (unsigned i = 0; i < MAX_CHANNELS; ++i)
    gm1_[i] = gridPoints_[i] > 0 ? uint32_t(gridPoints_[i] - 1) : 0;
  return 0;
}

csICCmftInterpolator::EntryKind csICCmft2Interpolator::entryKind() const {
  return tag2_ && tag2_->nativeOrder() ? ENTRY_HOST : ENTRY_BIG_ENDIAN;
}

void csICCmft2Interpolator::prepare16() {
  if (tag2_) tag2_->toNativeOrder();
}

void csICCmft2Interpolator::interpolateGrid(const uint16_t* in, uint16_t* out, size_t count,
                                            size_t inStride, size_t outStride) {
  if (!valid_) return;
  prepare16();
  inStride = inStride ? inStride : nIn_;
  outStride = outStride ? outStride : nOut_;
  if ((nIn_ == 3 || nIn_ == 4) && (nOut_ == 3 || nOut_ == 4)) {
    // Groups of eight pixels by the vector kernel where the CPU has one.
    mftsimplex::Grid g;
    simplexGrid(gm1_, &g);
    const size_t done =
        mftsimplex::lut16Simplex(nIn_, nOut_, g, in, out, count, inStride, outStride);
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

// Tetrahedral: one of six tetrahedra, picked by ordering the three fractions.
template <unsigned NOUT>
void csICCmft2Interpolator::kernel3(const uint16_t* in, uint16_t* out, size_t count,
                                    size_t inStride, size_t outStride) const {
  const uint32_t n = NOUT ? NOUT : nOut_;
  const uint8_t* grid = gridData_;
  const uint32_t g0 = gm1_[0], g1 = gm1_[1], g2 = gm1_[2];
  const uint32_t s0 = stride_[0], s1 = stride_[1], s2 = stride_[2];
  for (size_t p = 0; p < count; ++p, in += inStride, out += outStride) {
    uint32_t fx, fy, fz;
    const uint8_t* c0 = grid + locate(in[0], g0, &fx) * s0 + locate(in[1], g1, &fy) * s1 +
                        locate(in[2], g2, &fz) * s2;
    uint32_t fa = fx, fb = fy, fc = fz, sa = s0, sb = s1, sc = s2;
    orderPair(fa, sa, fb, sb);
    orderPair(fb, sb, fc, sc);
    orderPair(fa, sa, fb, sb);
    const uint8_t* c1 = c0 + sa;
    const uint8_t* c2 = c1 + sb;
    const uint8_t* c3 = c2 + sc;
    const uint32_t w0 = 65536 - fa, w1 = fa - fb, w2 = fb - fc, w3 = fc;
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t acc = (ld(c0 + 2 * k) * w0 + ld(c1 + 2 * k) * w1 + ld(c2 + 2 * k) * w2 +
                            ld(c3 + 2 * k) * w3 + 128) >>
                           8;
      out[k] = uint16_t((acc + 128) >> 8);
    }
  }
}

// Four inputs: one of 24 simplices, by sorting the four fractions.
template <unsigned NOUT>
void csICCmft2Interpolator::kernel4(const uint16_t* in, uint16_t* out, size_t count,
                                    size_t inStride, size_t outStride) const {
  const uint32_t n = NOUT ? NOUT : nOut_;
  const uint8_t* grid = gridData_;
  for (size_t p = 0; p < count; ++p, in += inStride, out += outStride) {
    uint32_t f[4], s[4];
    const uint8_t* c0 = grid;
    for (unsigned d = 0; d < 4; ++d) {
      c0 += locate(in[d], gm1_[d], &f[d]) * stride_[d];
      s[d] = stride_[d];
    }
    // Sorting network for four.
    orderPair(f[0], s[0], f[1], s[1]);
    orderPair(f[2], s[2], f[3], s[3]);
    orderPair(f[0], s[0], f[2], s[2]);
    orderPair(f[1], s[1], f[3], s[3]);
    orderPair(f[1], s[1], f[2], s[2]);
    const uint8_t* c1 = c0 + s[0];
    const uint8_t* c2 = c1 + s[1];
    const uint8_t* c3 = c2 + s[2];
    const uint8_t* c4 = c3 + s[3];
    const uint32_t w0 = 65536 - f[0], w1 = f[0] - f[1], w2 = f[1] - f[2], w3 = f[2] - f[3],
                   w4 = f[3];
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t acc = (ld(c0 + 2 * k) * w0 + ld(c1 + 2 * k) * w1 + ld(c2 + 2 * k) * w2 +
                            ld(c3 + 2 * k) * w3 + ld(c4 + 2 * k) * w4 + 128) >>
                           8;
      out[k] = uint16_t((acc + 128) >> 8);
    }
  }
}

// Any input count: per-corner rounding, corners of zero weight are not read.
void csICCmft2Interpolator::kernelN(const uint16_t* in, uint16_t* out, size_t count,
                                    size_t inStride, size_t outStride) const {
  for (size_t p = 0; p < count; ++p, in += inStride, out += outStride) {
    uint32_t f[MAX_CHANNELS] = {0}, s[MAX_CHANNELS] = {0};
    const uint8_t* c = gridData_;
    for (uint32_t d = 0; d < nIn_; ++d) {
      uint32_t fd;
      c += locate(in[d], gm1_[d], &fd) * stride_[d];
      insertByFraction(f, s, d, fd, stride_[d]);
    }
    uint32_t acc[MAX_CHANNELS];
    const uint32_t w0 = 65536 - f[0];
    for (uint32_t k = 0; k < nOut_; ++k) acc[k] = (ld(c + 2 * k) * w0 + 128) >> 8;
    for (uint32_t i = 0; i < nIn_; ++i) {
      c += s[i];
      const uint32_t w = f[i] - (i + 1 < nIn_ ? f[i + 1] : 0);
      if (w == 0) continue;
      for (uint32_t k = 0; k < nOut_; ++k) acc[k] += (w * ld(c + 2 * k) + 128) >> 8;
    }
    for (uint32_t k = 0; k < nOut_; ++k) out[k] = uint16_t((acc[k] + 128) >> 8);
  }
}
