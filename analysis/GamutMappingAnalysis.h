#ifndef GAMUTRY_GAMUTMAPPINGANALYSIS_H
#define GAMUTRY_GAMUTMAPPINGANALYSIS_H

// Gamut mapping on one hue slice of CIELAB: a grid of 11 lines of constant
// lightness (L* 0, 10, ... 100; 65 samples over C* 0..120) and 13 lines of
// constant chroma (C* 0, 10, ... 120; 55 samples over L* 0..100) goes through
// the B2A converter of an intent and back through the A2B converter; each line
// is reported where its colours land, as (C*, L*) pairs.
//
// Lab codes here are on the legacy 16-bit scale (L* 100 = 65280, a*/b* =
// code/256 - 128) both ways, while the converters speak the full-range scale.
// The same scale on the way in and the way out cancels: a colour that the
// tables reproduce lands within a code of its nominal place.
//
// Also the chart colours of the lines. No Qt.

#include <cstdint>

class csICCProfileConverter;

struct GamutMappingLine {
  static constexpr int MAX_SAMPLES = 65;
  int samples = 0;
  double chroma[MAX_SAMPLES] = {};
  double lightness[MAX_SAMPLES] = {};
};

struct GamutMapping {
  static constexpr int LIGHTNESS_LINES = 11;
  static constexpr int LIGHTNESS_SAMPLES = 65;
  static constexpr int CHROMA_LINES = 13;
  static constexpr int CHROMA_SAMPLES = 55;

  bool computed = false;
  double hue = 0.0;  // degrees, as used (a non-finite hue becomes 0)
  // Chart list k (0..10): L* = 10 k. Chart list 11 + m: C* = 10 m.
  GamutMappingLine lightnessLines[LIGHTNESS_LINES];
  GamutMappingLine chromaLines[CHROMA_LINES];
};

// Legacy-scale codes: L code = floor(L* 652.8 + 0.5); a*/b* code = value
// 256 + 32768.5 clamped to 0..65535 and truncated.
uint16_t gamutLightnessCode(double L);
uint16_t gamutAxisCode(double ab);
double gamutLightness(uint16_t code);
double gamutAxis(uint16_t code);

// Nominal places of the grid.
double gamutNominalLightness(int line);       // L* of lightness line k
double gamutNominalChroma(int sample);        // C* of sample s on a lightness line
double gamutChromaLineChroma(int line);       // C* of chroma line m
double gamutChromaLineLightness(int sample);  // L* of sample s on a chroma line

// Index into the 360-entry hue colour table for a hue in degrees: the nearest
// integer degree, floor(hue + 360.5), brought into 0..359 by a floored modulo
// (so hues below -360.5 and above 720 wrap like any other); 0 for a
// non-finite hue.
int hueColorIndex(double hue);

// Gray level of lightness line k: floor((((L* + 16)/116)^3)^(1/2.2) 255).
int gamutLightnessLineGray(int line);
// Channel value of chroma line m drawn in a hue colour channel v: floor(v m/12).
int gamutChromaLineChannel(int hueChannel, int line);

// Runs both families. False, with `computed` false, when either converter or
// `out` is null. Converters that cannot convert leave their output as it was
// (zero device values; the input codes in the Lab buffer), never garbage.
bool computeGamutMapping(csICCProfileConverter* map, csICCProfileConverter* a2b, double hue,
                         GamutMapping* out);

#endif
