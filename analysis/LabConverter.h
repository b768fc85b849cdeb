#ifndef GAMUTRY_LABCONVERTER_H
#define GAMUTRY_LABCONVERTER_H

// A profile converter whose connection-space side always speaks Lab, in the
// converter's full-range 16-bit encoding (L* = 100 v / 65535, a* = b* =
// v / 257 - 128; the double forms the same numbers unquantised), whatever
// the profile's connection space is. Every analysis of the program is
// written for Lab; with this converter they run unchanged on profiles whose
// connection space is XYZ.
//
// Over an XYZ connection space (16-bit XYZ, 1.0 = 32768) the converter's
// PCS values are taken to and from Lab on D50, the PCS white: media-relative
// XYZ (white modes RELATIVE) becomes media-relative Lab, the paper or the
// display's white at L* 100; absolute XYZ (the converter scales it by the
// media white) becomes absolute Lab. A2B converts its output after the
// profile's step; B2A converts its input before it, in place (the input
// buffer is scratch for every converter). The 16-bit form runs through the
// double one, so that no 16-bit XYZ stands between the Lab codes and the
// device values: the result is rounded once to the nearest code and clamped
// to 0..65535. Doubles are neither rounded nor clamped.
//
// Over a Lab connection space, and for directions without a PCS side (the
// gamut tag), it is the profile converter as it is. No state beyond the
// base's: converting changes nothing, so one converter may convert disjoint
// buffers from several threads when its base can.

#include "csICCProfileConverter.h"

class LabConverter : public csICCProfileConverter {
 public:
  using csICCProfileConverter::csICCProfileConverter;

  int prepare() override;

  using csICCProfileConverter::convert;
  int convert(uint16_t* in, uint16_t* out, unsigned count, unsigned inStride,
              unsigned outStride) override;
  int convert(double* in, double* out, unsigned count, unsigned inStride,
              unsigned outStride) override;

  // The profile's connection space is XYZ and the last successful
  // prepare() chose a direction with a PCS side: values are translated.
  bool translatesXyz() const { return xyzIn_ || xyzOut_; }

 private:
  bool xyzIn_ = false;   // B2A: Lab -> XYZ before the profile's step
  bool xyzOut_ = false;  // A2B: XYZ -> Lab after it
};

#endif
