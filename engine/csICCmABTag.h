#ifndef CSICCMABTAG_H
#define CSICCMABTAG_H

// The version 4 lookup-table tags lutAtoBType ('mAB ') and lutBtoAType
// ('mBA '). Both have the same layout and differ in the order their elements
// are applied:
//
//   mAB: A curves (nIn) -> CLUT (nIn -> nOut) -> M curves (nOut) -> matrix -> B curves (nOut)
//   mBA: B curves (nIn) -> matrix -> M curves (nIn) -> CLUT (nIn -> nOut) -> A curves (nOut)
//
// Block, big-endian:
//    0 type, 4 reserved, 8 nIn (uInt8), 9 nOut (uInt8), 10 padding,
//   12 offset of the B curves, 16 of the matrix, 20 of the M curves,
//   24 of the CLUT, 28 of the A curves (from the start of the block; 0 when
//   the element is absent), 32 the elements.
// - Curve set: one curve per channel of its side, each a complete 'curv' or
//   'para' block, each starting on a 4-byte boundary (zero padding between).
// - Matrix: twelve s15Fixed16 numbers, e1..e9 a 3x3 matrix in row order and
//   e10..e12 offsets: y_r = sum_c e(3r + c) x_c + e(10 + r), on values
//   normalised to 0..1. Only between three channels.
// - CLUT: sixteen bytes of grid points per input (the first nIn used), a
//   precision byte (1 or 2 bytes per entry), 3 padding bytes, then the grid:
//   nOut entries per grid point, the last input varying fastest (as in the
//   version 2 tables, but with its own number of points per input).
//
// Values: every entry stands for 0..1 of the 16-bit full scale: 2-byte
// entries as they are, 1-byte ones widened by 257 (and stored as value >> 8).
// A Lab connection space is in the version 4 encoding (L* 100 = 65535,
// a* = b* = 0 at 32896), XYZ at 1.0 = 32768, as the tables store it.
//
// Validity: everything the header and the offsets describe is checked against
// the block when it is read: channel counts 1..16, each element inside the
// block and after the 32-byte head, curve types and sizes (a 'para' curve's
// parameters as csICCparaTag checks them), grid points 2..255 per input, the
// precision byte, the channel counts an element needs (the matrix works on
// three channels; without a CLUT both sides have the same count), and no two
// elements overlapping (a curve set may be shared, byte for byte, by two
// offsets). An element offset off a 4-byte boundary is read as it stands
// with a warning. A tag that fails logs why ("bad lut tag"), reports
// isValid() false and presents nothing to evaluate; its bytes are kept and
// written back unchanged. The block itself is never modified by reading or
// evaluating it.

#include <cstdint>

#include "csICCTag.h"

class csICCmABTag : public csICCTag {
 public:
  static constexpr unsigned MAX_CHANNELS = 16;
  // The elements in the order of their offsets in the block.
  enum Element { B_CURVES = 0, MATRIX = 1, M_CURVES = 2, CLUT = 3, A_CURVES = 4 };
  static constexpr unsigned NUM_ELEMENTS = 5;

  csICCmABTag(icSig signature, uint32_t size, const uint8_t* data);
  csICCmABTag(const csICCmABTag& other);
  ~csICCmABTag() override;

  // A new block is parsed again.
  void setData(uint32_t size, const uint8_t* data) override;
  // Derives the layout from the block; 0, or -1 (logged) when refused.
  int parseLayout();

  bool isValid() const { return l_.valid; }
  // 'mAB ' (A, CLUT, M, matrix, B) rather than 'mBA ' (B, matrix, M, CLUT, A).
  bool isAToB() const { return l_.aToB; }
  uint32_t numInputChannels() const { return l_.nIn; }
  uint32_t numOutputChannels() const { return l_.nOut; }

  bool has(Element e) const { return l_.offset[e] != 0; }
  // The element's offset in the block as stored (0 when absent or invalid).
  uint32_t elementOffset(Element e) const { return l_.offset[e]; }

  // Curves: the number in a set (its side's channel count; 0 when the set is
  // absent), and the block of curve `ch`: a pointer into this tag's data and
  // its exact size (without padding). Null for a missing curve.
  uint32_t numCurves(Element set) const;
  const uint8_t* curveData(Element set, unsigned ch, uint32_t* size) const;
  // A new 'curv' or 'para' tag holding a copy of that curve, owned by the
  // caller; null for a missing curve or when memory runs out.
  csICCTag* makeCurve(Element set, unsigned ch) const;

  // The matrix e1..e12 (3x3 in row order, then the offsets), as doubles and
  // as raw s15Fixed16; the identity with zero offsets when there is none.
  void getMatrix(double e[12]) const;
  void getMatrixRaw(int32_t e[12]) const;

  // CLUT: points along each input (0 beyond nIn or without a CLUT), bytes
  // per entry (1 or 2; 0 without a CLUT), the first entry, the byte stride of
  // one step along each input and the grid's size in bytes.
  int32_t numGridPoints(unsigned dim) const { return dim < MAX_CHANNELS ? l_.gridPoints[dim] : 0; }
  uint32_t bytesPerEntry() const { return l_.bytesPerEntry; }
  const uint8_t* gridData() const { return l_.grid; }
  uint32_t stride(unsigned dim) const { return dim < MAX_CHANNELS ? l_.stride[dim] : 0; }
  uint64_t gridBytes() const { return l_.gridBytes; }

  // Entries of one grid point on the 16-bit scale (coordinates clamped to
  // the grid); nothing without a CLUT.
  void getGridPoint(const uint16_t* coords, uint16_t* out) const;
  void getGridPoint(const uint16_t* coords, double* out) const;
  // Stores nOut values at a grid point (1-byte entries keep value >> 8).
  void setGridPoint(const uint16_t* coords, const uint16_t* value);

 private:
  // What parseLayout derives from the block; all empty for a refused tag.
  struct Layout {
    bool valid = false;
    bool aToB = true;
    uint32_t nIn = 0;
    uint32_t nOut = 0;
    uint32_t offset[NUM_ELEMENTS] = {};
    // Per curve set: where each curve starts in the block and its length.
    uint32_t curveOffset[NUM_ELEMENTS][MAX_CHANNELS] = {};
    uint32_t curveSize[NUM_ELEMENTS][MAX_CHANNELS] = {};
    int32_t gridPoints[MAX_CHANNELS] = {};
    uint32_t stride[MAX_CHANNELS] = {};
    uint32_t bytesPerEntry = 0;
    uint64_t gridBytes = 0;
    uint8_t* grid = nullptr;
  };

  csICCmABTag& operator=(const csICCmABTag&) = delete;
  int refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Reads the curve set of `count` curves at `offset`; its end (after the
  // last curve's bytes) in *end. 0, or -1 (refused).
  int parseCurves(Layout& l, Element set, uint32_t count, uint64_t* end);
  // Curves in a set of that layout (0 when absent).
  static uint32_t numCurvesOf(const Layout& l, Element set);
  int parseClut(Layout& l, uint64_t* end);
  uint8_t* gridEntry(const uint16_t* coords) const;

  Layout l_;
};

#endif
