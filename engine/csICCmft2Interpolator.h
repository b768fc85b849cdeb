#ifndef CSICCMFT2INTERPOLATOR_H
#define CSICCMFT2INTERPOLATOR_H

// Interpolator for lut16 ('mft2') tags. The 16-bit path uses no floating
// point and allocates nothing per call: the tag's tables are turned to host
// order once, curves are single lookups in 65536-entry tables, and the grid
// step is integer simplex interpolation with 16.16 positions (see Cell). The
// kernels themselves, vector and scalar, are the base class's.

#include <cstring>

#include "csICCmftInterpolator.h"

class csICCmft2Tag;

class csICCmft2Interpolator : public csICCmftInterpolator {
 public:
  // How a lut16 grid cell is located, loaded and rounded:
  //
  //   h = (g-1) v + (((g-1) v) >> 16), cell = h >> 16 (at most g-2),
  //   fraction f = h - cell * 65536 (so v = 65535 keeps 1/65536 on the lower
  //   corner), weights 65536 - f1, f1 - f2, ..., fn over the fractions sorted
  //   largest first; they always sum to 65536.
  //
  // Rounding: three and four inputs sum every corner first,
  // acc = (sum C w + 128) >> 8, out = (acc + 128) >> 8 (the sum fits 32
  // bits); other input counts round each corner,
  // acc = sum over corners ((C w + 128) >> 8), out = (acc + 128) >> 8.
  struct Cell {
    static constexpr bool BYTE_ENTRIES = false;
    static constexpr uint32_t ONE = 65536;
    static uint32_t locate(uint32_t v, uint32_t gm1, uint32_t* f) {
      const uint32_t t = gm1 * v;
      const uint32_t h = t + (t >> 16);
      uint32_t cell = h >> 16;
      if (cell >= gm1) cell = gm1 - 1;
      *f = h - (cell << 16);
      return cell;
    }
    // Host-order entry k of the grid point at `point`.
    static uint32_t load(const uint8_t* point, uint32_t k) {
      uint16_t v;
      std::memcpy(&v, point + 2 * k, 2);
      return v;
    }
    static uint16_t round(uint32_t sum) { return uint16_t((((sum + 128) >> 8) + 128) >> 8); }
    static uint32_t term(uint32_t entry, uint32_t w) { return (entry * w + 128) >> 8; }
    static uint16_t roundTerms(uint32_t acc) { return uint16_t((acc + 128) >> 8); }
  };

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
  csICCmft2Tag* tag2_;
};

#endif
