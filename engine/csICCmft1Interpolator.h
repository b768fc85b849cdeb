#ifndef CSICCMFT1INTERPOLATOR_H
#define CSICCMFT1INTERPOLATOR_H

// Interpolator for lut8 ('mft1') tags. Curve tables are expanded from the byte
// entries (widened by 257). The 16-bit grid step gives the double simplex
// step's result rounded half up, so 16-bit and double results of one table
// differ by rounding only; it computes that value in exact integer
// arithmetic (see the .cpp for why the two agree everywhere), with AVX2
// kernels for 3 or 4 inputs and 3 or 4 outputs where the CPU has them.

#include "csICCmftInterpolator.h"

class csICCmft1Tag;

class csICCmft1Interpolator : public csICCmftInterpolator {
 public:
  // The tag must be a valid lut8 tag; otherwise isValid() is false (logged).
  explicit csICCmft1Interpolator(csICCmftTag* tag);
  ~csICCmft1Interpolator() override;

  using csICCmftInterpolator::interpolateGrid;
  void interpolateGrid(const uint16_t* in, uint16_t* out, size_t count, size_t inStride = 0,
                       size_t outStride = 0) override;
  int setup() override;

 protected:
  EntryKind entryKind() const override { return ENTRY_BYTE; }

 private:
  template <unsigned NOUT>
  void kernel3(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
               size_t outStride) const;
  template <unsigned NOUT>
  void kernel4(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
               size_t outStride) const;
  void kernelN(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
               size_t outStride) const;

  uint32_t gm1_[MAX_CHANNELS] = {0};  // grid points - 1 per dimension
};

#endif
