#ifndef CSICCMFT1INTERPOLATOR_H
#define CSICCMFT1INTERPOLATOR_H

// Interpolator for lut8 ('mft1') tags. Curve tables are expanded from the byte
// entries (widened by 257). The 16-bit grid step evaluates each pixel through
// the double simplex step and rounds half up, so 16-bit and double results of
// one table differ by rounding only.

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
};

#endif
