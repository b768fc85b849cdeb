#ifndef CSICCTONECURVE_H
#define CSICCTONECURVE_H

// One tone curve of a profile, whichever of the two curve types holds it: a
// 'curv' tag (csICCcurvTag) or a 'para' tag (csICCparaTag). Evaluates it on
// the 16-bit scale, 0..65535 in and out, forward and inverse, as 16-bit
// integers (one lookup in a 65536-entry table) or as doubles (each class's
// own double form).
//
// The curve is either borrowed (a TRC tag owned by its profile, which must
// outlive this object) or owned (a curve embedded in a lookup-table tag, made
// for this object alone).
//
// Tables: a 'para' tag builds its 16-bit tables on first use. prepare() builds
// every table the caller will need up front, so that evaluating afterwards
// changes nothing and one curve may serve several threads at once.

#include <cstddef>
#include <cstdint>

class csICCTag;
class csICCcurvTag;
class csICCparaTag;

class csICCToneCurve {
 public:
  csICCToneCurve() = default;
  ~csICCToneCurve();

  // Borrows a profile's curve tag. False (nothing held) when the tag is null
  // or not a curve class; a held curve whose block was refused reports
  // isValid() false.
  bool borrow(csICCTag* tag);
  // Takes a curve tag made for this object; it is deleted with it (or at
  // once, when it is not a curve class, returning false).
  bool adopt(csICCTag* tag);
  void reset();

  // A curve is held and its block was accepted.
  bool isValid() const;
  const csICCTag* tag() const { return tag_; }

  // Builds the forward table and, with `inverse`, the inverse table. False
  // (logged) for an invalid curve or when memory runs out.
  bool prepare(bool inverse);
  // Builds what the double inverse reads: a 'curv' table's tables (a gamma,
  // an identity and a 'para' curve compute each value). False (logged) for an
  // invalid curve or when memory runs out.
  bool prepareDoubleInverse();
  // Writes the curve at every 16-bit input into 65536-entry tables, in one
  // pass (either may be null): `sixteen` as the 16-bit evaluate gives it,
  // `fine` unrounded on the 16-bit scale (a gamma as the power itself, a
  // table interpolated between its entries, a parametric curve as its
  // function clamped to 0..1, as its 16-bit table is before rounding).
  // 0, or -1 for an invalid curve.
  int tabulate(uint16_t* sixteen, float* fine) const;
  // The same two values at one input v (0..65535), computed as tabulate
  // computes them, without building any table of the curve's tag; either
  // pointer may be null. Both read a 'curv' table from the tag's block as it
  // is now (a block replaced after its tables were built is read as it is).
  // False (nothing written) for an invalid curve or a block too short for
  // its entries.
  bool valueAt(uint32_t v, uint16_t* sixteen, float* fine) const;
  // Whether the curve maps every 16-bit input to itself, unrounded (its fine
  // table would equal its index everywhere). Stops at the first input that
  // moves, so only curves that are (nearly) the identity cost 65536
  // evaluations. False for an invalid curve.
  bool isIdentity() const;

  // out[k * outStride] = curve(in[k * inStride]); strides of 0 mean 1; in
  // and out may be the same buffer. 0, or -1 (logged by the curve) for an
  // invalid curve, in which case the output is left untouched.
  int evaluate(const uint16_t* in, uint16_t* out, size_t count, size_t inStride = 0,
               size_t outStride = 0) const;
  int evaluateInverse(const uint16_t* in, uint16_t* out, size_t count, size_t inStride = 0,
                      size_t outStride = 0) const;
  // The 16-bit evaluate, each value computed as the forward table holds it
  // (valueAt) without building the table: cheaper for a few hundred values,
  // and it changes no state. -1 for an invalid curve (output untouched).
  int evaluateDirect(const uint16_t* in, uint16_t* out, size_t count, size_t inStride = 0,
                     size_t outStride = 0) const;
  int evaluate(const double* in, double* out, size_t count, size_t inStride = 0,
               size_t outStride = 0) const;
  int evaluateInverse(const double* in, double* out, size_t count, size_t inStride = 0,
                      size_t outStride = 0) const;

 private:
  csICCToneCurve(const csICCToneCurve&) = delete;
  csICCToneCurve& operator=(const csICCToneCurve&) = delete;
  bool hold(csICCTag* tag, bool owned);

  csICCTag* tag_ = nullptr;
  csICCcurvTag* curv_ = nullptr;
  csICCparaTag* para_ = nullptr;
  bool owned_ = false;
};

#endif
