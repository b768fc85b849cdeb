#ifndef CSICCCURVTAG_H
#define CSICCCURVTAG_H

// Tag of type "curv": one tone curve on the 16-bit full scale (0..65535 in
// and out). Block layout, big-endian:
//    0 "curv", 4 reserved, 8 entry count n (uInt32)
//   12 n = 0: nothing (identity)
//      n = 1: the gamma as u8Fixed8 (value / 256)
//      n >= 2: n uInt16 entries evenly spaced over the input range
//
// The tag evaluates through two 65536-entry tables (128 KiB each): the curve
// at every 16-bit input, and an inverse lookup of it, so that every 16-bit
// evaluation is one lookup. They are built from the block the tag was read
// from, once, when first needed (a table accessor, a 16-bit evaluation, the
// double inverse of a table curve), since many profiles are read without
// evaluating their curves; replacing the block later with setData() builds
// them first and does not rebuild them. Building changes the tag: a curve
// that several threads evaluate at once has its tables built before
// (csICCToneCurve::prepare does).
//
// Refused blocks: a block that is not of type "curv", shorter than 12 bytes,
// with 65536 or more entries, or shorter than its entries need (14 bytes for
// a gamma, 12 + 2n for a table) is refused at construction with one logged
// error. Such a tag keeps its bytes (the profile still loads and writes back
// unchanged) but isValid() is false, no tables are ever allocated and every
// evaluation returns -1 with a logged error and leaves its output untouched.
// Users of a curve (the converter) check isValid() before relying on it.

#include <cstddef>
#include <cstdint>

#include "csICCTag.h"

class csICCcurvTag : public csICCTag {
 public:
  // Tag factory: copies the block, checks it and builds the tables.
  csICCcurvTag(icSig signature, uint32_t size, const uint8_t* data);
  // A gamma curve with its own 14-byte block; the gamma is stored as
  // u8Fixed8 (saturating at 0 and 255.996) and the tables follow the stored
  // value. Gamma 0 becomes the identity with a warning, as when read.
  csICCcurvTag(icSig signature, double gamma);
  csICCcurvTag(const csICCcurvTag& other);
  csICCcurvTag& operator=(const csICCcurvTag& other);
  ~csICCcurvTag() override;

  // False for a refused block (see above); the reason is in the log. (When
  // the tables cannot be allocated, the evaluation that needs them fails,
  // logged.)
  bool isValid() const { return valid_; }

  // The entry count at offset 8 (0 for a block too short to hold it).
  uint32_t numEntries() const;
  double gamma() const { return gamma_; }
  bool isIdentity() const { return isIdentity_; }
  bool isGamma() const { return isGamma_; }

  // The 65536-entry tables (built now if they were not), or null for an
  // invalid curve or when memory runs out.
  const uint16_t* forwardTable() const;
  const uint16_t* inverseTable() const;

  // Builds the tables before the block changes.
  void setData(uint32_t size, const uint8_t* data) override;

  // out[k * outStride] = curve(in[k * inStride]) for k < count; a stride of 0
  // means 1. in and out may be the same buffer. Returns 0, or -1 (logged) for
  // an invalid curve or a null buffer with count > 0.
  int evaluate(const uint16_t* in, uint16_t* out, size_t count, size_t inStride = 0,
               size_t outStride = 0) const;
  int evaluateInverse(const uint16_t* in, uint16_t* out, size_t count, size_t inStride = 0,
                      size_t outStride = 0) const;

  // Double forms on the same 0..65535 scale.
  // evaluate: identity copies; a gamma curve gives the same rounded values as
  // the 16-bit table, with inputs clamped to 0..65535; a table curve
  // interpolates linearly between the stored entries (not quantised),
  // extrapolating along the end segments outside 0..65535.
  // evaluateInverse: identity copies; a gamma curve gives (x/65535)^(1/gamma)
  // x 65535 with x clamped to 0..65535, not rounded; a table curve
  // interpolates linearly in the inverse table, x clamped to 0..65535.
  int evaluate(const double* in, double* out, size_t count, size_t inStride = 0,
               size_t outStride = 0) const;
  int evaluateInverse(const double* in, double* out, size_t count, size_t inStride = 0,
                      size_t outStride = 0) const;

 private:
  // Reads and checks the block (logging a refusal); no tables.
  void build();
  void release();
  // Both tables, built on first use; false for an invalid curve or when
  // memory runs out (logged).
  bool tables() const;
  bool usable(const void* in, const void* out, size_t count) const;

  mutable uint16_t* forward_;
  mutable uint16_t* inverse_;
  bool valid_;
  uint32_t entries_;  // entry count the tables were built from
  double gamma_;
  bool isIdentity_;
  bool isGamma_;
};

#endif
