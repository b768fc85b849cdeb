#ifndef CSICCMFTFUSEDPATH_H
#define CSICCMFTFUSEDPATH_H

// The 16-bit interleaved pipeline of a lookup-table interpolator (matrix,
// input curves, grid, output curves, with the converter's Lab re-encodings
// folded in) as one pass over the buffers, and the reference forms it is
// checked against. csICCmftInterpolator's convert16, convertReference and
// interpolateGridReference are these.
//
// Fused: where the CPU and the shape allow (3 or 4 inputs and outputs, no
// matrix), groups of eight pixels through the vector pipeline of
// csICCmftSimplex; the rest in blocks of pixels through the input steps into a
// small packed buffer, the table's grid kernel, and the output steps straight
// into `out`. The input buffer is only read. Buffers that share memory, or
// curve tables that could not be built, take the steps one after another over
// the whole buffer, as defined.
//
// Reference: every step a separate pass over the whole buffer; the lut8 grid
// through the double simplex per pixel, rounded half up; the lut16 grid by
// the plain N-dimensional integer simplex. Slow, and meant to be: they are
// what the fast paths must equal value for value.

#include <cstddef>
#include <cstdint>

#include "csICCPCS.h"

class csICCmftInterpolator;

class csICCmftFusedPath {
 public:
  // 0, or -1 (logged) on an interpolator that failed its setup.
  static int convert(csICCmftInterpolator& lut, uint16_t* in, uint16_t* out, size_t count,
                     size_t inStride, size_t outStride, bool v4ToV2In, bool v2ToV4Out);
  static int convertReference(csICCmftInterpolator& lut, uint16_t* in, uint16_t* out, size_t count,
                              size_t inStride, size_t outStride);
  static void gridReference(csICCmftInterpolator& lut, const uint16_t* in, uint16_t* out,
                            size_t count, size_t inStride, size_t outStride);

  // One input channel of n pixels, from src (every srcStride elements) to dst
  // (every dstStride): re-encoded from full-range to legacy Lab when `recode`
  // is set, then through the channel's expanded curve table (null: identity).
  template <typename S, typename D>
  static void inputChannel(const S* src, size_t srcStride, D* dst, size_t dstStride, size_t n,
                           const uint16_t* table, bool recode) {
    if (recode && table) {
      for (size_t p = 0; p < n; ++p)
        dst[p * dstStride] = table[lab16v4ToV2Value(uint16_t(src[p * srcStride]))];
    } else if (recode) {
      for (size_t p = 0; p < n; ++p)
        dst[p * dstStride] = lab16v4ToV2Value(uint16_t(src[p * srcStride]));
    } else if (table) {
      for (size_t p = 0; p < n; ++p) dst[p * dstStride] = table[src[p * srcStride]];
    } else {
      for (size_t p = 0; p < n; ++p) dst[p * dstStride] = D(src[p * srcStride]);
    }
  }

  // One output channel of n pixels: through the channel's expanded curve
  // table (null: identity), then re-encoded from legacy to full-range Lab
  // when `recode` is set.
  template <typename S>
  static void outputChannel(const S* src, size_t srcStride, uint16_t* dst, size_t dstStride,
                            size_t n, const uint16_t* table, bool recode) {
    if (recode) {
      for (size_t p = 0; p < n; ++p) {
        const uint16_t v = uint16_t(src[p * srcStride]);
        dst[p * dstStride] = lab16v2ToV4Value(table ? table[v] : v);
      }
    } else if (table) {
      for (size_t p = 0; p < n; ++p) dst[p * dstStride] = table[src[p * srcStride]];
    } else {
      for (size_t p = 0; p < n; ++p) dst[p * dstStride] = uint16_t(src[p * srcStride]);
    }
  }

  csICCmftFusedPath() = delete;
};

#endif
