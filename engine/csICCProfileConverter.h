#ifndef CSICCPROFILECONVERTER_H
#define CSICCPROFILECONVERTER_H

// Converts pixel buffers through one loaded profile: device values to the
// profile connection space (A2B), PCS to device values (B2A), or PCS to the
// profile's gamut flag (B2Gamut, through its 'gamt' table).
//
// Interface encodings (16-bit; the double forms use the same numbers
// unquantised): device channels 0..65535; Lab in the full-range encoding
// (L* = 100 v / 65535, a* = b* = v / 257 - 128); XYZ with 1.0 = 32768 (the
// 16-bit PCSXYZ encoding that lut8, lut16, lutAtoB and lutBtoA tables all
// store, so table XYZ passes unchanged). lut16 tables hold legacy 16-bit Lab
// (L* 100 = 65280); the converter re-encodes around them so callers never see
// it. lutAtoB/lutBtoA tables hold the full-range encoding: nothing to do.
//
// Ways through a profile, in the order they are tried:
// - a lookup table (lut8, lut16, lutAtoB, lutBtoA) of the direction and intent
//   (A2Bn, B2An; intent 0 when the intent has none; 'gamt' for B2Gamut);
// - RGB with an XYZ PCS: the colorant matrix and the rTRC, gTRC, bTRC tone
//   curves ('curv' or 'para'), inverted for B2A;
// - GRAY with a kTRC tone curve ('curv' or 'para'): one device channel,
//   0..65535 as the curve takes it (ICC gray: 0 black, 65535 white, a
//   luminance-like value; an output device's 65535 is its paper). The curve
//   gives the achromatic PCS value on 0..65535: Y / 1.0 with an XYZ PCS, L* /
//   100 with a Lab PCS. A2B writes three PCS channels: XYZ = that Y times the
//   PCS white (D50: X 31595, Y 32768, Z 27030.5 at Y = 1), so the gray has the
//   white's chromaticity; Lab = (L*, 0, 0). B2A takes Y (or L*) from the PCS
//   pixel, ignoring X and Z (a* and b*), and returns it through the inverted
//   curve.
//
// The profile is borrowed and must outlive the converter. One thread at a time
// calls a converter; a large conversion is spread over the cores by the
// process's thread pool inside convert() (see there).

#include <memory>

#include "csColorConverter.h"
#include "csICCToneCurve.h"
#include "csMatrix3.h"

class csICCProfile;
class csICCTag;
class csICCmftInterpolator;
class csICCmftTag;

class csICCProfileConverter : public csColorConverter {
 public:
  enum Direction { A2B = 0, B2A = 1, B2GAMUT = 2 };
  enum WhiteMode { RELATIVE = 0, ABSOLUTE = 1, ABSOLUTE_Y100 = 2 };

  // Stores the settings; validates and looks up nothing until prepare().
  csICCProfileConverter(csICCProfile* profile, int dir, int ri, int wmode);
  ~csICCProfileConverter() override;

  // A change takes effect at the next prepare().
  void setDirection(int dir);
  void setIntent(int ri);
  void setWhiteMode(int wmode);

  // Chooses the table for direction and intent (falling back to intent 0, then,
  // for RGB profiles with an XYZ PCS, to the colorant matrix and tone curves,
  // and for GRAY profiles to the kTRC curve). Refuses tables and curves that
  // are malformed, and tables whose channel counts do not match the two sides
  // they connect. Returns 0 when ready, nonzero (logged) otherwise.
  int prepare() override;

  // Converts `count` pixels and returns 0. After a failed prepare() the output
  // is left untouched. From 32768 pixels on, when no pixel's slots overlap
  // another's (strides at least the channel counts; output the input itself
  // or apart from it), the buffer is converted in parts on the cores of
  // csICCThreadPool, with the same result as on the calling thread alone;
  // convert() returns when every part is done.
  int convert(uint16_t* in, uint16_t* out, unsigned count, unsigned inStride,
              unsigned outStride) override;
  int convert(double* in, double* out, unsigned count, unsigned inStride,
              unsigned outStride) override;
  // Planar forms are not provided: they log and return 1.
  int convert(uint16_t** in, uint16_t** out, unsigned count) override;
  int convert(double** in, double** out, unsigned count) override;

  // "Dir %d Int %d Wht %d in %d Out %d Interp..." in a static buffer that the
  // next call overwrites.
  const char* describe() override;

  int numInputChannels() const override { return inChannels_; }
  int numOutputChannels() const override { return outChannels_; }
  const icSig* inputSpace() const override { return &inSpace_; }
  const icSig* outputSpace() const override { return &outSpace_; }

  int direction() const { return dir_; }
  int intent() const { return ri_; }
  int whiteMode() const { return wmode_; }
  // True after a successful prepare().
  bool isReady() const { return ready_; }
  // The version 2 lut tag chosen by the last successful prepare(), or null
  // (version 4 table, tone-curve path, or not prepared).
  csICCmftTag* table() const { return table_; }
  // The table tag of any type (csICCmftTag or csICCmABTag) chosen by the last
  // successful prepare(), or null (tone-curve path, or not prepared).
  csICCTag* tableTag() const { return tableTag_; }
  // Which way the last successful prepare() chose.
  bool usesMatrixTRC() const { return ready_ && matrixPath_; }
  bool usesGrayTRC() const { return ready_ && grayPath_; }
  csICCmftInterpolator* interpolator() const { return interpolator_; }
  void whitePoint(double* x, double* y, double* z) const {
    *x = whiteX_;
    *y = whiteY_;
    *z = whiteZ_;
  }
  bool lab16In() const { return lab16In_; }
  bool lab16Out() const { return lab16Out_; }

 private:
  csICCProfileConverter(const csICCProfileConverter&) = delete;
  csICCProfileConverter& operator=(const csICCProfileConverter&) = delete;

  int prepareMatrixTRC();
  int prepareGrayTRC();
  void tableStep(uint16_t* in, uint16_t* out, unsigned count, unsigned inStride,
                 unsigned outStride);
  void tableStep(double* in, double* out, unsigned count, unsigned inStride, unsigned outStride);
  template <typename T>
  int convertPixels(T* in, T* out, unsigned count, unsigned inStride, unsigned outStride);
  template <typename T>
  void convertRun(T* in, T* out, size_t count, unsigned is, unsigned os);
  void releaseInterpolator();

  void rgbToXYZ(uint16_t* in, uint16_t* out, unsigned count, unsigned inStride, unsigned outStride);
  void xyzToRGB(uint16_t* in, uint16_t* out, unsigned count, unsigned inStride, unsigned outStride);
  void rgbToXYZ(double* in, double* out, unsigned count, unsigned inStride, unsigned outStride);
  void xyzToRGB(double* in, double* out, unsigned count, unsigned inStride, unsigned outStride);
  template <typename T>
  void grayToPcs(T* in, T* out, unsigned count, unsigned inStride, unsigned outStride);
  template <typename T>
  void pcsToGray(T* in, T* out, unsigned count, unsigned inStride, unsigned outStride);
  // Absolute colorimetry: the PCS scaled by media white / reference white.
  void absoluteFactors(bool toAbsolute, double* f) const;
  template <typename T>
  void pcsToAbs(T* pcs, unsigned count, unsigned stride);
  template <typename T>
  void pcsFromAbs(T* pcs, unsigned count, unsigned stride);

  csICCProfile* profile_;
  int dir_;
  int ri_;
  int wmode_;
  int inChannels_ = 0;
  int outChannels_ = 0;
  icSig inSpace_ = 0;
  icSig outSpace_ = 0;
  csICCmftInterpolator* interpolator_ = nullptr;
  csICCmftTag* table_ = nullptr;
  csICCTag* tableTag_ = nullptr;
  double whiteX_ = 1.0;
  double whiteY_ = 1.0;
  double whiteZ_ = 1.0;
  csMatrix3 forwardMatrix_;
  csMatrix3 inverseMatrix_;
  // Tone curves of the tone-curve paths, borrowed from the profile: rTRC,
  // gTRC, bTRC, or kTRC alone in trc_[0].
  csICCToneCurve trc_[3];
  bool applyTRC_ = true;
  // The 16-bit forward curves of the tone-curve paths go value by value
  // until EXPAND_AFTER pixels (csICCmftInterpolator) went through, then
  // through tables of this converter's own (the same numbers), built by the
  // call that reaches the count or before a conversion is split over
  // threads. Own tables, not the tags': converters of one profile may run
  // on several threads at once, and the tags are shared.
  void forwardCurves16(uint16_t* buf, unsigned count, unsigned stride, int channels);
  void buildCurveTables();
  bool curveTablesTried_ = false;
  std::unique_ptr<uint16_t[]> curveTable_[3];
  size_t curvePixels_ = 0;
  bool lab16In_ = false;
  bool lab16Out_ = false;
  bool ready_ = false;
  bool matrixPath_ = false;
  bool grayPath_ = false;
};

#endif
