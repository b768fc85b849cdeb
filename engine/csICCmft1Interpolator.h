#ifndef CSICCMFT1INTERPOLATOR_H
#define CSICCMFT1INTERPOLATOR_H

// Interpolator for lut8 ('mft1') tags. Curve tables are expanded from the byte
// entries (widened by 257). The 16-bit grid step gives the double simplex
// step's result rounded half up, so 16-bit and double results of one table
// differ by rounding only; it computes that value in exact integer
// arithmetic (see Cell and the .cpp for why the two agree everywhere). The
// kernels themselves, vector and scalar, are the base class's.

#include <cstring>

#include "csICCmftInterpolator.h"

class csICCmft1Tag;

class csICCmft1Interpolator : public csICCmftInterpolator {
 public:
  // How a lut8 grid cell is located, loaded and rounded. Positions are in
  // 65535ths: on an axis of gm1 + 1 points, v lies in cell
  // floor(gm1 v / 65535) (at most gm1 - 1) with the remainder as fraction,
  // the corner weights sum to 65535, and a byte entry b stands for 257 b, so
  // the exact double result is sum(b w) / 255: rounded half up by
  // (sum + 127) / 255.
  struct Cell {
    static constexpr bool BYTE_ENTRIES = true;
    static constexpr uint32_t ONE = 65535;
    static uint32_t locate(uint32_t v, uint32_t gm1, uint32_t* f) {
      const uint32_t t = gm1 * v;
      uint32_t cell = t / 65535u;
      if (cell >= gm1) cell = gm1 - 1;
      *f = t - cell * 65535u;
      return cell;
    }
    static uint32_t load(const uint8_t* point, uint32_t k) { return point[k]; }
    // Sum of entry x weight over every corner (below 2^24).
    static uint16_t round(uint32_t sum) { return uint16_t((sum + 127u) / 255u); }
    // Other input counts: the same sum, one corner at a time.
    static uint32_t term(uint32_t entry, uint32_t w) { return entry * w; }
    static uint16_t roundTerms(uint32_t acc) { return round(acc); }
  };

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
