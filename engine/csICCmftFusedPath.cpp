#include "csICCmftFusedPath.h"

#include <cstring>

#include "csICCmftInterpolator.h"
#include "csICCmftSimplex.h"

namespace {

inline size_t orDefault(size_t stride, uint32_t channels) { return stride ? stride : channels; }

}  // namespace

int csICCmftFusedPath::convert(csICCmftInterpolator& lut, uint16_t* in, uint16_t* out, size_t count,
                               size_t inStride, size_t outStride, bool v4ToV2In, bool v2ToV4Out) {
  constexpr unsigned MAX_CHANNELS = csICCmftInterpolator::MAX_CHANNELS;
  if (!lut.readyToConvert()) return -1;
  const uint32_t nIn = lut.nIn_, nOut = lut.nOut_;
  inStride = orDefault(inStride, nIn);
  outStride = orDefault(outStride, nOut);
  if (count == 0) return 0;
  lut.prepare16();

  // Curve tables: every one the side's count allows is built (so that one
  // conversion leaves them all in place), identity ones are then skipped.
  // A side still evaluated per value sends the buffer step by step.
  const uint16_t* inTable[MAX_CHANNELS] = {nullptr};
  const uint16_t* outTable[MAX_CHANNELS] = {nullptr};
  bool tablesBuilt = true, outputStage = v2ToV4Out, inputStage = v4ToV2In;
  for (uint32_t ch = 0; lut.applyInputCurves_ && ch < nIn; ++ch) {
    const uint16_t* t = lut.tableFor(false, ch, count);
    tablesBuilt = tablesBuilt && t;
    if (t && !lut.identityInput_[ch]) inTable[ch] = t, inputStage = true;
  }
  for (uint32_t ch = 0; lut.applyOutputCurves_ && ch < nOut; ++ch) {
    const uint16_t* t = lut.tableFor(true, ch, count);
    tablesBuilt = tablesBuilt && t;
    if (t && !lut.identityOutput_[ch]) outTable[ch] = t, outputStage = true;
  }
  const bool matrix = lut.applyMatrix_ && nIn >= 3 && !lut.matrixIdentity_;
  inputStage = inputStage || matrix;

  // Buffers that share memory, or tables not built (yet): the steps
  // one after another over the whole buffer, as defined.
  const uintptr_t inBegin = uintptr_t(in), inEnd = uintptr_t(in + (count - 1) * inStride + nIn);
  const uintptr_t outBegin = uintptr_t(out),
                  outEnd = uintptr_t(out + (count - 1) * outStride + nOut);
  if (!tablesBuilt || (inBegin < outEnd && outBegin < inEnd)) {
    if (v4ToV2In) lab16v4ToV2(in, in, int(count), int(inStride), int(inStride));
    lut.pipeline(in, out, count, inStride, outStride);
    if (v2ToV4Out) lab16v2ToV4(out, out, int(count), int(outStride), int(outStride));
    return 0;
  }

  // Groups of eight pixels through the vector pipeline, where the CPU and the
  // shape allow.
  size_t done = 0;
  if (!matrix && (nIn == 3 || nIn == 4) && (nOut == 3 || nOut == 4)) {
    mftsimplex::Pipeline pl;
    lut.simplexGrid(&pl.grid);
    pl.lut8 = lut.entryKind() == csICCmftInterpolator::ENTRY_BYTE;
    pl.nIn = nIn;
    pl.nOut = nOut;
    for (uint32_t ch = 0; ch < nIn; ++ch) pl.in[ch] = inTable[ch];
    for (uint32_t ch = 0; ch < nOut; ++ch) pl.out[ch] = outTable[ch];
    pl.v4ToV2In = v4ToV2In;
    pl.v2ToV4Out = v2ToV4Out;
    done = mftsimplex::pipelineSimplex(pl, in, out, count, inStride, outStride);
  }
  // The rest in blocks: the input steps into `a`, the grid kernel (into `b`
  // when output steps follow), the output steps straight into `out`.
  constexpr size_t BLOCK = 128;
  uint16_t a[BLOCK * MAX_CHANNELS], b[BLOCK * MAX_CHANNELS];
  while (done < count) {
    const size_t n = count - done < BLOCK ? count - done : BLOCK;
    const uint16_t* src = in + done * inStride;
    uint16_t* dst = out + done * outStride;
    const uint16_t* gridIn = src;
    size_t gridInStride = inStride;
    if (inputStage) {
      // The matrix comes between the re-encoding and the curves.
      for (uint32_t ch = 0; ch < nIn; ++ch)
        inputChannel(src + ch, inStride, a + ch, nIn, n, matrix ? nullptr : inTable[ch],
                     v4ToV2In && ch < 3);
      if (matrix) {
        lut.applyMatrixStep(a, n, nIn);
        for (uint32_t ch = 0; ch < nIn; ++ch)
          if (inTable[ch]) inputChannel(a + ch, nIn, a + ch, nIn, n, inTable[ch], false);
      }
      gridIn = a;
      gridInStride = nIn;
    }
    if (!outputStage) {
      lut.interpolateGrid(gridIn, dst, n, gridInStride, outStride);
    } else {
      lut.interpolateGrid(gridIn, b, n, gridInStride, nOut);
      for (uint32_t ch = 0; ch < nOut; ++ch)
        outputChannel(b + ch, nOut, dst + ch, outStride, n, outTable[ch], v2ToV4Out && ch < 3);
    }
    done += n;
  }
  return 0;
}

int csICCmftFusedPath::convertReference(csICCmftInterpolator& lut, uint16_t* in, uint16_t* out,
                                        size_t count, size_t inStride, size_t outStride) {
  if (!lut.readyToConvert()) return -1;
  if (lut.applyMatrix_) lut.applyMatrixStep(in, count, inStride);
  if (lut.applyInputCurves_) lut.inputCurves(in, in, count, inStride, inStride);
  gridReference(lut, in, out, count, inStride, outStride);
  if (lut.applyOutputCurves_) lut.outputCurves(out, out, count, outStride, outStride);
  return 0;
}

void csICCmftFusedPath::gridReference(csICCmftInterpolator& lut, const uint16_t* in, uint16_t* out,
                                      size_t count, size_t inStride, size_t outStride) {
  constexpr unsigned MAX_CHANNELS = csICCmftInterpolator::MAX_CHANNELS;
  if (!lut.valid_) return;
  const uint32_t nIn = lut.nIn_, nOut = lut.nOut_;
  inStride = orDefault(inStride, nIn);
  outStride = orDefault(outStride, nOut);
  if (lut.entryKind() == csICCmftInterpolator::ENTRY_BYTE) {
    // lut8: the double simplex per pixel, rounded half up.
    double x[MAX_CHANNELS];
    uint16_t r[MAX_CHANNELS];
    for (size_t p = 0; p < count; ++p, in += inStride, out += outStride) {
      for (uint32_t d = 0; d < nIn; ++d) x[d] = in[d];
      lut.gridPixelRounded(x, r, csICCmftInterpolator::ENTRY_BYTE);
      for (uint32_t o = 0; o < nOut; ++o) out[o] = r[o];
    }
    return;
  }
  // lut16: integer simplex on the host-order grid, 16.16 positions.
  lut.prepare16();
  for (size_t p = 0; p < count; ++p, in += inStride, out += outStride) {
    uint32_t f[MAX_CHANNELS] = {0}, s[MAX_CHANNELS] = {0};
    uint64_t offset = 0;
    for (uint32_t d = 0; d < nIn; ++d) {
      const uint32_t gm1 = uint32_t(lut.gridPoints_[d] - 1);
      const uint32_t h = gm1 * in[d] + ((gm1 * in[d]) >> 16);
      const uint32_t cell = h < (gm1 << 16) ? h >> 16 : gm1 - 1;
      offset += uint64_t(cell) * lut.stride_[d];
      csICCmftInterpolator::insertByFraction(f, s, d, h - cell * 65536u, lut.stride_[d]);
    }
    uint32_t w[MAX_CHANNELS + 1];
    w[0] = 65536 - f[0];
    for (uint32_t i = 0; i < nIn; ++i) w[i + 1] = f[i] - (i + 1 < nIn ? f[i + 1] : 0);
    auto entry = [](const uint8_t* c, uint32_t k) {
      uint16_t v;
      std::memcpy(&v, c + 2 * k, 2);
      return uint32_t(v);
    };
    for (uint32_t k = 0; k < nOut; ++k) {
      const uint8_t* c = lut.gridData_ + offset;
      uint32_t acc;
      if (nIn == 3 || nIn == 4) {
        // Every corner summed, then rounded twice.
        uint32_t sum = entry(c, k) * w[0];
        for (uint32_t i = 0; i < nIn; ++i) {
          c += s[i];
          sum += entry(c, k) * w[i + 1];
        }
        acc = (sum + 128) >> 8;
      } else {
        // Each corner rounded on its own; corners of weight 0 are not read.
        acc = (entry(c, k) * w[0] + 128) >> 8;
        for (uint32_t i = 0; i < nIn; ++i) {
          c += s[i];
          if (w[i + 1] != 0) acc += (w[i + 1] * entry(c, k) + 128) >> 8;
        }
      }
      out[k] = uint16_t((acc + 128) >> 8);
    }
  }
}
