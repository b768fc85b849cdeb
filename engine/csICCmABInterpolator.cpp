#include "csICCmABInterpolator.h"

#include <cassert>
#include <cstring>
#include <new>

#include "csICCLog.h"
#include "csICCPCS.h"
#include "csICCmABTag.h"
#include "csICCmft1Interpolator.h"
#include "csICCmft2Interpolator.h"

namespace {

using Tag = csICCmABTag;
constexpr unsigned NONE = Tag::NUM_ELEMENTS;  // no curve set
constexpr uint32_t TABLE = 65536;
// Bytes readable past the grid copy: the vector kernels fetch whole words.
constexpr uint64_t GRID_SLACK = 8;

inline size_t orDefault(size_t stride, uint32_t channels) { return stride ? stride : channels; }

inline uint16_t clampShift16(int64_t s) {
  if (s < 0) return 0;
  s >>= 16;
  return s > 65535 ? 65535 : uint16_t(s);
}

bool isIdentity(const uint16_t* t) {
  for (uint32_t v = 0; v < TABLE; ++v)
    if (t[v] != v) return false;
  return true;
}

// Curves of a set applied to a strided buffer; channels without a curve copy.
void applyCurves(const csICCToneCurve* curves, unsigned n, const double* in, double* out,
                 size_t count, size_t inStride, size_t outStride) {
  for (unsigned ch = 0; ch < n; ++ch) {
    if (curves[ch].tag()) {
      curves[ch].evaluate(in + ch, out + ch, count, inStride, outStride);
    } else if (in != out || inStride != outStride) {
      for (size_t p = 0; p < count; ++p) out[p * outStride + ch] = in[p * inStride + ch];
    }
  }
}

}  // namespace

csICCmABInterpolator::csICCmABInterpolator(csICCmABTag* tag)
    : csICCmftInterpolator(nullptr), mab_(tag) {
  for (unsigned i = 0; i < 12; ++i) {
    matrixE_[i] = (i < 9 && i % 4 == 0) ? 65536 : 0;
    matrixD_[i] = double(matrixE_[i]) / 65536.0;
  }
  setup();
}

csICCmABInterpolator::~csICCmABInterpolator() {}

// ------------------------------------------------------------------ setup

int csICCmABInterpolator::loadCurves(unsigned set, unsigned channels, csICCToneCurve* curves) {
  for (unsigned ch = 0; ch < channels; ++ch) {
    if (set == NONE) {
      curves[ch].reset();
      continue;
    }
    if (!curves[ch].adopt(mab_->makeCurve(Tag::Element(set), ch)) || !curves[ch].prepare(false)) {
      logError("bad lut tag", "tag '%4s': curve %u of a curve set cannot be evaluated",
               SigText(mab_->signature()).text, ch);
      return -1;
    }
  }
  return 0;
}

// The base's input (or output) curves: one 65536-entry table per channel,
// shared by channels whose curves are byte for byte the same, and one shared
// identity table for the channels without a curve or with an identity one.
int csICCmABInterpolator::buildSide(bool output, unsigned set) {
  const unsigned n = output ? nOut_ : nIn_;
  csICCToneCurve* curves = output ? outCurve_ : inCurve_;
  uint16_t** slots = output ? expandedOutput_ : expandedInput_;
  bool* identity = output ? identityOutput_ : identityInput_;
  if (loadCurves(set, n, curves) != 0) return -1;
  uint16_t* identityTable = nullptr;
  for (unsigned ch = 0; ch < n; ++ch) {
    uint32_t size = 0;
    const uint8_t* block = set == NONE ? nullptr : mab_->curveData(Tag::Element(set), ch, &size);
    for (unsigned other = 0; block && other < ch && !slots[ch]; ++other) {
      uint32_t otherSize = 0;
      const uint8_t* o = mab_->curveData(Tag::Element(set), other, &otherSize);
      if (otherSize == size && std::memcmp(o, block, size) == 0) {
        slots[ch] = slots[other];
        identity[ch] = identity[other];
      }
    }
    if (slots[ch]) continue;
    uint16_t* table = nullptr;
    if (block) {
      table = new (std::nothrow) uint16_t[TABLE];
      if (!table) break;
      curves[ch].tabulate(table);
      if (isIdentity(table)) {
        delete[] table;
        table = nullptr;
      }
    }
    if (!table) {
      if (!identityTable) {
        identityTable = new (std::nothrow) uint16_t[TABLE];
        if (!identityTable) break;
        for (uint32_t v = 0; v < TABLE; ++v) identityTable[v] = uint16_t(v);
      }
      table = identityTable;
      identity[ch] = true;
    }
    slots[ch] = table;
  }
  for (unsigned ch = 0; ch < n; ++ch)
    if (!slots[ch]) {
      logError("out of memory", "no room for the curve tables of tag '%4s'",
               SigText(mab_->signature()).text);
      return -1;
    }
  return 0;
}

int csICCmABInterpolator::buildSteps(Steps& steps, unsigned set, bool matrix, unsigned channels) {
  steps.curves = set != NONE;
  steps.matrix = matrix;
  steps.channels = channels;
  if (!steps.curves) return 0;
  if (loadCurves(set, channels, steps.curve) != 0) return -1;
  for (unsigned ch = 0; ch < channels; ++ch) {
    steps.table[ch].reset(new (std::nothrow) uint16_t[TABLE]);
    if (!steps.table[ch]) {
      logError("out of memory", "no room for the curve tables of tag '%4s'",
               SigText(mab_->signature()).text);
      return -1;
    }
    steps.curve[ch].tabulate(steps.table[ch].get());
    if (isIdentity(steps.table[ch].get())) steps.table[ch].reset();
  }
  return 0;
}

// A host-order copy of the CLUT, or, without one, the identity: two points per
// input, output k at 255 where coordinate k is 1 (exact with the 1-byte cell).
int csICCmABInterpolator::buildGrid() {
  uint64_t bytes;
  if (mab_->has(Tag::CLUT)) {
    byteGrid_ = mab_->bytesPerEntry() == 1;
    bytes = mab_->gridBytes();
    for (unsigned d = 0; d < nIn_ && d < MAX_CHANNELS; ++d) {
      gridPoints_[d] = mab_->numGridPoints(d);
      stride_[d] = mab_->stride(d);
    }
  } else {
    byteGrid_ = true;
    bytes = uint64_t(nOut_) << nIn_;
    for (unsigned d = 0; d < nIn_ && d < MAX_CHANNELS; ++d) {
      gridPoints_[d] = 2;
      stride_[d] = nOut_ << (nIn_ - 1 - d);
    }
  }
  grid_.reset(new (std::nothrow) uint8_t[bytes + GRID_SLACK]);
  if (!grid_) {
    logError("out of memory", "no room for a copy of the %llu-byte grid of tag '%4s'",
             static_cast<unsigned long long>(bytes), SigText(mab_->signature()).text);
    return -1;
  }
  uint8_t* g = grid_.get();
  std::memset(g + bytes, 0, GRID_SLACK);
  if (!mab_->has(Tag::CLUT)) {
    for (uint64_t point = 0; point < (uint64_t(1) << nIn_); ++point)
      for (unsigned k = 0; k < nOut_; ++k)
        g[point * nOut_ + k] = ((point >> (nIn_ - 1 - k)) & 1) ? 255 : 0;
  } else if (byteGrid_) {
    std::memcpy(g, mab_->gridData(), bytes);
  } else {
    const uint8_t* src = mab_->gridData();
    for (uint64_t i = 0; i < bytes; i += 2) {
      const uint16_t v = readU16(src + i);
      std::memcpy(g + i, &v, 2);
    }
  }
  bytesPerEntry_ = byteGrid_ ? 1 : 2;
  gridData_ = g;
  gridBytes_ = bytes;
  gridReadable_ = bytes + GRID_SLACK;
  for (unsigned d = 0; d < nIn_ && d < MAX_CHANNELS; ++d) gm1_[d] = uint32_t(gridPoints_[d] - 1);
  return 0;
}

int csICCmABInterpolator::setup() {
  valid_ = false;
  nIn_ = nOut_ = 0;
  if (!mab_) {
    logFatal("null pointer", "version 4 table interpolator set up with a null tag");
    return -1;
  }
  if (!mab_->isValid()) {
    logError("bad lut tag", "tag '%4s' was refused when it was read; it cannot be evaluated",
             SigText(mab_->signature()).text);
    return -1;
  }
  nIn_ = mab_->numInputChannels();
  nOut_ = mab_->numOutputChannels();
  const bool matrix = mab_->has(Tag::MATRIX);
  const bool hasM = mab_->has(Tag::M_CURVES), hasB = mab_->has(Tag::B_CURVES);
  // The curves next to the CLUT on the connection side: M, or B when
  // nothing stands between B and the CLUT.
  const unsigned mSet = Tag::M_CURVES, bSet = Tag::B_CURVES, aSet = Tag::A_CURVES;
  const unsigned nextToClut = hasM ? mSet : (!matrix && hasB) ? bSet : NONE;
  const unsigned farSet = hasB && nextToClut != bSet ? bSet : NONE;
  const unsigned aSide = mab_->has(Tag::A_CURVES) ? aSet : NONE;
  int rc;
  if (mab_->isAToB()) {
    rc = buildSide(false, aSide) | buildSide(true, nextToClut) |
         buildSteps(post_, farSet, matrix, nOut_) | buildSteps(pre_, NONE, false, 0);
  } else {
    rc = buildSide(false, nextToClut) | buildSide(true, aSide) |
         buildSteps(pre_, farSet, matrix, nIn_) | buildSteps(post_, NONE, false, 0);
  }
  if (rc != 0 || buildGrid() != 0) {
    nIn_ = nOut_ = 0;
    return -1;
  }
  int32_t raw[12];
  mab_->getMatrixRaw(raw);
  for (unsigned i = 0; i < 12; ++i) {
    matrixE_[i] = raw[i];
    matrixD_[i] = raw[i] / 65536.0;
  }
  valid_ = true;
  return 0;
}

// ------------------------------------------------------------- 16-bit steps

void csICCmABInterpolator::curveSet16(const Steps& s, uint16_t* px) const {
  for (unsigned ch = 0; ch < s.channels; ++ch)
    if (s.table[ch]) px[ch] = s.table[ch][px[ch]];
}

void csICCmABInterpolator::matrix16(uint16_t* px) const {
  const int64_t* e = matrixE_;
  const int64_t x0 = px[0], x1 = px[1], x2 = px[2];
  for (unsigned r = 0; r < 3; ++r)
    px[r] = clampShift16(e[3 * r] * x0 + e[3 * r + 1] * x1 + e[3 * r + 2] * x2 + e[9 + r] * 65535 +
                         32768);
}

void csICCmABInterpolator::matrixDouble(double* px) const {
  const double* e = matrixD_;
  const double x0 = px[0], x1 = px[1], x2 = px[2];
  for (unsigned r = 0; r < 3; ++r)
    px[r] = e[3 * r] * x0 + e[3 * r + 1] * x1 + e[3 * r + 2] * x2 + e[9 + r] * 65535.0;
}

void csICCmABInterpolator::pre16(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
                                 size_t outStride) const {
  uint16_t px[MAX_CHANNELS];
  for (size_t p = 0; p < count; ++p, in += inStride, out += outStride) {
    std::memcpy(px, in, nIn_ * sizeof(uint16_t));
    if (pre_.curves) curveSet16(pre_, px);
    if (pre_.matrix) matrix16(px);
    std::memcpy(out, px, nIn_ * sizeof(uint16_t));
  }
}

void csICCmABInterpolator::post16(uint16_t* buf, size_t count, size_t stride) const {
  for (size_t p = 0; p < count; ++p, buf += stride) {
    if (post_.matrix) matrix16(buf);
    if (post_.curves) curveSet16(post_, buf);
  }
}

void csICCmABInterpolator::inputCurves(const uint16_t* in, uint16_t* out, size_t count,
                                       size_t inStride, size_t outStride) {
  if (!valid_) return;
  inStride = orDefault(inStride, nIn_);
  outStride = orDefault(outStride, nIn_);
  if (hasPreSteps()) {
    pre16(in, out, count, inStride, outStride);
    in = out;
    inStride = outStride;
  }
  curves16(false, in, out, count, inStride, outStride);
}

void csICCmABInterpolator::outputCurves(const uint16_t* in, uint16_t* out, size_t count,
                                        size_t inStride, size_t outStride) {
  if (!valid_) return;
  outStride = orDefault(outStride, nOut_);
  curves16(true, in, out, count, inStride, outStride);
  if (hasPostSteps()) post16(out, count, outStride);
}

void csICCmABInterpolator::interpolateGrid(const uint16_t* in, uint16_t* out, size_t count,
                                           size_t inStride, size_t outStride) {
  if (byteGrid_)
    gridStep16<csICCmft1Interpolator::Cell>(in, out, count, inStride, outStride);
  else
    gridStep16<csICCmft2Interpolator::Cell>(in, out, count, inStride, outStride);
}

// The version 2 pipeline (fused, vector kernels) when there is nothing
// around it; otherwise each step over the whole buffer in turn, the input
// buffer being scratch.
int csICCmABInterpolator::convert16(uint16_t* in, uint16_t* out, size_t count, size_t inStride,
                                    size_t outStride, bool v4ToV2In, bool v2ToV4Out) {
  if (!hasPreSteps() && !hasPostSteps())
    return csICCmftInterpolator::convert16(in, out, count, inStride, outStride, v4ToV2In,
                                           v2ToV4Out);
  if (!readyToConvert()) return -1;
  inStride = orDefault(inStride, nIn_);
  outStride = orDefault(outStride, nOut_);
  if (count == 0) return 0;
  if (v4ToV2In) lab16v4ToV2(in, in, int(count), int(inStride), int(inStride));
  if (applyInputCurves_) inputCurves(in, in, count, inStride, inStride);
  interpolateGrid(in, out, count, inStride, outStride);
  if (applyOutputCurves_) outputCurves(out, out, count, outStride, outStride);
  if (v2ToV4Out) lab16v2ToV4(out, out, int(count), int(outStride), int(outStride));
  return 0;
}

// ------------------------------------------------------------- double steps

void csICCmABInterpolator::sideDouble(bool output, const double* in, double* out, size_t count,
                                      size_t inStride, size_t outStride) const {
  const unsigned n = output ? nOut_ : nIn_;
  inStride = orDefault(inStride, n);
  outStride = orDefault(outStride, n);
  if (!output) {
    if (pre_.curves) {
      applyCurves(pre_.curve, n, in, out, count, inStride, outStride);
      in = out;
      inStride = outStride;
    }
    if (pre_.matrix) {  // on exactly three channels (checked when the tag was read)
      for (size_t p = 0; p < count; ++p) {
        double px[3] = {in[p * inStride], in[p * inStride + 1], in[p * inStride + 2]};
        matrixDouble(px);
        for (unsigned c = 0; c < 3; ++c) out[p * outStride + c] = px[c];
      }
      in = out;
      inStride = outStride;
    }
    applyCurves(inCurve_, n, in, out, count, inStride, outStride);
    return;
  }
  applyCurves(outCurve_, n, in, out, count, inStride, outStride);
  for (size_t p = 0; p < count && post_.matrix; ++p) matrixDouble(out + p * outStride);
  if (post_.curves) applyCurves(post_.curve, n, out, out, count, outStride, outStride);
}

void csICCmABInterpolator::inputCurves(const double* in, double* out, size_t count, size_t inStride,
                                       size_t outStride) {
  if (valid_) sideDouble(false, in, out, count, inStride, outStride);
}

void csICCmABInterpolator::outputCurves(const double* in, double* out, size_t count,
                                        size_t inStride, size_t outStride) {
  if (valid_) sideDouble(true, in, out, count, inStride, outStride);
}

// Planar forms: one pixel at a time through the interleaved steps.
template <typename T>
void csICCmABInterpolator::planarSide(bool output, const T* const* in, T* const* out,
                                      size_t count) {
  if (!valid_) return;
  const unsigned n = output ? nOut_ : nIn_;
  for (unsigned c = 0; c < n; ++c) {
    assert(in[c] != 0 && "raw_in[iin] != 0");
    assert(out[c] != 0 && "raw_out[iout] != 0");
  }
  T px[MAX_CHANNELS];
  for (size_t p = 0; p < count; ++p) {
    for (unsigned c = 0; c < n; ++c) px[c] = in[c][p];
    if (output)
      outputCurves(px, px, 1, n, n);
    else
      inputCurves(px, px, 1, n, n);
    for (unsigned c = 0; c < n; ++c) out[c][p] = px[c];
  }
}

void csICCmABInterpolator::inputCurves(const uint16_t* const* in, uint16_t* const* out,
                                       size_t count) {
  planarSide(false, in, out, count);
}

void csICCmABInterpolator::inputCurves(const double* const* in, double* const* out, size_t count) {
  planarSide(false, in, out, count);
}

void csICCmABInterpolator::outputCurves(const uint16_t* const* in, uint16_t* const* out,
                                        size_t count) {
  planarSide(true, in, out, count);
}

void csICCmABInterpolator::outputCurves(const double* const* in, double* const* out, size_t count) {
  planarSide(true, in, out, count);
}
