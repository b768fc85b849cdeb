/*
 * Evaluates a version 4 A-to-B or B-to-A table tag through the version 2 table interpolator it
 * derives from. setup() maps one curve set to the base's input or output curves and copies the
 * CLUT (or builds a two-point identity grid) in host order. Whatever lies on the grid's connection
 * side (a matrix, or both M and B curves) becomes a pre- or post-step, evaluated unrounded in
 * double. Curve tables for a side are built only once enough pixels have passed through it
 * (prepareSide, buildSideTables); until then curves are evaluated per value. convert16 uses the
 * base's fused pipeline when there are no steps, and otherwise runs each stage over the whole
 * buffer in turn.
 */
#include "csICCmABInterpolator.h"

#include <cassert>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "csICCLog.h"
#include "csICCPCS.h"
#include "csICCToneCurve.h"
#include "csICCmABTag.h"
#include "csICCmft1Interpolator.h"
#include "csICCmft2Interpolator.h"

namespace {

using Tag = csICCmABTag;
constexpr uint32_t TABLE = 65536;
// Bytes readable past the grid copy: the vector kernels fetch whole words.
constexpr uint64_t GRID_SLACK = 8;

// A stride of 0 means packed pixels: one step of the channel count.
inline size_t orDefault(size_t stride, uint32_t channels) { return stride ? stride : channels; }

// Rounds to nearest with saturation: 65534.6 gives 65535 and -3 gives 0.
inline uint16_t round16(double v) {
  if (!(v >= 0)) return 0;  // also NaN
  return v >= 65535 ? 65535 : uint16_t(v + 0.5);
}

// An unrounded curve at x (clamped to 0..65535), from its values at whole
// inputs (at(i), a float as its table holds it): exact at whole inputs,
// linear between them.
template <typename At>
inline double lerp(At at, double x) {
  if (!(x > 0)) return at(0);
  if (x >= 65535) return at(65535);
  // x = 10.25 reads at(10) and at(11) and returns at(10) + 0.25 * (at(11) - at(10)); the ends are
  // handled first so i + 1 never exceeds 65535.
  const uint32_t i = uint32_t(x);
  const float lo = at(i), hi = at(i + 1);
  return lo + (x - i) * (double(hi) - lo);
}

}  // namespace

csICCmABInterpolator::csICCmABInterpolator(csICCmABTag* tag)
    : csICCmftInterpolator(nullptr), mab_(tag) {
  // Identity 3x3 (elements 0, 4 and 8 set to 1) with zero offsets until setup() reads the tag's
  // matrix.
  for (unsigned i = 0; i < 12; ++i) mabMatrix_[i] = (i < 9 && i % 4 == 0) ? 1.0 : 0.0;
  // setup() leaves valid_ false on any failure, and every evaluation then returns at once.
  setup();
}

csICCmABInterpolator::~csICCmABInterpolator() {}

// ------------------------------------------------------------------ setup

// Reads the curves of a set; identity curves are dropped (evaluated as
// nothing).
int csICCmABInterpolator::readCurves(unsigned set, unsigned channels) {
  for (unsigned ch = 0; ch < channels; ++ch) {
    std::unique_ptr<csICCToneCurve> c(new (std::nothrow) csICCToneCurve);
    if (!c) {
      logError("out of memory", "no room for the curves of tag '%4s'",
               SigText(mab_->signature()).text);
      return -1;
    }
    // A curve that cannot be adopted, or that is invalid, fails the whole setup.
    if (!c->adopt(mab_->makeCurve(Tag::Element(set), ch)) || !c->isValid()) {
      logError("bad lut tag", "tag '%4s': curve %u of a curve set cannot be evaluated",
               SigText(mab_->signature()).text, ch);
      return -1;
    }
    // A dropped identity curve leaves curve_[set][ch] null, and every evaluation passes that
    // channel's value through unchanged.
    if (!c->isIdentity()) curve_[set][ch] = std::move(c);
  }
  return 0;
}

bool csICCmABInterpolator::buildFine(unsigned set, unsigned ch) {
  const csICCToneCurve* c = curve(set, ch);
  // True for a channel without a curve or with a table already built; false only when allocation
  // fails.
  if (!c || fine_[set][ch]) return true;
  float* t = new (std::nothrow) float[TABLE];
  if (!t) return false;
  // Only the float table is asked for; the 16-bit one is passed as null.
  c->tabulate(nullptr, t);
  fine_[set][ch].reset(t);
  return true;
}

// Every table of one side: the unrounded tables of its step's curves and of
// the base's curves, and the base's 16-bit tables: one per distinct curve
// (channels whose curves are byte for byte the same share it) and one
// shared identity table for the channels without a curve. Without memory
// the rest stays evaluated per value (logged once).
void csICCmABInterpolator::buildSideTables(bool output) {
  // Marked as built before any allocation, so a failure is logged once and not retried, and the
  // side stays on per-value evaluation.
  if (sideBuilt_[output] || !valid_) return;
  sideBuilt_[output] = true;
  const unsigned n = output ? nOut_ : nIn_;
  const Step& s = output ? post_ : pre_;
  const unsigned set = output ? outSet_ : inSet_;
  bool ok = true;
  // The step's curve sets get only float tables; the loop runs only for an active step and a set
  // that is present.
  for (unsigned stepSet : {s.first, s.second})
    for (unsigned ch = 0;
         s.active && stepSet < NO_SET && ch < mab_->numCurves(Tag::Element(stepSet)); ++ch)
      ok = buildFine(stepSet, ch) && ok;
  uint16_t** slots = output ? expandedOutput_ : expandedInput_;
  uint16_t* identityTable = nullptr;
  for (unsigned ch = 0; ch < n && ok; ++ch) {
    const csICCToneCurve* c = curve(set, ch);
    if (!c) {
      // One identity table, allocated at the first channel without a curve and shared by all such
      // channels.
      if (!identityTable && (identityTable = new (std::nothrow) uint16_t[TABLE]))
        for (uint32_t v = 0; v < TABLE; ++v) identityTable[v] = uint16_t(v);
      ok = (slots[ch] = identityTable) != nullptr;
      continue;
    }
    uint32_t size = 0, otherSize = 0;
    const uint8_t* block = mab_->curveData(Tag::Element(set), ch, &size);
    // Looks for an earlier channel whose curve block is byte for byte the same; channels 1 and 2
    // matching channel 0 reuse its 16-bit and float tables.
    for (unsigned other = 0; other < ch && !slots[ch]; ++other) {
      const uint8_t* o = mab_->curveData(Tag::Element(set), other, &otherSize);
      if (curve(set, other) && otherSize == size && std::memcmp(o, block, size) == 0) {
        slots[ch] = slots[other];
        if (!fine_[set][ch]) fine_[set][ch] = fine_[set][other];
      }
    }
    if (slots[ch]) {
      ok = buildFine(set, ch);
      continue;
    }
    // Both tables of a curve in one pass over its inputs: each value costs
    // a power function or an interpolation, the rounding to 16 bits none.
    std::unique_ptr<uint16_t[]> table(new (std::nothrow) uint16_t[TABLE]);
    std::unique_ptr<float[]> fine(fine_[set][ch] ? nullptr : new (std::nothrow) float[TABLE]);
    // On failure the remaining channels keep null slots and expandFailed_ records it.
    if (!(ok = table && (fine_[set][ch] || fine))) break;
    c->tabulate(table.get(), fine.get());
    if (fine) fine_[set][ch].reset(fine.release());
    slots[ch] = table.release();
  }
  if (!ok) {
    expandFailed_ = true;
    logError("out of memory",
             "no room for the curve tables of tag '%4s'; its curves are evaluated per value",
             SigText(mab_->signature()).text);
  }
}

void csICCmABInterpolator::prepareSide(bool output, size_t count) {
  // Tables are built once this side's pixels evaluated without them plus this call reach
  // expandAfter_; with a threshold of 1000, 900 pixels done and a call of 200 builds them first.
  if (!sideBuilt_[output] && directPixels_[output] + count >= expandAfter_) buildSideTables(output);
}

const uint16_t* csICCmABInterpolator::expanded(bool output, unsigned ch) {
  buildSideTables(output);
  return (output ? expandedOutput_ : expandedInput_)[ch];
}

uint16_t csICCmABInterpolator::curveValue16(bool output, unsigned ch, uint16_t v) const {
  // Per-value 16-bit evaluation of the base's curve; without a curve the value is returned
  // unchanged.
  const csICCToneCurve* c = curve(output ? outSet_ : inSet_, ch);
  uint16_t r = v;
  if (c) c->valueAt(v, &r, nullptr);
  return r;
}

float csICCmABInterpolator::fineAt(unsigned set, unsigned ch, uint32_t v) const {
  // Uses the float table when it exists, otherwise evaluates the curve at v directly.
  if (const float* t = fine_[set][ch].get()) return t[v];
  float f = 0;
  curve_[set][ch]->valueAt(v, nullptr, &f);
  return f;
}

double csICCmABInterpolator::fineLerp(unsigned set, unsigned ch, double x) const {
  return lerp([&](uint32_t i) { return fineAt(set, ch, i); }, x);
}

void csICCmABInterpolator::expectDoublePixels(size_t pixels) {
  // Lets a caller that knows how many pixels will follow build both sides' tables up front.
  if (!valid_) return;
  for (bool output : {false, true}) prepareSide(output, pixels);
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
    // Without a CLUT the grid is 2^nIn points of nOut bytes; nIn = 3 and nOut = 3 give 24 bytes
    // and strides 12, 6 and 3.
    bytes = uint64_t(nOut_) << nIn_;
    for (unsigned d = 0; d < nIn_ && d < MAX_CHANNELS; ++d) {
      gridPoints_[d] = 2;
      stride_[d] = nOut_ << (nIn_ - 1 - d);
    }
  }
  // GRID_SLACK extra bytes are allocated and zeroed so that word reads at the end stay inside the
  // copy.
  grid_.reset(new (std::nothrow) uint8_t[bytes + GRID_SLACK]);
  if (!grid_) {
    logError("out of memory", "no room for a copy of the %llu-byte grid of tag '%4s'",
             static_cast<unsigned long long>(bytes), SigText(mab_->signature()).text);
    return -1;
  }
  uint8_t* g = grid_.get();
  std::memset(g + bytes, 0, GRID_SLACK);
  if (!mab_->has(Tag::CLUT)) {
    // The point's bits give its coordinates, the highest bit for input 0; point 5 (binary 101)
    // with three inputs gives outputs 255, 0, 255.
    for (uint64_t point = 0; point < (uint64_t(1) << nIn_); ++point)
      for (unsigned k = 0; k < nOut_; ++k)
        g[point * nOut_ + k] = ((point >> (nIn_ - 1 - k)) & 1) ? 255 : 0;
  } else if (byteGrid_) {
    std::memcpy(g, mab_->gridData(), bytes);
  } else {
    const uint8_t* src = mab_->gridData();
    // 16-bit entries are converted from big-endian to host order, two bytes at a time.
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
  // In an A-to-B tag the order is A curves, CLUT, M curves, matrix, B curves, so the step follows
  // the grid with M first; in B-to-A the step precedes the grid with B first.
  const bool aToB = mab_->isAToB();
  const bool matrix = mab_->has(Tag::MATRIX);
  const bool hasM = mab_->has(Tag::M_CURVES), hasB = mab_->has(Tag::B_CURVES);
  const unsigned a = mab_->has(Tag::A_CURVES) ? unsigned(Tag::A_CURVES) : NO_SET;
  const unsigned m = hasM ? unsigned(Tag::M_CURVES) : NO_SET;
  const unsigned b = hasB ? unsigned(Tag::B_CURVES) : NO_SET;
  // The connection side of the CLUT: one step when a matrix or both M and B
  // curves are there, otherwise the one curve set as the base's curves.
  Step connection;
  connection.active = matrix || (hasM && hasB);
  connection.matrix = matrix;
  connection.first = aToB ? m : b;
  connection.second = aToB ? b : m;
  // Without a matrix and without both M and B, whichever of M or B is present (or none) becomes
  // the base's curves on that side; an A-to-B tag with only B curves uses them as output curves.
  const unsigned single = connection.active ? NO_SET : hasM ? m : b;
  (aToB ? post_ : pre_) = connection;
  inSet_ = aToB ? a : single;
  outSet_ = aToB ? single : a;

  // The curves (no tables: see prepareSide); the base's channels without a
  // curve are the identity.
  int rc = 0;
  // Base sets take the base's channel count; step sets take the tag's curve count for that set.
  for (unsigned set : {a, m, b})
    if (rc == 0 && set != NO_SET)
      rc = readCurves(set, set == inSet_    ? nIn_
                           : set == outSet_ ? nOut_
                                            : mab_->numCurves(Tag::Element(set)));
  // Any failure resets the channel counts, so later calls see no channels.
  if (rc != 0 || buildGrid() != 0) {
    nIn_ = nOut_ = 0;
    return -1;
  }
  // A channel is an identity channel of the base when its curve was dropped or is absent.
  for (unsigned ch = 0; ch < MAX_CHANNELS; ++ch) {
    identityInput_[ch] = !curve(inSet_, ch);
    identityOutput_[ch] = !curve(outSet_, ch);
  }
  double e[12];
  mab_->getMatrix(e);
  // Offsets are scaled by 65535 because step() applies the matrix to values on the 0..65535 scale.
  for (unsigned i = 0; i < 12; ++i) mabMatrix_[i] = i < 9 ? e[i] : e[i] * 65535.0;
  valid_ = true;
  return 0;
}

// ------------------------------------------------------------ the steps

// One pre- or post-step on n channels (three when it has a matrix), from
// `in` into v, unrounded.
template <typename T>
void csICCmABInterpolator::step(const Step& s, const T* in, double* v, unsigned n) const {
  // Whole inputs read the float table exactly and doubles interpolate between its entries; a
  // channel without a first curve passes through.
  for (unsigned c = 0; c < n; ++c)
    v[c] = !curve(s.first, c)           ? double(in[c])
           : std::is_integral<T>::value ? fineAt(s.first, c, uint32_t(in[c]))
                                        : fineLerp(s.first, c, double(in[c]));
  if (s.matrix) {
    const double* e = mabMatrix_;
    // The inputs are copied first because each row overwrites v; only the first three channels
    // take the matrix.
    const double x0 = v[0], x1 = v[1], x2 = v[2];
    for (unsigned r = 0; r < 3; ++r)
      v[r] = e[3 * r] * x0 + e[3 * r + 1] * x1 + e[3 * r + 2] * x2 + e[9 + r];
  }
  for (unsigned c = 0; c < n; ++c)
    if (curve(s.second, c)) v[c] = fineLerp(s.second, c, v[c]);
}

void csICCmABInterpolator::pre16(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
                                 size_t outStride) const {
  double v[MAX_CHANNELS];
  for (size_t p = 0; p < count; ++p, in += inStride, out += outStride) {
    step(pre_, in, v, nIn_);
    // Rounded once, after the whole step, so the curve, matrix and second curve combine unrounded.
    for (unsigned c = 0; c < nIn_; ++c) out[c] = round16(v[c]);
  }
}

void csICCmABInterpolator::post16(uint16_t* buf, size_t count, size_t stride) const {
  double v[MAX_CHANNELS];
  for (size_t p = 0; p < count; ++p, buf += stride) {
    step(post_, buf, v, nOut_);
    for (unsigned c = 0; c < nOut_; ++c) buf[c] = round16(v[c]);
  }
}

void csICCmABInterpolator::inputCurves(const uint16_t* in, uint16_t* out, size_t count,
                                       size_t inStride, size_t outStride) {
  if (!valid_) return;
  inStride = orDefault(inStride, nIn_);
  outStride = orDefault(outStride, nIn_);
  // The pre-step writes to out, and the base curves then run in place on out.
  if (hasPreSteps()) {
    prepareSide(false, count);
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
  if (hasPostSteps()) prepareSide(true, count);
  curves16(true, in, out, count, inStride, outStride);
  // The post-step works in place on the output, after the base's curves.
  if (hasPostSteps()) post16(out, count, outStride);
}

void csICCmABInterpolator::interpolateGrid(const uint16_t* in, uint16_t* out, size_t count,
                                           size_t inStride, size_t outStride) {
  // The cell type follows the entry size of the grid copy.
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
  // The Lab conversion rewrites in, which is why the input buffer serves as scratch; the order is
  // conversion, input side, grid, output side, conversion.
  if (v4ToV2In) lab16v4ToV2(in, in, int(count), int(inStride), int(inStride));
  if (applyInputCurves_) inputCurves(in, in, count, inStride, inStride);
  interpolateGrid(in, out, count, inStride, outStride);
  if (applyOutputCurves_) outputCurves(out, out, count, outStride, outStride);
  if (v2ToV4Out) lab16v2ToV4(out, out, int(count), int(outStride), int(outStride));
  return 0;
}

// ------------------------------------------------------------- double steps

void csICCmABInterpolator::sideDouble(bool output, const double* in, double* out, size_t count,
                                      size_t inStride, size_t outStride) {
  const unsigned n = output ? nOut_ : nIn_;
  const Step& s = output ? post_ : pre_;
  const unsigned set = output ? outSet_ : inSet_;
  inStride = orDefault(inStride, n);
  outStride = orDefault(outStride, n);
  prepareSide(output, count);
  // Pixels handled while this side has no tables count toward the build threshold checked in
  // prepareSide.
  if (!sideBuilt_[output]) directPixels_[output] += count;
  double v[MAX_CHANNELS];
  for (size_t p = 0; p < count; ++p, in += inStride, out += outStride) {
    for (unsigned c = 0; c < n; ++c) v[c] = in[c];
    // Input side: step, then base curves; output side: base curves, then step, matching the order
    // on each side of the grid.
    if (!output && s.active) step(s, in, v, n);
    for (unsigned c = 0; c < n; ++c)
      if (curve(set, c)) v[c] = fineLerp(set, c, v[c]);
    if (output && s.active) step(s, v, v, n);
    for (unsigned c = 0; c < n; ++c) out[c] = v[c];
  }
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
    // Gathers one pixel into px and runs the interleaved form in place with count 1 and stride n.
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
