/*
 * Evaluates one lookup-table tag on pixel buffers. create() picks the derived interpolator from
 * the tag's type signature; setupFrom() copies the tag's channel counts, tables, grid layout and
 * matrix into fields and marks the object valid. The 16-bit interleaved convert goes through
 * csICCmftFusedPath; every other form runs pipeline(), which applies the matrix and input curves
 * in place on the input buffer, interpolates the grid into the output buffer, then applies the
 * output curves in place there. The 16-bit curve steps share lazily built 65536-entry tables; the
 * 16-bit grid step uses the Cell arithmetic of the derived class, and the double step uses
 * gridPixel.
 */
#include "csICCmftInterpolator.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "cs1DInterpolate.h"
#include "csICCLog.h"
#include "csICCmABInterpolator.h"
#include "csICCmABTag.h"
#include "csICCmft1Interpolator.h"
#include "csICCmft1Tag.h"
#include "csICCmft2Interpolator.h"
#include "csICCmft2Tag.h"
#include "csICCmftFusedPath.h"
#include "csICCmftSimplex.h"

namespace {

// A stride of 0 means the pixel's channel count: orDefault(0, 3) gives 3, while orDefault(5, 3)
// keeps 5 for padded pixels.
inline size_t orDefault(size_t stride, uint32_t channels) { return stride ? stride : channels; }

inline uint16_t clamp16(int64_t s) {
  // s is the 16.16 product sum; negative gives 0, 2^32 and above 65535.
  if (s < 0) return 0;
  // Checked before the shift because 2^32 >> 16 is 65536, which would wrap to 0 in uint16_t. Below
  // this bound the shift truncates: 0x18000 (1.5 in 16.16) gives 1.
  if (s >= (int64_t(1) << 32)) return 65535;
  return static_cast<uint16_t>(s >> 16);
}

inline uint16_t roundHalfUp(double x) {
  assert(x >= 0. && "rawf_out[iout] >= 0.");
  assert(x < 65535.5 && "rawf_out[iout] < 65535.5");
  // Only reachable with inputs outside 0..65535 (extrapolation); keep the
  // value on the scale rather than wrapping.
  if (!(x >= 0.)) return 0;
  // Values from 65535 up to 65535.5 would round to 65535 anyway; anything larger is held at the
  // top of the scale.
  if (x >= 65535.) return 65535;
  // Half up: 12.5 gives 13 and 12.49 gives 12.
  return static_cast<uint16_t>(std::floor(x + 0.5));
}

// Grid entries as doubles on the 16-bit scale, in whichever form they are held.
inline double entryAt(const uint8_t* p, unsigned k, int kind) {
  // kind is an EntryKind as int. Bytes are scaled by 257, so 255 maps exactly to 65535. Host-order
  // entries are copied with memcpy, so the 2-byte read makes no alignment assumption.
  switch (kind) {
    case 0:  // byte
      return p[k] * 257.0;
    case 1:  // big-endian uint16
      return readU16(p + 2 * k);
    default: {
      uint16_t v;
      std::memcpy(&v, p + 2 * k, 2);
      return v;
    }
  }
}

}  // namespace

csICCmftInterpolator* csICCmftInterpolator::create(csICCTag* tag) {
  if (!tag) {
    logFatal("null pointer", "interpolator requested for a null tag");
    return nullptr;
  }
  // The type signature is read only when the tag has data and at least 4 bytes; otherwise 0 is
  // used, which matches no supported type.
  const icSig type = tag->data() && tag->size() >= 4 ? tag->typeSignature() : 0;
  // dynamic_cast also requires the object's class to match its signature; a mismatch yields null
  // and falls into the unsupported branch.
  auto* t1 = type == makeSig("mft1") ? dynamic_cast<csICCmft1Tag*>(tag) : nullptr;
  auto* t2 = type == makeSig("mft2") ? dynamic_cast<csICCmft2Tag*>(tag) : nullptr;
  auto* t4 = type == makeSig("mAB ") || type == makeSig("mBA ") ? dynamic_cast<csICCmABTag*>(tag)
                                                                : nullptr;
  if (!t1 && !t2 && !t4) {
    logError("unsupported mft tag type", "cannot create an interpolator for an '%4s' tag",
             SigText(type).text);
    return nullptr;
  }
  csICCmftInterpolator* interp = nullptr;
  // nothrow new turns an allocation failure into null, which is handled below instead of throwing.
  if (t1)
    interp = new (std::nothrow) csICCmft1Interpolator(t1);
  else if (t2)
    interp = new (std::nothrow) csICCmft2Interpolator(t2);
  else
    interp = new (std::nothrow) csICCmABInterpolator(t4);
  if (!interp) {
    logError("out of memory", "cannot create an interpolator for the '%4s' tag",
             SigText(tag->signature()).text);
    return nullptr;
  }
  // The derived constructor has run setup; an invalid object is deleted here, so the caller gets
  // either a usable interpolator or null.
  if (!interp->isValid()) {  // setup has logged why
    delete interp;
    return nullptr;
  }
  return interp;
}

// Everything starts empty and invalid, with an identity matrix, until setup fills the fields from
// the tag.
csICCmftInterpolator::csICCmftInterpolator(csICCmftTag* tag)
    : applyInputCurves_(true),
      applyOutputCurves_(true),
      applyMatrix_(true),
      tag_(tag),
      data_(nullptr),
      bytesPerEntry_(0),
      nIn_(0),
      nOut_(0),
      inputEntries_(0),
      outputEntries_(0),
      gridData_(nullptr),
      gridBytes_(0),
      gridReadable_(0),
      valid_(false),
      matrixIdentity_(true),
      expandFailed_(false) {
  for (unsigned i = 0; i < MAX_CHANNELS; ++i) {
    gridPoints_[i] = 0;
    inputTable_[i] = outputTable_[i] = nullptr;
    stride_[i] = gm1_[i] = 0;
    expandedInput_[i] = expandedOutput_[i] = nullptr;
    identityInput_[i] = identityOutput_[i] = false;
  }
  for (unsigned i = 0; i < 9; ++i) {
    // i % 4 == 0 selects indices 0, 4 and 8, the diagonal of the row-major 3x3 matrix; 65536 is
    // 1.0 in s15Fixed16.
    matrixRaw_[i] = (i % 4 == 0) ? 65536 : 0;
    matrix_[i] = (i % 4 == 0) ? 1.0 : 0.0;
  }
}

csICCmftInterpolator::~csICCmftInterpolator() {
  // A table shared by channels with the same curve is owned by the first.
  for (uint16_t** side : {expandedInput_, expandedOutput_})
    for (unsigned i = 0; i < MAX_CHANNELS; ++i) {
      bool shared = false;
      // expanded() stores the same pointer in every channel whose curve has identical entries, so
      // only the first occurrence is deleted and no table is freed twice. Null slots pass through
      // delete[] harmlessly.
      for (unsigned j = 0; j < i && !shared; ++j) shared = side[j] == side[i];
      if (!shared) delete[] side[i];
    }
}

int csICCmftInterpolator::setupFrom(icSig expectedType) {
  // Reset first, so that every failure path leaves isValid() false and the channel counts at 0,
  // which makes every per-channel loop empty.
  valid_ = false;
  nIn_ = nOut_ = 0;
  if (!tag_) {
    logFatal("null pointer", "lut interpolator set up with a null tag");
    return -1;
  }
  const icSig type = tag_->data() && tag_->size() >= 4 ? tag_->typeSignature() : 0;
  if (type != expectedType) {
    logError("tag mismatch", "'%4s' interpolator cannot evaluate tag '%4s' of type '%4s'",
             SigText(expectedType).text, SigText(tag_->signature()).text, SigText(type).text);
    return -1;
  }
  if (!tag_->isValid()) {
    logError("bad lut tag", "tag '%4s' was refused when it was read; it cannot be evaluated",
             SigText(tag_->signature()).text);
    return -1;
  }
  data_ = tag_->data();
  bytesPerEntry_ = tag_->bytesPerEntry();
  nIn_ = tag_->numInputChannels();
  nOut_ = tag_->numOutputChannels();
  inputEntries_ = tag_->numInputEntries();
  outputEntries_ = tag_->numOutputEntries();
  gridData_ = tag_->gridData();
  for (unsigned i = 0; i < MAX_CHANNELS; ++i) {
    gridPoints_[i] = tag_->numGridPoints(i);
    inputTable_[i] = tag_->inputTable(i);
    outputTable_[i] = tag_->outputTable(i);
    stride_[i] = tag_->stride(i);
    // gm1_ is the last cell index bound per dimension; unused dimensions with no grid points get
    // 0.
    gm1_[i] = gridPoints_[i] > 0 ? uint32_t(gridPoints_[i] - 1) : 0;
  }
  // The grid lies inside the tag's block (checked when the tag was parsed).
  gridBytes_ = uint64_t(nOut_) * tag_->planeBytes();
  // Bytes from the start of the grid to the end of the tag's block, the most any kernel may read.
  gridReadable_ = uint64_t(tag_->data() + tag_->size() - gridData_);
  matrixIdentity_ = true;
  for (unsigned i = 0; i < 9; ++i) {
    // The raw two's-complement pattern; the codec's one exception (the most
    // negative value) does not matter at 16.16 precision.
    matrixRaw_[i] = readS15Fixed16Raw(data_ + 12 + 4 * i);
    matrix_[i] = int32_t(readU32(data_ + 12 + 4 * i)) / 65536.0;
    // The identity test compares raw values exactly, so any off-diagonal bit or any diagonal entry
    // other than 1.0 turns the matrix step on.
    if (matrixRaw_[i] != ((i % 4 == 0) ? 65536 : 0)) matrixIdentity_ = false;
  }
  valid_ = true;
  return 0;
}

void csICCmftInterpolator::simplexGrid(mftsimplex::Grid* g) const {
  g->data = gridData_;
  // Zero sizes are reported when invalid, so the grid description then covers no bytes.
  g->gridBytes = valid_ ? gridBytes_ : 0;
  g->readable = valid_ ? gridReadable_ : 0;
  // Only the first four dimensions are copied; gridStep16 takes the vector kernels only for 3 or 4
  // inputs.
  for (unsigned d = 0; d < 4; ++d) {
    g->gm1[d] = gm1_[d];
    g->stride[d] = stride_[d];
  }
}

unsigned csICCmftInterpolator::numExpandedTables() const {
  unsigned n = 0;
  for (unsigned i = 0; i < MAX_CHANNELS; ++i)
    n += (expandedInput_[i] != nullptr) + (expandedOutput_[i] != nullptr);
  return n;
}

// ---------------------------------------------------------------- pipeline

bool csICCmftInterpolator::readyToConvert() const {
  // Logged on every call made on an invalid interpolator, not just the first.
  if (!valid_)
    logError("bad lut tag", "conversion through a lut interpolator that failed its setup");
  return valid_;
}

template <typename T>
int csICCmftInterpolator::pipeline(T* in, T* out, size_t count, size_t inStride, size_t outStride) {
  // The matrix and input curves overwrite in, and the grid then reads the altered values into out.
  // The output curves rewrite out with the same stride on both sides.
  if (!readyToConvert()) return -1;
  if (applyMatrix_) applyMatrixStep(in, count, inStride);
  if (applyInputCurves_) inputCurves(in, in, count, inStride, inStride);
  interpolateGrid(in, out, count, inStride, outStride);
  if (applyOutputCurves_) outputCurves(out, out, count, outStride, outStride);
  return 0;
}

template <typename T>
int csICCmftInterpolator::pipeline(T* const* in, T* const* out, size_t count) {
  if (!readyToConvert()) return -1;
  // Only checked in debug builds; in release, a null channel pointer is dereferenced.
  for (uint32_t iin = 0; iin < nIn_; ++iin) assert(in[iin] != 0 && "raw_in[iin] != 0");
  for (uint32_t iin = 0; iin < nOut_; ++iin) assert(out[iin] != 0 && "raw_out[iin] != 0");
  if (applyMatrix_) applyMatrixStep(in, count);
  if (applyInputCurves_) inputCurves(in, in, count);
  interpolateGrid(in, out, count);
  if (applyOutputCurves_) outputCurves(out, out, count);
  return 0;
}

int csICCmftInterpolator::convert(uint16_t* in, uint16_t* out, size_t count, size_t inStride,
                                  size_t outStride) {
  // Plain conversion is the fused path with both PCS re-encodings switched off.
  return convert16(in, out, count, inStride, outStride, false, false);
}

// The fused path falls back to the plain 16-bit pipeline.
template int csICCmftInterpolator::pipeline<uint16_t>(uint16_t*, uint16_t*, size_t, size_t, size_t);

int csICCmftInterpolator::convert16(uint16_t* in, uint16_t* out, size_t count, size_t inStride,
                                    size_t outStride, bool v4ToV2In, bool v2ToV4Out) {
  // The fused path may run the steps itself or fall back to pipeline<uint16_t>.
  return csICCmftFusedPath::convert(*this, in, out, count, inStride, outStride, v4ToV2In,
                                    v2ToV4Out);
}

int csICCmftInterpolator::convertReference(uint16_t* in, uint16_t* out, size_t count,
                                           size_t inStride, size_t outStride) {
  return csICCmftFusedPath::convertReference(*this, in, out, count, inStride, outStride);
}

int csICCmftInterpolator::convert(double* in, double* out, size_t count, size_t inStride,
                                  size_t outStride) {
  // The double and planar forms have no fused path; they run the steps one after another through
  // pipeline().
  return pipeline(in, out, count, inStride, outStride);
}

int csICCmftInterpolator::convert(uint16_t* const* in, uint16_t* const* out, size_t count) {
  return pipeline(in, out, count);
}

int csICCmftInterpolator::convert(double* const* in, double* const* out, size_t count) {
  return pipeline(in, out, count);
}

// ------------------------------------------------------------------ matrix

void csICCmftInterpolator::applyMatrixStep(uint16_t* buf, size_t count, size_t stride) const {
  // Skipped with fewer than three inputs, because there are no three values to mix, and skipped
  // for the identity matrix.
  if (!valid_ || nIn_ < 3 || matrixIdentity_) return;
  stride = orDefault(stride, nIn_);
  const int64_t* e = matrixRaw_;
  for (size_t p = 0; p < count; ++p, buf += stride) {
    // Products are formed in 64 bits: 65536 × 65535 is about 2^32, so three terms fit with room to
    // spare. Example: a row of 0.5, 0.5, 0 (raw 32768, 32768, 0) with a = 1000 and b = 2000 sums
    // to 98304000, and shifting by 16 gives 1500.
    const int64_t a = buf[0], b = buf[1], c = buf[2];
    // a, b and c were read before any write, so rows two and three still see the original values.
    buf[0] = clamp16(e[0] * a + e[1] * b + e[2] * c);
    buf[1] = clamp16(e[3] * a + e[4] * b + e[5] * c);
    buf[2] = clamp16(e[6] * a + e[7] * b + e[8] * c);
  }
}

void csICCmftInterpolator::applyMatrixStep(double* buf, size_t count, size_t stride) const {
  if (!valid_ || nIn_ < 3 || matrixIdentity_) return;
  stride = orDefault(stride, nIn_);
  const double* e = matrix_;
  for (size_t p = 0; p < count; ++p, buf += stride) {
    const double a = buf[0], b = buf[1], c = buf[2];
    // No clamp here: negative values or values above 65535 pass on to the input curves.
    buf[0] = e[0] * a + e[1] * b + e[2] * c;
    buf[1] = e[3] * a + e[4] * b + e[5] * c;
    buf[2] = e[6] * a + e[7] * b + e[8] * c;
  }
}

void csICCmftInterpolator::applyMatrixStep(uint16_t* const* planes, size_t count) const {
  if (!valid_ || nIn_ < 3 || matrixIdentity_) return;
  for (size_t p = 0; p < count; ++p) {
    // Each pixel is gathered into three-element scratch so that the interleaved form, with stride
    // 3, does the arithmetic; only planes 0 to 2 are touched.
    uint16_t px[3] = {planes[0][p], planes[1][p], planes[2][p]};
    applyMatrixStep(px, 1, 3);
    for (unsigned c = 0; c < 3; ++c) planes[c][p] = px[c];
  }
}

void csICCmftInterpolator::applyMatrixStep(double* const* planes, size_t count) const {
  if (!valid_ || nIn_ < 3 || matrixIdentity_) return;
  for (size_t p = 0; p < count; ++p) {
    double px[3] = {planes[0][p], planes[1][p], planes[2][p]};
    applyMatrixStep(px, 1, 3);
    for (unsigned c = 0; c < 3; ++c) planes[c][p] = px[c];
  }
}

// ------------------------------------------------------------------ curves

const uint16_t* csICCmftInterpolator::expanded(bool output, unsigned ch) {
  uint16_t** slot = output ? &expandedOutput_[ch] : &expandedInput_[ch];
  // A built table is returned from cache. After one allocation failure no table is tried again;
  // callers then get null and evaluate per value.
  if (*slot || expandFailed_) return *slot;
  const uint8_t* src = output ? outputTable_[ch] : inputTable_[ch];
  const uint32_t len = output ? outputEntries_ : inputEntries_;
  // Channels with the same curve (common: a* and b*, or the three chromatic
  // outputs) share one table: less memory, fewer cache lines.
  for (unsigned other = 0; other < ch; ++other) {
    const uint8_t* o = output ? outputTable_[other] : inputTable_[other];
    // The raw entries are compared byte for byte: len entries of bytesPerEntry_ bytes each.
    if (std::memcmp(o, src, size_t(len) * bytesPerEntry_) != 0) continue;
    // Recursion builds the lower channel's table if needed; its depth is bounded by ch.
    const uint16_t* t = expanded(output, other);
    // The lower channel's table could not be allocated, so this channel has none either.
    if (!t) return nullptr;
    (output ? identityOutput_ : identityInput_)[ch] =
        (output ? identityOutput_ : identityInput_)[other];
    return *slot = const_cast<uint16_t*>(t);
  }
  // There is one entry per 16-bit input value, whatever the curve's entry count.
  uint16_t* table = new (std::nothrow) uint16_t[65536];
  if (!table) {
    expandFailed_ = true;
    logError("out of memory",
             "no room for a 65536-entry curve table; curves are evaluated per value");
    return nullptr;
  }
  switch (entryKind()) {
    case ENTRY_BYTE:
      expandTable8(src, len, table);
      break;
    case ENTRY_BIG_ENDIAN:
      expandTableBE(const_cast<uint8_t*>(src), len, table);
      break;
    case ENTRY_HOST:
      expandTable(reinterpret_cast<const uint16_t*>(src), len, table);
      break;
  }
  // The scan stops at the first entry that differs from its index; the table is an identity only
  // if all 65536 entries match.
  uint32_t v = 0;
  while (v < 65536 && table[v] == v) ++v;
  (output ? identityOutput_ : identityInput_)[ch] = v == 65536;
  *slot = table;
  return table;
}

// The evaluator is chosen from the storage form the caller passes; per the header, entries are
// linearly interpolated and values outside 0..65535 are extrapolated.
double csICCmftInterpolator::curveValue(bool output, unsigned ch, double x, EntryKind kind) const {
  const uint8_t* src = output ? outputTable_[ch] : inputTable_[ch];
  const uint32_t len = output ? outputEntries_ : inputEntries_;
  switch (kind) {
    case ENTRY_BYTE:
      return interpolate1D8(x, src, len);
    case ENTRY_BIG_ENDIAN:
      return interpolate1DBE(x, src, len);
    default:
      return interpolate1D(x, reinterpret_cast<const uint16_t*>(src), len);
  }
}

uint16_t csICCmftInterpolator::curveValue16(bool output, unsigned ch, uint16_t v) const {
  const double x = std::floor(curveValue(output, ch, v, entryKind()) + 0.5);
  // Rounded half up and clamped: 300.5 gives 301, -3 gives 0, and 70000 gives 65535.
  return x <= 0 ? 0 : x >= 65535 ? 65535 : static_cast<uint16_t>(x);
}

const uint16_t* csICCmftInterpolator::tableFor(bool output, unsigned ch, size_t count) {
  const uint16_t* table = output ? expandedOutput_[ch] : expandedInput_[ch];
  // The table is built once the side's per-value pixel count plus this call reaches expandAfter_.
  // With expandAfter_ 16384, a count of 16000 and 500 more pixels, 16500 reaches it and the table
  // is built. With the default of 0 the test always passes, so the table is built on first use.
  if (table || directPixels_[output] + count >= expandAfter_) return expanded(output, ch);
  return nullptr;
}

void csICCmftInterpolator::countDirect(bool output, bool direct, size_t count) {
  // Without room for tables the count no longer matters (and threads that
  // share an interpolator whose tables are built never get here).
  if (direct && !expandFailed_) directPixels_[output] += count;
}

void csICCmftInterpolator::expectPixels(size_t pixels) {
  if (!valid_) return;
  // prepare16 runs first, so the tables are built from the entries in the form the 16-bit steps
  // read them.
  prepare16();
  for (bool output : {false, true})
    for (uint32_t ch = 0; ch < (output ? nOut_ : nIn_); ++ch) tableFor(output, ch, pixels);
}

bool csICCmftInterpolator::curveChannel16(bool output, unsigned ch, const uint16_t* src,
                                          size_t srcStride, uint16_t* dst, size_t dstStride,
                                          size_t count) {
  const uint16_t* table = tableFor(output, ch, count);
  // For an identity table the step is a copy, and nothing at all when it runs in place with equal
  // strides.
  if (table && (output ? identityOutput_ : identityInput_)[ch]) {
    if (src != dst || srcStride != dstStride)
      for (size_t p = 0; p < count; ++p, src += srcStride, dst += dstStride) *dst = *src;
  } else if (table) {
    for (size_t p = 0; p < count; ++p, src += srcStride, dst += dstStride) *dst = table[*src];
  } else {
    for (size_t p = 0; p < count; ++p, src += srcStride, dst += dstStride)
      *dst = curveValue16(output, ch, *src);
  }
  // True means this channel went per value, which feeds countDirect.
  return !table;
}

void csICCmftInterpolator::curves16(bool output, const uint16_t* in, uint16_t* out, size_t count,
                                    size_t inStride, size_t outStride) {
  if (!valid_) return;
  prepare16();
  const uint32_t n = output ? nOut_ : nIn_;
  inStride = orDefault(inStride, n);
  outStride = orDefault(outStride, n);
  bool direct = false;
  // in + ch and out + ch address channel ch inside each interleaved pixel. direct is true if any
  // channel lacked a table.
  for (uint32_t ch = 0; ch < n; ++ch)
    direct |= curveChannel16(output, ch, in + ch, inStride, out + ch, outStride, count);
  countDirect(output, direct, count);
}

void csICCmftInterpolator::curvesDouble(bool output, const double* in, double* out, size_t count,
                                        size_t inStride, size_t outStride) {
  if (!valid_) return;
  const uint32_t n = output ? nOut_ : nIn_;
  inStride = orDefault(inStride, n);
  outStride = orDefault(outStride, n);
  const EntryKind kind = entryKind();
  // Each output value depends only on the same element of the input, so this is correct in place
  // with equal strides.
  for (size_t p = 0; p < count; ++p, in += inStride, out += outStride)
    for (uint32_t ch = 0; ch < n; ++ch) out[ch] = curveValue(output, ch, in[ch], kind);
}

void csICCmftInterpolator::inputCurves(const uint16_t* in, uint16_t* out, size_t count,
                                       size_t inStride, size_t outStride) {
  curves16(false, in, out, count, inStride, outStride);
}

void csICCmftInterpolator::inputCurves(const double* in, double* out, size_t count, size_t inStride,
                                       size_t outStride) {
  curvesDouble(false, in, out, count, inStride, outStride);
}

void csICCmftInterpolator::outputCurves(const uint16_t* in, uint16_t* out, size_t count,
                                        size_t inStride, size_t outStride) {
  curves16(true, in, out, count, inStride, outStride);
}

void csICCmftInterpolator::outputCurves(const double* in, double* out, size_t count,
                                        size_t inStride, size_t outStride) {
  curvesDouble(true, in, out, count, inStride, outStride);
}

template <typename T>
void csICCmftInterpolator::planarCurves(bool output, const T* const* in, T* const* out,
                                        size_t count) {
  if (!valid_) return;
  const uint32_t n = output ? nOut_ : nIn_;
  for (uint32_t c = 0; c < n; ++c) {
    assert(in[c] != 0 && "raw_in[iin] != 0");
    assert(out[c] != 0 && "raw_out[iout] != 0");
  }
  // Only the 16-bit form uses tables and per-value counting; the double form always reads the
  // curve entries.
  if constexpr (std::is_same<T, uint16_t>::value) {
    prepare16();
    bool direct = false;
    for (uint32_t c = 0; c < n; ++c)
      direct |= curveChannel16(output, c, in[c], 1, out[c], 1, count);
    countDirect(output, direct, count);
  } else {
    const EntryKind kind = entryKind();
    for (uint32_t c = 0; c < n; ++c)
      for (size_t p = 0; p < count; ++p) out[c][p] = curveValue(output, c, in[c][p], kind);
  }
}

void csICCmftInterpolator::inputCurves(const uint16_t* const* in, uint16_t* const* out,
                                       size_t count) {
  planarCurves(false, in, out, count);
}

void csICCmftInterpolator::inputCurves(const double* const* in, double* const* out, size_t count) {
  planarCurves(false, in, out, count);
}

void csICCmftInterpolator::outputCurves(const uint16_t* const* in, uint16_t* const* out,
                                        size_t count) {
  planarCurves(true, in, out, count);
}

void csICCmftInterpolator::outputCurves(const double* const* in, double* const* out, size_t count) {
  planarCurves(true, in, out, count);
}

void csICCmftInterpolator::invertInputCurves(const uint16_t* in, uint16_t* out, size_t count,
                                             size_t inStride, size_t outStride) {
  if (!valid_) return;
  prepare16();
  inStride = orDefault(inStride, nIn_);
  outStride = orDefault(outStride, nIn_);
  for (size_t p = 0; p < count; ++p, in += inStride, out += outStride) {
    for (uint32_t ch = 0; ch < nIn_; ++ch) {
      // The table is built here regardless of expandAfter_. If memory ran out, at() evaluates the
      // curve per value, which makes the search much slower but gives the same results.
      const uint16_t* e = expanded(false, ch);
      const uint16_t v = in[ch];
      auto at = [&](uint32_t k) { return e ? e[k] : curveValue16(false, ch, uint16_t(k)); };
      const uint16_t first = at(0);
      uint32_t k = 1;
      // For a flat start, the result is the last index of the run. If e[0..9] are 0 and e[10] is
      // 1, then v = 0 stops at k = 10 and gives 9.
      if (v == first) {
        while (k < 65536 && at(k) == first) ++k;
        out[ch] = uint16_t(k - 1);
        continue;
      }
      // A linear search from index 1. For a rising curve with e[k] = 2k, v = 101 stops at k = 51,
      // whose value is 102, the first that reaches v.
      if (v < first) {
        while (k < 65536 && at(k) > v) ++k;
      } else {
        while (k < 65536 && at(k) < v) ++k;
      }
      // When no index reaches v, 65535 is reported.
      out[ch] = k < 65536 ? uint16_t(k) : 65535;
    }
  }
}

// -------------------------------------------------------------------- grid

void csICCmftInterpolator::gridPixel(const double* x, double* r, EntryKind kind) const {
  // dim receives, for each fraction slot, the dimension it came from; both arrays are sorted
  // largest fraction first.
  uint32_t dim[MAX_CHANNELS] = {0};
  double frac[MAX_CHANNELS] = {0};
  uint64_t offset = 0;
  for (uint32_t d = 0; d < nIn_; ++d) {
    const double gm1 = gridPoints_[d] - 1;
    // This is the position in grid units. With 17 points, x = 32768 gives p ≈ 8.0001, so cell 8
    // and f ≈ 0.0001. With x = 65535, p = 16, the last cell 15 is used with f = 1.
    const double p = gm1 * x[d] / 65535.0;
    uint32_t cell;
    if (!(p >= 0.0))  // below the grid, or not a number
      cell = 0;
    else if (p >= gm1)
      cell = uint32_t(gridPoints_[d] - 2);
    else
      cell = uint32_t(p);
    const double f = p - cell;
    offset += uint64_t(cell) * stride_[d];
    insertByFraction(frac, dim, d, f, d);
  }
  const int k = int(kind);
  const uint8_t* corner = gridData_ + offset;
  // This walks from the base corner one dimension at a time, in decreasing fraction order. For
  // fractions 0.7 (dim 1) and 0.2 (dim 0), the weights are 0.3 at the base, 0.5 after the step
  // along dim 1 and 0.2 after the step along dim 0; they sum to 1.
  const double w0 = 1.0 - frac[0];
  for (uint32_t o = 0; o < nOut_; ++o) r[o] = w0 * entryAt(corner, o, k);
  for (uint32_t i = 0; i < nIn_; ++i) {
    // The corner moves before the zero-weight test, so a skipped corner still advances the path.
    corner += stride_[dim[i]];
    const double w = frac[i] - (i + 1 < nIn_ ? frac[i + 1] : 0.0);
    if (w == 0.0) continue;
    for (uint32_t o = 0; o < nOut_; ++o) r[o] += w * entryAt(corner, o, k);
  }
}

void csICCmftInterpolator::gridPixelRounded(const double* x, uint16_t* r, EntryKind kind) const {
  double rf[MAX_CHANNELS];
  gridPixel(x, rf, kind);
  for (uint32_t o = 0; o < nOut_; ++o) r[o] = roundHalfUp(rf[o]);
}

void csICCmftInterpolator::interpolateGrid(const double* in, double* out, size_t count,
                                           size_t inStride, size_t outStride) {
  if (!valid_) return;
  // Defaults differ by side: the input has nIn_ channels per pixel and the output nOut_.
  inStride = orDefault(inStride, nIn_);
  outStride = orDefault(outStride, nOut_);
  const EntryKind kind = entryKind();
  for (size_t p = 0; p < count; ++p, in += inStride, out += outStride) {
    // Through scratch, so that in and out may overlap.
    double r[MAX_CHANNELS];
    gridPixel(in, r, kind);
    for (uint32_t o = 0; o < nOut_; ++o) out[o] = r[o];
  }
}

void csICCmftInterpolator::interpolateGrid(const double* const* in, double* const* out,
                                           size_t count) {
  if (!valid_) return;
  for (uint32_t iin = 0; iin < nIn_; ++iin) assert(in[iin] != 0 && "rawf_in[iin] != 0");
  for (uint32_t iout = 0; iout < nOut_; ++iout) assert(out[iout] != 0 && "rawf_out[iout] !=0");
  const EntryKind kind = entryKind();
  double x[MAX_CHANNELS], r[MAX_CHANNELS];
  for (size_t p = 0; p < count; ++p) {
    // The planar input is gathered into x because gridPixel reads one pixel's values contiguously.
    for (uint32_t iin = 0; iin < nIn_; ++iin) x[iin] = in[iin][p];
    gridPixel(x, r, kind);
    for (uint32_t iout = 0; iout < nOut_; ++iout) out[iout][p] = r[iout];
  }
}

void csICCmftInterpolator::interpolateGrid(const uint16_t* const* in, uint16_t* const* out,
                                           size_t count) {
  if (!valid_) return;
  for (uint32_t iin = 0; iin < nIn_; ++iin) assert(in[iin] != 0 && "raw_in[iin] != 0");
  for (uint32_t iout = 0; iout < nOut_; ++iout) assert(out[iout] != 0 && "raw_out[iout] != 0");
  const EntryKind kind = entryKind();
  double x[MAX_CHANNELS];
  uint16_t r[MAX_CHANNELS];
  for (size_t p = 0; p < count; ++p) {
    for (uint32_t iin = 0; iin < nIn_; ++iin) x[iin] = in[iin][p];
    // Same values as the double planar path, rounded half up and clamped through roundHalfUp.
    gridPixelRounded(x, r, kind);
    for (uint32_t iout = 0; iout < nOut_; ++iout) out[iout][p] = r[iout];
  }
}

// ------------------------------------------------- 16-bit grid kernels

namespace {

// Orders two (fraction, stride) pairs larger fraction first, without a
// branch: random pixels make the order unpredictable. Equal fractions may end
// up either way; the weight between them is 0, so the result is the same.
inline void orderPair(uint32_t& fa, uint32_t& sa, uint32_t& fb, uint32_t& sb) {
  const bool swap = fb > fa;
  const uint32_t f0 = swap ? fb : fa, f1 = swap ? fa : fb;
  const uint32_t s0 = swap ? sb : sa, s1 = swap ? sa : sb;
  fa = f0, fb = f1, sa = s0, sb = s1;
}

}  // namespace

template <class Cell>
void csICCmftInterpolator::gridStep16(const uint16_t* in, uint16_t* out, size_t count,
                                      size_t inStride, size_t outStride) {
  if (!valid_) return;
  prepare16();
  inStride = orDefault(inStride, nIn_);
  outStride = orDefault(outStride, nOut_);
  if ((nIn_ == 3 || nIn_ == 4) && (nOut_ == 3 || nOut_ == 4)) {
    mftsimplex::Grid g;
    simplexGrid(&g);
    // The vector kernels may handle fewer pixels than count, or none; pointers and count move past
    // those that are done, and the scalar kernels finish the rest.
    const size_t done = mftsimplex::gridSimplex(Cell::BYTE_ENTRIES, nIn_, nOut_, g, in, out, count,
                                                inStride, outStride);
    in += done * inStride;
    out += done * outStride;
    count -= done;
  }
  if (nIn_ == 3) {
    // A fixed NOUT of 3 or 4 gives the output loop a compile-time bound; 0 reads nOut_ at run
    // time.
    if (nOut_ == 3) return kernel3<Cell, 3>(in, out, count, inStride, outStride);
    if (nOut_ == 4) return kernel3<Cell, 4>(in, out, count, inStride, outStride);
    return kernel3<Cell, 0>(in, out, count, inStride, outStride);
  }
  if (nIn_ == 4) {
    if (nOut_ == 3) return kernel4<Cell, 3>(in, out, count, inStride, outStride);
    if (nOut_ == 4) return kernel4<Cell, 4>(in, out, count, inStride, outStride);
    return kernel4<Cell, 0>(in, out, count, inStride, outStride);
  }
  kernelN<Cell>(in, out, count, inStride, outStride);
}

// Tetrahedral: one of six tetrahedra, picked by ordering the three fractions.
// NOUT 0 stands for any output count.
template <class Cell, unsigned NOUT>
void csICCmftInterpolator::kernel3(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
                                   size_t outStride) const {
  const uint32_t n = NOUT ? NOUT : nOut_;
  const uint8_t* grid = gridData_;
  const uint32_t g0 = gm1_[0], g1 = gm1_[1], g2 = gm1_[2];
  const uint32_t s0 = stride_[0], s1 = stride_[1], s2 = stride_[2];
  for (size_t p = 0; p < count; ++p, in += inStride, out += outStride) {
    uint32_t fa, fb, fc;
    // The value locate returns is the cell index along the dimension, scaled by its stride; the
    // pixel's fraction within the cell goes to fa, fb and fc.
    const uint8_t* c0 = grid + Cell::locate(in[0], g0, &fa) * s0 +
                        Cell::locate(in[1], g1, &fb) * s1 + Cell::locate(in[2], g2, &fc) * s2;
    uint32_t sa = s0, sb = s1, sc = s2;
    // Three compare-exchanges sort the pairs largest first. For fractions 10, 30 and 20, the steps
    // give 30, 10, 20, then 30, 20, 10, and the third finds them in order.
    orderPair(fa, sa, fb, sb);
    orderPair(fb, sb, fc, sc);
    orderPair(fa, sa, fb, sb);
    // The path steps first along the dimension with the largest fraction; c0 to c3 are the corners
    // of the chosen tetrahedron.
    const uint8_t* c1 = c0 + sa;
    const uint8_t* c2 = c1 + sb;
    const uint8_t* c3 = c2 + sc;
    // The fractions are sorted, so every weight is non-negative and the four sum to Cell::ONE.
    const uint32_t w0 = Cell::ONE - fa, w1 = fa - fb, w2 = fb - fc, w3 = fc;
    for (uint32_t k = 0; k < n; ++k)
      out[k] = Cell::round(Cell::load(c0, k) * w0 + Cell::load(c1, k) * w1 +
                           Cell::load(c2, k) * w2 + Cell::load(c3, k) * w3);
  }
}

// Four inputs: one of 24 simplices, by sorting the four fractions.
template <class Cell, unsigned NOUT>
void csICCmftInterpolator::kernel4(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
                                   size_t outStride) const {
  const uint32_t n = NOUT ? NOUT : nOut_;
  const uint8_t* grid = gridData_;
  for (size_t p = 0; p < count; ++p, in += inStride, out += outStride) {
    uint32_t f[4], s[4];
    const uint8_t* c0 = grid;
    for (unsigned d = 0; d < 4; ++d) {
      c0 += Cell::locate(in[d], gm1_[d], &f[d]) * stride_[d];
      s[d] = stride_[d];
    }
    // Sorting network for four.
    orderPair(f[0], s[0], f[1], s[1]);
    orderPair(f[2], s[2], f[3], s[3]);
    orderPair(f[0], s[0], f[2], s[2]);
    orderPair(f[1], s[1], f[3], s[3]);
    orderPair(f[1], s[1], f[2], s[2]);
    const uint8_t* c1 = c0 + s[0];
    const uint8_t* c2 = c1 + s[1];
    const uint8_t* c3 = c2 + s[2];
    const uint8_t* c4 = c3 + s[3];
    // As in kernel3, the weights are non-negative differences that sum to Cell::ONE.
    const uint32_t w0 = Cell::ONE - f[0], w1 = f[0] - f[1], w2 = f[1] - f[2], w3 = f[2] - f[3],
                   w4 = f[3];
    for (uint32_t k = 0; k < n; ++k)
      out[k] =
          Cell::round(Cell::load(c0, k) * w0 + Cell::load(c1, k) * w1 + Cell::load(c2, k) * w2 +
                      Cell::load(c3, k) * w3 + Cell::load(c4, k) * w4);
  }
}

// Any input count, one corner at a time; corners of zero weight are not read.
template <class Cell>
void csICCmftInterpolator::kernelN(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
                                   size_t outStride) const {
  for (size_t p = 0; p < count; ++p, in += inStride, out += outStride) {
    uint32_t f[MAX_CHANNELS] = {0}, s[MAX_CHANNELS] = {0};
    const uint8_t* c = gridData_;
    for (uint32_t d = 0; d < nIn_; ++d) {
      uint32_t fd;
      // The product is taken in 64 bits before it is added to the pointer.
      c += uint64_t(Cell::locate(in[d], gm1_[d], &fd)) * stride_[d];
      // The sorted slots carry strides rather than dimension numbers, so the walk below can add
      // them directly.
      insertByFraction(f, s, d, fd, stride_[d]);
    }
    uint32_t acc[MAX_CHANNELS];
    const uint32_t w0 = Cell::ONE - f[0];
    for (uint32_t k = 0; k < nOut_; ++k) acc[k] = Cell::term(Cell::load(c, k), w0);
    for (uint32_t i = 0; i < nIn_; ++i) {
      // The corner advances before the zero-weight test, so later corners stay on the path.
      c += s[i];
      const uint32_t w = f[i] - (i + 1 < nIn_ ? f[i + 1] : 0);
      if (w == 0) continue;
      for (uint32_t k = 0; k < nOut_; ++k) acc[k] += Cell::term(Cell::load(c, k), w);
    }
    for (uint32_t k = 0; k < nOut_; ++k) out[k] = Cell::roundTerms(acc[k]);
  }
}

// Instantiated here, where gridStep16 and its kernels are defined, for the two Cell types.
template void csICCmftInterpolator::gridStep16<csICCmft1Interpolator::Cell>(const uint16_t*,
                                                                            uint16_t*, size_t,
                                                                            size_t, size_t);
template void csICCmftInterpolator::gridStep16<csICCmft2Interpolator::Cell>(const uint16_t*,
                                                                            uint16_t*, size_t,
                                                                            size_t, size_t);

void csICCmftInterpolator::interpolateGridReference(const uint16_t* in, uint16_t* out, size_t count,
                                                    size_t inStride, size_t outStride) {
  // The reference grid step is computed by csICCmftFusedPath, as a check for gridStep16.
  csICCmftFusedPath::gridReference(*this, in, out, count, inStride, outStride);
}
