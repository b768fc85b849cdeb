#ifndef CSICCMABINTERPOLATOR_H
#define CSICCMABINTERPOLATOR_H

// Evaluates a version 4 lookup table (csICCmABTag: 'mAB ' or 'mBA ') with the
// machinery of the version 2 tables: the curves on either side of the CLUT are
// the base class's input and output curves (65536-entry tables in 16 bits),
// the CLUT goes through the same simplex kernels (2-byte entries with the
// lut16 cell arithmetic, 1-byte entries with the lut8 one; each input with its
// own number of grid points), so a table of curves, CLUT and curves takes the
// version 2 path unchanged. What a version 2 table does not have is added
// around it as one step:
//
//   mAB: A curves | CLUT | post-step: M curves, matrix, B curves
//   mBA: pre-step: B curves, matrix, M curves | CLUT | A curves
//
// A step (present when the table has a matrix, or both M and B curves)
// carries its values unrounded from curve to matrix to curve and rounds once
// at its end: curves are tables of the unrounded curve at every 16-bit input
// (csICCToneCurve::tabulate), read exactly at whole inputs and linearly
// between them; the matrix is y_r = sum_c e(3r + c) x_c + e(10 + r) * 65535 on
// the 16-bit scale. Otherwise the one curve set on that side of the CLUT (B
// or M) is the base class's curves. A table without a CLUT (B curves alone,
// or M curves, matrix and B curves) gets an identity grid of two points per
// input, which the 1-byte cell reproduces exactly.
//
// Double forms: every curve through the same unrounded tables, linearly
// between entries, its input clamped to 0..65535 (the curves are defined on
// 0..1 only); the matrix unclamped; the grid as the base class evaluates it.
//
// The public steps are whole sides: inputCurves() is everything before the
// CLUT (the pre-step included), outputCurves() everything after it.
//
// Tables when they pay, as for the version 2 tables (setExpandAfter): setup()
// reads the curves and copies the grid (host order) but builds no curve
// table; until a side has seen its count of pixels (16-bit and double
// together), its curves are evaluated value by value, giving exactly the
// numbers the tables would hold (csICCToneCurve::valueAt); the call that
// reaches the count builds all of that side's tables (16-bit and unrounded,
// the step's curves included). Whether a curve is the identity is known from
// setup (csICCToneCurve::isIdentity). The tag is only read, never modified.
// Building mutates shared state: one thread at a time, or expectPixels (16-bit)
// / expectDoublePixels (double) with the whole count before threads convert
// parts of a buffer at once.

#include <memory>

#include "csICCToneCurve.h"
#include "csICCmftInterpolator.h"

class csICCmABTag;

class csICCmABInterpolator : public csICCmftInterpolator {
 public:
  // The tag must be a valid 'mAB ' or 'mBA ' tag; otherwise isValid() is
  // false (logged).
  explicit csICCmABInterpolator(csICCmABTag* tag);
  ~csICCmABInterpolator() override;

  csICCmABTag* mabTag() const { return mab_; }

  int convert16(uint16_t* in, uint16_t* out, size_t count, size_t inStride, size_t outStride,
                bool v4ToV2In, bool v2ToV4Out) override;

  void inputCurves(const uint16_t* in, uint16_t* out, size_t count, size_t inStride = 0,
                   size_t outStride = 0) override;
  void inputCurves(const double* in, double* out, size_t count, size_t inStride = 0,
                   size_t outStride = 0) override;
  void inputCurves(const uint16_t* const* in, uint16_t* const* out, size_t count) override;
  void inputCurves(const double* const* in, double* const* out, size_t count) override;
  void outputCurves(const uint16_t* in, uint16_t* out, size_t count, size_t inStride = 0,
                    size_t outStride = 0) override;
  void outputCurves(const double* in, double* out, size_t count, size_t inStride = 0,
                    size_t outStride = 0) override;
  void outputCurves(const uint16_t* const* in, uint16_t* const* out, size_t count) override;
  void outputCurves(const double* const* in, double* const* out, size_t count) override;

  using csICCmftInterpolator::interpolateGrid;
  void interpolateGrid(const uint16_t* in, uint16_t* out, size_t count, size_t inStride = 0,
                       size_t outStride = 0) override;

  int setup() override;
  void expectDoublePixels(size_t pixels) override;

  // Whether steps come before the input curves (mBA: B curves, matrix) or
  // after the output curves (mAB: matrix, B curves).
  bool hasPreSteps() const { return pre_.active; }
  bool hasPostSteps() const { return post_.active; }

 protected:
  EntryKind entryKind() const override { return byteGrid_ ? ENTRY_BYTE : ENTRY_HOST; }
  // The whole side's tables on first need (see above).
  const uint16_t* expanded(bool output, unsigned ch) override;
  uint16_t curveValue16(bool output, unsigned ch, uint16_t v) const override;

 private:
  // The steps around the CLUT that a version 2 table does not have: the
  // first curve set, the matrix, the second curve set (mAB post-step: M,
  // matrix, B; mBA pre-step: B, matrix, M). A set may be absent.
  struct Step {
    bool active = false;
    unsigned first = 0, second = 0;  // curve sets, NO_SET when absent
    bool matrix = false;
  };
  static constexpr unsigned NO_SET = 5;

  int readCurves(unsigned set, unsigned channels);
  int buildGrid();
  // Builds the side's tables when `count` more pixels take it to its count.
  void prepareSide(bool output, size_t count);
  void buildSideTables(bool output);
  bool buildFine(unsigned set, unsigned ch);
  // Curve `ch` of a set, null when the set is absent or the curve is the
  // identity.
  const csICCToneCurve* curve(unsigned set, unsigned ch) const {
    return set < NO_SET ? curve_[set][ch].get() : nullptr;
  }
  // The curve's unrounded value at a whole input, and linearly between
  // whole inputs (clamped to 0..65535); from its table once built.
  float fineAt(unsigned set, unsigned ch, uint32_t v) const;
  double fineLerp(unsigned set, unsigned ch, double x) const;
  template <typename T>
  void step(const Step& s, const T* in, double* v, unsigned n) const;
  void pre16(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
             size_t outStride) const;
  void post16(uint16_t* buf, size_t count, size_t stride) const;
  void sideDouble(bool output, const double* in, double* out, size_t count, size_t inStride,
                  size_t outStride);
  template <typename T>
  void planarSide(bool output, const T* const* in, T* const* out, size_t count);

  csICCmABTag* mab_;
  std::unique_ptr<csICCToneCurve> curve_[NO_SET][MAX_CHANNELS];
  // Built unrounded tables; channels whose curves are byte for byte the
  // same share one.
  std::shared_ptr<float[]> fine_[NO_SET][MAX_CHANNELS];
  bool sideBuilt_[2] = {false, false};  // input, output
  unsigned inSet_ = NO_SET;             // the base's input curves
  unsigned outSet_ = NO_SET;            // the base's output curves
  Step pre_;
  Step post_;
  double mabMatrix_[12];             // e1..e12, the offsets scaled to 0..65535
  std::unique_ptr<uint8_t[]> grid_;  // host-order copy (or the identity grid)
  bool byteGrid_ = false;
};

#endif
