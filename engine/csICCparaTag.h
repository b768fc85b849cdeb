#ifndef CSICCPARATAG_H
#define CSICCPARATAG_H

// Parametric tone curve ('para'): a function type 0..4 and up to seven
// s15Fixed16 parameters (g, a, b, c, d, e, f) instead of a table.
//
//   type 0  x^g
//   type 1  (a x + b)^g       for x >= -b/a, else 0
//   type 2  (a x + b)^g + c   for x >= -b/a, else c
//   type 3  (a x + b)^g       for x >= d,    else c x
//   type 4  (a x + b)^g + e   for x >= d,    else c x + f
//
// x and the function value are on 0..1; the 16-bit interfaces work on the
// full 0..65535 scale. Forward and inverse are evaluated through 65536-entry
// tables built from the formula on first use (a tag made by the factory too;
// csICCToneCurve::prepare builds them before a conversion that may run on
// several threads). The inverse is the closed-form inverse of each piece; where
// a whole interval of x gives the same clamped value y, the inverse of y is
// the midpoint of that interval, so flat starts and ends invert to their
// centre rather than to one arbitrary end.
//
// A block that is too short for its type, has an unsupported type, breaks a
// validity condition (g <= 0, a <= 0 for types 1 and 2, a power of a negative
// base for types 3 and 4, a jump at d) is refused by parse with a logged
// error; such a tag keeps its bytes (it is written back unchanged) but every
// evaluation fails with -1 and leaves the output alone.

#include <cstdint>

#include "csICCTag.h"

class csICCparaTag : public csICCTag {
 public:
  // Largest jump allowed at the joint d between the line and the power piece.
  static constexpr double PARA_EPSILON = 0.001;

  // The base copies the block, then parse() reads it and builds the forward
  // table (the tag factory passes `buildForward` false). A directory size that differs from the
  // size the type needs is reported as a warning; the bytes are kept as they are. With
  // `buildForward` false the forward table waits for its first use (curves embedded in lookup
  // tables, which are tabulated their own way).
  csICCparaTag(icSig signature, uint32_t size, const uint8_t* data, bool buildForward = true);
  // From memory holding a 'para' block of at most `sizeLimit` bytes: the data
  // block becomes a copy of exactly the recognised bytes and the signature is
  // the block's type signature.
  csICCparaTag(const uint8_t* data, uint32_t sizeLimit);
  csICCparaTag(const csICCparaTag& other);
  csICCparaTag& operator=(const csICCparaTag& other);
  ~csICCparaTag() override;

  // Replaces the block with a copy and parses it again (forward table built,
  // refusals logged as at construction).
  void setData(uint32_t size, const uint8_t* data) override;

  // Reads type and parameters from `data` (at most `size` bytes), checks them
  // and builds the requested tables. Returns the number of bytes the type
  // needs (16, 24, 28, 32 or 40), or 0 when the block is refused; a refused
  // tag is unusable until a later successful parse.
  uint32_t parse(const uint8_t* data, uint32_t size, bool buildForward, bool buildInverse);

  // The function at x clamped to 0..1, the result clamped to 0..1.
  // An unusable tag gives 0.
  double eval_clamped(double x) const;

  // out[k * outStride] = forward[in[k * inStride]] for k < count; a stride of
  // 0 means 1. Builds the forward table on first use. 0, or -1 (logged) for
  // an unusable tag, null pointers or a failed allocation.
  int evaluate(const uint16_t* in, uint16_t* out, uint32_t count, uint32_t inStride = 0,
               uint32_t outStride = 0);
  int evaluateInverse(const uint16_t* in, uint16_t* out, uint32_t count, uint32_t inStride = 0,
                      uint32_t outStride = 0);
  // Double forms on the 16-bit scale: the input (rounded to float) / 65535 is
  // clamped to 0..1 (NaN counts as 0), the function is applied and the result
  // is quantised exactly as a table entry, so both forms agree.
  int evaluate(const double* in, double* out, uint32_t count, uint32_t inStride = 0,
               uint32_t outStride = 0);
  int evaluateInverse(const double* in, double* out, uint32_t count, uint32_t inStride = 0,
                      uint32_t outStride = 0);

  // -1 while no valid block has been parsed.
  int functionType() const { return type_; }
  bool isUsable() const { return type_ >= 0; }
  float gamma() const { return gamma_; }
  float a() const { return a_; }
  float b() const { return b_; }
  float c() const { return c_; }
  float d() const { return d_; }
  float e() const { return e_; }
  float f() const { return f_; }
  bool hasForwardTable() const { return forward_ != nullptr; }
  bool hasInverseTable() const { return inverse_ != nullptr; }

  // Bytes a block of the given function type occupies; 0 for unknown types.
  static uint32_t sizeForType(uint32_t type);

  // Checks a block as parse() does (refusals logged the same way) without
  // building a table or keeping anything: the bytes the type needs, or 0.
  // For curves embedded in other tags, checked when their tag is read and
  // built only when evaluated.
  static uint32_t checkBlock(const uint8_t* data, uint32_t size);

 private:
  // An empty, unusable curve (for checkBlock).
  csICCparaTag();
  void resetCurve();
  void copyCurve(const csICCparaTag& other);
  // Unclamped function value for x in 0..1 (x is clamped first).
  double forward(double x) const;
  // Inverse for y in 0..1; the result may leave 0..1 (callers clamp).
  double inverse(double y) const;
  double inverseType3(double y) const;
  double inverseType4(double y) const;
  // Value of the power piece (a x + b)^g, base and result as floats.
  double powerPiece(double x) const;
  // Solves the power piece for y: ((y)^(1/g) - b) / a.
  double solvePower(double y) const;
  bool buildTable(uint16_t** table, bool inverseTable);
  bool checkUsable(const char* operation) const;
  int evaluateTable(const uint16_t* in, uint16_t* out, uint32_t count, uint32_t inStride,
                    uint32_t outStride, bool inverseTable);
  int evaluateDouble(const double* in, double* out, uint32_t count, uint32_t inStride,
                     uint32_t outStride, bool inverseFunction);

  int32_t type_ = -1;
  float gamma_ = 1.0f, a_ = 1.0f, b_ = 0.0f, c_ = 0.0f, d_ = 0.0f, e_ = 0.0f, f_ = 0.0f;
  uint16_t* forward_ = nullptr;
  uint16_t* inverse_ = nullptr;
  // Set once a non-injective inverse has been reported during the current
  // table build or evaluation call, so one call logs one warning.
  mutable bool warnedNotInjective_ = false;
};

#endif
