#ifndef CSICCMABINTERPOLATOR_H
#define CSICCMABINTERPOLATOR_H

// Evaluates a version 4 lookup table (csICCmABTag: 'mAB ' or 'mBA ') with the
// machinery of the version 2 tables: the curves on either side of the CLUT are
// the base class's input and output curves (65536-entry tables in 16 bits),
// the CLUT goes through the same simplex kernels (2-byte entries with the
// lut16 cell arithmetic, 1-byte entries with the lut8 one; each input with its
// own number of grid points), so a table of curves, CLUT and curves takes the
// version 2 path unchanged. What a version 2 table does not have is added
// around it:
//
//   mAB: A curves | CLUT | M curves | matrix, B curves      (post-steps)
//   mBA: (pre-steps) B curves, matrix | M curves | CLUT | A curves
//
// (the curves next to the CLUT are the base class's; when there are no M
// curves and no matrix, the B curves take their place and there is nothing
// before or after). A table without a CLUT (B curves alone, or M curves,
// matrix and B curves) gets an identity grid of two points per input, which
// the 1-byte cell reproduces exactly.
//
// Matrix step: y_r = sum_c e(3r + c) x_c + e(10 + r) * 65535 on the 16-bit
// scale; 16 bits: 16.16 products summed in 64 bits, rounded half up, clamped
// to 0..65535; double: unclamped.
//
// The public steps are whole sides: inputCurves() is everything before the
// CLUT (pre-steps included), outputCurves() everything after it.
//
// Everything is built by setup() (curve tables, a host-order copy of the
// grid); the tag is only read, never modified, and evaluation changes no
// state, so one interpolator may convert disjoint buffers from several threads.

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

  // Whether steps come before the input curves (mBA: B curves, matrix) or
  // after the output curves (mAB: matrix, B curves).
  bool hasPreSteps() const { return pre_.curves || pre_.matrix; }
  bool hasPostSteps() const { return post_.curves || post_.matrix; }

 protected:
  EntryKind entryKind() const override { return byteGrid_ ? ENTRY_BYTE : ENTRY_HOST; }

 private:
  // One set of curves of a side (one per channel) and the matrix, applied
  // before the input curves (matrix after the curves) or after the output
  // curves (matrix before the curves).
  struct Steps {
    bool curves = false;
    bool matrix = false;
    unsigned channels = 0;
    csICCToneCurve curve[MAX_CHANNELS];
    std::unique_ptr<uint16_t[]> table[MAX_CHANNELS];  // null: identity
  };

  int loadCurves(unsigned set, unsigned channels, csICCToneCurve* curves);
  int buildSide(bool output, unsigned set);
  int buildSteps(Steps& steps, unsigned set, bool matrix, unsigned channels);
  int buildGrid();
  void curveSet16(const Steps& s, uint16_t* px) const;
  void matrix16(uint16_t* px) const;
  void matrixDouble(double* px) const;
  void pre16(const uint16_t* in, uint16_t* out, size_t count, size_t inStride,
             size_t outStride) const;
  void post16(uint16_t* buf, size_t count, size_t stride) const;
  void sideDouble(bool output, const double* in, double* out, size_t count, size_t inStride,
                  size_t outStride) const;
  template <typename T>
  void planarSide(bool output, const T* const* in, T* const* out, size_t count);

  csICCmABTag* mab_;
  csICCToneCurve inCurve_[MAX_CHANNELS];   // the base's input curves (none held: identity)
  csICCToneCurve outCurve_[MAX_CHANNELS];  // the base's output curves
  Steps pre_;
  Steps post_;
  int64_t matrixE_[12];  // raw s15Fixed16
  double matrixD_[12];
  std::unique_ptr<uint8_t[]> grid_;  // host-order copy (or the identity grid)
  bool byteGrid_ = false;
};

#endif
