#ifndef CSICCMFTINTERPOLATOR_H
#define CSICCMFTINTERPOLATOR_H

// Evaluates one lookup-table tag (lut8 or lut16) on buffers of pixels:
// matrix, input curves, simplex grid interpolation, output curves, in that
// order, as 16-bit integers or as doubles.
//
// Scales: every value, uint16 or double, is on the full 16-bit scale of its
// channel, 0..65535 (doubles are not 0..1). The double path does not clamp or
// round and extrapolates linearly outside the table; the 16-bit path for lut16
// tables is pure integer arithmetic with 16.16 fixed-point grid positions.
//
// Buffers: interleaved operations take (in, out, count, inStride, outStride);
// a stride is the distance in elements from one pixel to the next, 0 meaning
// the channel count of that side (nIn before the grid, nOut after it). Curve
// steps may run in place (in == out). Planar operations take arrays of
// per-channel arrays; every channel pointer must be non-null.
//
// Validity: an interpolator is built only on a valid tag
// (csICCmftTag::isValid(), or csICCmABTag::isValid() for the version 4 tables
// that csICCmABInterpolator evaluates with these kernels). The constructor
// runs setup(); when it fails (null
// tag, refused tag, wrong tag type) the failure is logged, isValid() is false
// and every operation leaves its output untouched (convert returns -1).
// create() wraps this: it returns null for anything that cannot be evaluated.
//
// State: the tag is borrowed and must outlive the interpolator. The 65536-entry
// curve tables are built by a 16-bit curve step (on first use, or once enough
// pixels went through: setExpandAfter) and kept (one
// per distinct curve: channels with identical entries share it); a lut16
// tag's tables are turned to host order by the first 16-bit evaluation. Both
// mutate shared state: one interpolator (and one tag) per thread at a time.

#include <cstddef>
#include <cstdint>

#include "csICCmftTag.h"

namespace mftsimplex {
struct Grid;
}

class csICCmftInterpolator {
 public:
  static constexpr unsigned MAX_CHANNELS = csICCmftTag::MAX_CHANNELS;

  // An interpolator of the class that matches the tag's type ('mft1',
  // 'mft2', or 'mAB '/'mBA ' for csICCmABInterpolator), owned by the caller;
  // null (logged) when the tag is null, not a lookup-table tag, refused by its
  // parse, or memory runs out. The one place that maps a tag type to an
  // interpolator class.
  static csICCmftInterpolator* create(csICCTag* tag);

  virtual ~csICCmftInterpolator();

  bool isValid() const { return valid_; }
  // The evaluated version 2 tag (borrowed from its profile); null for the
  // version 4 tables of csICCmABInterpolator.
  csICCmftTag* tag() const { return tag_; }
  uint32_t numInputChannels() const { return nIn_; }
  uint32_t numOutputChannels() const { return nOut_; }

  // Whole pipeline. The input buffer is scratch: the matrix and the input
  // curves may run on it in place, so its contents afterwards are not
  // defined (the fused 16-bit path only reads it; with overlapping buffers
  // the steps run one after another in place). 0, or -1 (logged) on an
  // invalid interpolator. The 16-bit interleaved form allocates nothing per
  // call beyond the curve tables built on first use.
  int convert(uint16_t* in, uint16_t* out, size_t count, size_t inStride = 0, size_t outStride = 0);
  int convert(double* in, double* out, size_t count, size_t inStride = 0, size_t outStride = 0);
  int convert(uint16_t* const* in, uint16_t* const* out, size_t count);
  int convert(double* const* in, double* const* out, size_t count);

  // The 16-bit interleaved pipeline with the PCS re-encodings of the profile
  // converter folded in: when v4ToV2In is set, the first three input channels
  // are first taken from full-range to legacy 16-bit Lab (lab16v4ToV2Value);
  // when v2ToV4Out is set, the first three output channels end with
  // lab16v2ToV4Value. Same results as those conversions run as separate
  // passes around convert(). Computed by csICCmftFusedPath.
  // Virtual so that a table with steps of its own around the curves and the
  // grid (csICCmABInterpolator) adds them.
  virtual int convert16(uint16_t* in, uint16_t* out, size_t count, size_t inStride,
                        size_t outStride, bool v4ToV2In, bool v2ToV4Out);

  // Reference forms of the 16-bit interleaved pipeline and grid step: every
  // step as a separate pass over the whole buffer, the lut8 grid through the
  // double simplex per pixel, the lut16 grid by the plain N-dimensional
  // integer simplex. Slow; they exist so that the fast paths above can be
  // checked against them value for value (csICCmftFusedPath).
  int convertReference(uint16_t* in, uint16_t* out, size_t count, size_t inStride = 0,
                       size_t outStride = 0);
  void interpolateGridReference(const uint16_t* in, uint16_t* out, size_t count,
                                size_t inStride = 0, size_t outStride = 0);

  // Matrix step on the first three channels of each pixel, in place. 16-bit:
  // raw s15Fixed16 products summed in 64 bits, clamped to 0..65535, truncated.
  // Double: no clamping. Runs only for tags with at least three inputs (a
  // pixel of fewer channels has no three values to mix) and is skipped when
  // the matrix is the identity, which it would reproduce exactly.
  void applyMatrixStep(uint16_t* buf, size_t count, size_t stride = 0) const;
  void applyMatrixStep(double* buf, size_t count, size_t stride = 0) const;
  void applyMatrixStep(uint16_t* const* planes, size_t count) const;
  void applyMatrixStep(double* const* planes, size_t count) const;
  bool matrixIsIdentity() const { return matrixIdentity_; }

  // Curve steps. 16-bit: one lookup in the channel's expanded table. Double:
  // linear interpolation of the table entries, extrapolating outside 0..65535.
  virtual void inputCurves(const uint16_t* in, uint16_t* out, size_t count, size_t inStride = 0,
                           size_t outStride = 0);
  virtual void inputCurves(const double* in, double* out, size_t count, size_t inStride = 0,
                           size_t outStride = 0);
  virtual void inputCurves(const uint16_t* const* in, uint16_t* const* out, size_t count);
  virtual void inputCurves(const double* const* in, double* const* out, size_t count);
  virtual void outputCurves(const uint16_t* in, uint16_t* out, size_t count, size_t inStride = 0,
                            size_t outStride = 0);
  virtual void outputCurves(const double* in, double* out, size_t count, size_t inStride = 0,
                            size_t outStride = 0);
  virtual void outputCurves(const uint16_t* const* in, uint16_t* const* out, size_t count);
  virtual void outputCurves(const double* const* in, double* const* out, size_t count);

  // Grid step (simplex interpolation). The 16-bit interleaved form runs the
  // kernels of gridStep16 with the table type's cell arithmetic (see the
  // derived classes); the 16-bit planar form evaluates each pixel through the
  // double step and rounds half up.
  virtual void interpolateGrid(const uint16_t* in, uint16_t* out, size_t count, size_t inStride = 0,
                               size_t outStride = 0) = 0;
  virtual void interpolateGrid(const double* in, double* out, size_t count, size_t inStride = 0,
                               size_t outStride = 0);
  virtual void interpolateGrid(const uint16_t* const* in, uint16_t* const* out, size_t count);
  virtual void interpolateGrid(const double* const* in, double* const* out, size_t count);

  // Per channel, an input that the input curve maps to v: the last index of
  // the leading flat run when v equals the curve's first value, otherwise the
  // first index k >= 1 that reaches v (from above for a falling curve, from
  // below for a rising one), 65535 when none does.
  virtual void invertInputCurves(const uint16_t* in, uint16_t* out, size_t count,
                                 size_t inStride = 0, size_t outStride = 0);

  // Copies the tag's layout; 0, or -1 (logged) when the tag cannot be
  // evaluated by this class. Run by the constructor.
  virtual int setup() = 0;

  // Step switches (all on by default).
  bool applyInputCurves_;
  bool applyOutputCurves_;
  bool applyMatrix_;

  // Number of 65536-entry curve tables built so far (input plus output).
  unsigned numExpandedTables() const;

  // Curve tables when they pay: until `pixels` pixels have gone through the
  // 16-bit curve steps of one side (input or output curves), that side's
  // curves are evaluated value by value from their entries, giving the
  // numbers the tables would hold; the step that reaches the count builds the
  // side's tables and uses them from then on. 0 (the default) builds each
  // table on first use. A table costs 65536 evaluations, so a few hundred
  // pixels (a fuzz input, a tone ramp, a hue slice) never pay for one; the
  // profile converter sets EXPAND_AFTER. Version 4 tables count their double
  // steps as well (their double forms read the same tables).
  void setExpandAfter(size_t pixels) { expandAfter_ = pixels; }
  static constexpr size_t EXPAND_AFTER = 16384;
  // Builds now the curve tables that `pixels` more pixels through the 16-bit
  // steps would build, so that threads that then convert parts of them at
  // once only read shared state.
  void expectPixels(size_t pixels);
  // The same for the double steps: nothing for version 2 tables, whose
  // double forms read the entries themselves.
  virtual void expectDoublePixels(size_t pixels) { (void)pixels; }

 protected:
  friend class csICCmftFusedPath;

  explicit csICCmftInterpolator(csICCmftTag* tag);

  // How the grid and table entries are stored right now.
  enum EntryKind { ENTRY_BYTE, ENTRY_BIG_ENDIAN, ENTRY_HOST };
  virtual EntryKind entryKind() const = 0;
  // Run before every 16-bit curve or grid step (lut16: host byte order).
  virtual void prepare16() {}

  // Inserts fraction fd (with its companion sd) into the first n entries,
  // kept sorted largest first; an equal fraction goes after the ones already
  // there, so ties keep the lower dimension first.
  template <typename F, typename S>
  static void insertByFraction(F* f, S* s, unsigned n, F fd, S sd) {
    unsigned j = n;
    while (j > 0 && fd > f[j - 1]) {
      f[j] = f[j - 1];
      s[j] = s[j - 1];
      --j;
    }
    f[j] = fd;
    s[j] = sd;
  }

  // The 16-bit interleaved grid step for a table whose cells Cell locates,
  // loads and rounds (csICCmft1Interpolator::Cell, csICCmft2Interpolator::Cell):
  // 3 or 4 inputs and 3 or 4 outputs go eight pixels at a time through the
  // vector kernels of csICCmftSimplex where the CPU has them (same integer
  // arithmetic), then the scalar kernels take the rest: unrolled ones for 3
  // and 4 inputs, a general one for any other count.
  template <class Cell>
  void gridStep16(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
                  size_t outStride);

  // The grid description the vector kernels take.
  void simplexGrid(mftsimplex::Grid* g) const;

  // Common part of setup: the tag must be valid and of the expected type.
  int setupFrom(icSig expectedType);
  // Double grid step for one pixel (x has nIn values, r receives nOut).
  void gridPixel(const double* x, double* r, EntryKind kind) const;
  // 16-bit planar grid step through the double step, rounding half up.
  void gridPixelRounded(const double* x, uint16_t* r, EntryKind kind) const;
  // The 65536-entry table of one curve, built on first use; null only when
  // memory ran out (the caller then evaluates the curve per value).
  virtual const uint16_t* expanded(bool output, unsigned ch);
  // The table of one curve for a 16-bit step over `count` pixels (built now
  // if the side has reached its count); null while the side's curves are
  // evaluated per value, or when memory ran out.
  const uint16_t* tableFor(bool output, unsigned ch, size_t count);
  // One curve at one input, as its table holds it.
  virtual uint16_t curveValue16(bool output, unsigned ch, uint16_t v) const;
  double curveValue(bool output, unsigned ch, double x, EntryKind kind) const;
  // True when it evaluated the curve per value (no table).
  bool curveChannel16(bool output, unsigned ch, const uint16_t* src, size_t srcStride,
                      uint16_t* dst, size_t dstStride, size_t count);
  // Counts pixels that went through a side's curves without tables.
  void countDirect(bool output, bool direct, size_t count);
  template <typename T>
  void planarCurves(bool output, const T* const* in, T* const* out, size_t count);
  bool readyToConvert() const;
  template <typename T>
  int pipeline(T* in, T* out, size_t count, size_t inStride, size_t outStride);
  template <typename T>
  int pipeline(T* const* in, T* const* out, size_t count);
  void curves16(bool output, const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
                size_t outStride);
  void curvesDouble(bool output, const double* in, double* out, size_t count, size_t inStride,
                    size_t outStride);

  csICCmftTag* tag_;
  const uint8_t* data_;
  uint32_t bytesPerEntry_;
  uint32_t nIn_;
  uint32_t nOut_;
  int32_t gridPoints_[MAX_CHANNELS];
  uint32_t inputEntries_;
  uint32_t outputEntries_;
  uint8_t* inputTable_[MAX_CHANNELS];
  uint8_t* outputTable_[MAX_CHANNELS];
  uint8_t* gridData_;
  uint32_t stride_[MAX_CHANNELS];
  uint32_t gm1_[MAX_CHANNELS];  // grid points - 1 per dimension
  // Grid size in bytes, and the bytes that may be read from gridData_ on
  // (the vector kernels read a few bytes past the last grid point).
  uint64_t gridBytes_;
  uint64_t gridReadable_;
  bool valid_;

  // The matrix e00..e22, raw s15Fixed16 and decoded.
  int64_t matrixRaw_[9];
  double matrix_[9];
  bool matrixIdentity_;

  uint16_t* expandedInput_[MAX_CHANNELS];
  uint16_t* expandedOutput_[MAX_CHANNELS];
  // Whether an expanded table maps every value to itself (the step is then a
  // copy, or nothing when it runs in place).
  bool identityInput_[MAX_CHANNELS];
  bool identityOutput_[MAX_CHANNELS];
  bool expandFailed_;
  size_t expandAfter_ = 0;
  // Pixels through the input [0] and output [1] curves evaluated per value.
  uint64_t directPixels_[2] = {0, 0};

 private:
  template <class Cell, unsigned NOUT>
  void kernel3(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
               size_t outStride) const;
  template <class Cell, unsigned NOUT>
  void kernel4(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
               size_t outStride) const;
  template <class Cell>
  void kernelN(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
               size_t outStride) const;

  csICCmftInterpolator(const csICCmftInterpolator&) = delete;
  csICCmftInterpolator& operator=(const csICCmftInterpolator&) = delete;
};

#endif
