#ifndef CSICCMFTSIMPLEX_H
#define CSICCMFTSIMPLEX_H

// Vector forms of the 16-bit simplex grid kernels for 3 and 4 inputs and 3 or
// 4 outputs, eight pixels at a time with AVX2 and FMA (chosen at run time; nothing
// runs on a CPU without it). They compute exactly what the scalar kernels of
// csICCmftInterpolator compute with the cells of csICCmft1Interpolator (lut8)
// and csICCmft2Interpolator (lut16).
//
// Reads: each corner is fetched as one 32-bit (lut8) or 64-bit (lut16) word
// at its first entry, so up to 3 bytes past the last grid point are read.
// The caller passes `readable`, the bytes that may be read from the grid
// start on (the output tables follow the grid in the tag's block); the
// kernels refuse (return 0) unless the grid plus 4 bytes fits in it and in
// 32-bit offsets.

#include <cstddef>
#include <cstdint>

namespace mftsimplex {

struct Grid {
  const uint8_t* data;
  uint64_t gridBytes;  // nOut x entries x bytes per entry
  uint64_t readable;   // bytes from data to the end of the tag's block
  uint32_t gm1[4];     // grid points - 1 per input dimension
  uint32_t stride[4];  // byte stride per input dimension
};

// Pixels done: count rounded down to a multiple of 8, or 0 when the CPU, the
// shape or the grid size rules the vector kernel out. The caller finishes the
// remaining pixels (in + done * inStride, out + done * outStride).
// lut8 selects byte entries (lut8 tables), otherwise host-order uint16 ones.
size_t gridSimplex(bool lut8, unsigned nIn, unsigned nOut, const Grid& g, const uint16_t* in,
                   uint16_t* out, size_t count, size_t inStride, size_t outStride);

// The whole 16-bit pipeline without a matrix, for the same shapes: input
// re-encoding (first three channels, full-range to legacy Lab), input curves,
// grid, output curves, output re-encoding (legacy to full-range Lab), the
// re-encodings those of csICCPCS.h. Eight pixels are one vector of 32-bit
// lanes per channel from load to store. Curves are the channels' 65536-entry
// expanded tables; null stands for an identity curve.
struct Pipeline {
  Grid grid;
  bool lut8;
  unsigned nIn, nOut;
  const uint16_t* in[4];
  const uint16_t* out[4];
  bool v4ToV2In, v2ToV4Out;
};

size_t pipelineSimplex(const Pipeline& pl, const uint16_t* in, uint16_t* out, size_t count,
                       size_t inStride, size_t outStride);

}  // namespace mftsimplex

#endif
