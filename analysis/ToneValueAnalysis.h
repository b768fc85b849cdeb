#ifndef GAMUTRY_TONEVALUEANALYSIS_H
#define GAMUTRY_TONEVALUEANALYSIS_H

// Tone value increase per device channel, estimated from colorimetry alone:
// a single-channel ramp (0, 2, ... 100 %) goes through the A2B converter, one
// tristimulus component of the result (X for channel 0, Y for 1, Z for 2, Y
// for black and for the one channel of a gray device: DeviceKind's
// toneComponents) is normalised between paper (0 %) and solid (100 %), and its
// excess over the nominal ramp is weighted towards the ends and scaled by the
// channel's correction factor.
//
// The converter answers in full-range 16-bit Lab; the codes are read back on
// the legacy 16-bit Lab scale (L* 100 = 65280) when turned into XYZ. Both
// ends of the ramp are read the same way, so the normalisation absorbs most of
// it: the curve differs from a reading on the converter's own scale by a few
// tenths of a percent of tone value.
//
// No Qt; the window's slot and the command-line report both draw from this.

#include <cstdint>

#include "DeviceKind.h"

class csICCProfileConverter;

struct ToneValueCurve {
  // False when paper and solid give the same component value: the ramp has
  // no tone scale to normalise against (a flat or dead channel, or a
  // converter that produced nothing), and the channel gets no curve.
  bool drawn = false;
  // Q0 and Q50: the component at 0 % and 100 %, in percent of the PCS white.
  double paper = 0.0;
  double solid = 0.0;
  // Correction factor actually applied (a non-finite one counts as 0).
  double correction = 0.0;
  // Tone value increase in percent at each step; all 0 when !drawn.
  double tvi[51] = {};
};

struct ToneValueAnalysis {
  static constexpr int STEPS = 51;
  // Nominal tone value of step j in percent, in single precision (j * 2).
  float nominal[STEPS] = {};
  // Channels computed: 1 to 4 (0 when nothing was computed).
  int numChannels = 0;
  ToneValueCurve curves[4];

  // Tone value increase of channel k at a nominal tone that is a multiple of
  // 2 % (10 % steps for the report); 0 for an undrawn curve.
  double at(int channel, int percent) const;
};

// Nominal tone of step j (0..50) in single precision, and its 16-bit code.
float toneValueNominal(int step);
uint16_t toneValueCode(int step);

// The tristimulus component (0 X, 1 Y, 2 Z) that channel k of a device with
// inks (CMY, CMYK, RGB) is measured by.
int toneValueComponent(int channel);

// Computes every channel k < device.channels regardless of what is shown.
// The device decides the ramp: one whose values are the complement of ink
// (RGB) starts at white (65535 on every channel), any other at 0.
// corrections[k] for k < device.channels. Returns false, leaving *out with
// numChannels 0, when there is nothing to compute: null converter, null
// pointers, or a channel count outside 1..4.
bool computeToneValueIncrease(csICCProfileConverter* tvi, const DeviceKind& device,
                              const double* corrections, ToneValueAnalysis* out);

#endif
