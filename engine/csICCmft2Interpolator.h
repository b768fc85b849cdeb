#ifndef CSICCMFT2INTERPOLATOR_H
#define CSICCMFT2INTERPOLATOR_H

// Interpolator for lut16 ('mft2') tags. The 16-bit path uses no floating
// point and allocates nothing per call: the tag's tables are turned to host
// order once, curves are single lookups in 65536-entry tables, and the grid
// step is integer simplex interpolation with 16.16 positions:
//
//   h = (g-1) v + (((g-1) v) >> 16), cell = h >> 16 (at most g-2),
//   fraction f = h - cell * 65536 (so v = 65535 keeps 1/65536 on the lower
//   corner), weights 65536 - f1, f1 - f2, ..., fn over the fractions sorted
//   largest first; they always sum to 65536.
//
// Rounding: three and four inputs (dedicated kernels) sum every corner first,
// acc = (sum C w + 128) >> 8, out = (acc + 128) >> 8; other input counts round
// each corner, acc = sum over corners ((C w + 128) >> 8), out = (acc + 128) >> 8.
//
// Tables of 3 or 4 inputs and 3 or 4 outputs go eight pixels at a time
// through the AVX2 kernels of csICCmftSimplex where the CPU has them (same
// integer arithmetic); the scalar kernels take the rest.

#include "csICCmftInterpolator.h"

class csICCmft2Tag;

class csICCmft2Interpolator : public csICCmftInterpolator {
 public:
  // The tag must be a valid lut16 tag; otherwise isValid() is false (logged).
  explicit csICCmft2Interpolator(csICCmftTag* tag);
  ~csICCmft2Interpolator() override;

  using csICCmftInterpolator::interpolateGrid;
  void interpolateGrid(const uint16_t* in, uint16_t* out, size_t count, size_t inStride = 0,
                       size_t outStride = 0) override;
  int setup() override;

 protected:
  EntryKind entryKind() const override;
  void prepare16() override;

 private:
  template <unsigned NOUT>
  void kernel3(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
               size_t outStride) const;
  template <unsigned NOUT>
  void kernel4(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
               size_t outStride) const;
  void kernelN(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
               size_t outStride) const;

  csICCmft2Tag* tag2_;
  uint32_t gm1_[MAX_CHANNELS];  // grid points - 1 per dimension
};

#endif
