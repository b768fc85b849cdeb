#ifndef GAMUTRY_ACCURACYANALYSIS_H
#define GAMUTRY_ACCURACYANALYSIS_H

// How faithfully a profile's separation tables reproduce the colours its
// device prints: the round trip of the Accuracy tab. No Qt.
//
// For each rendering intent 0..2 whose own separation table the profile
// holds (a B2An lookup table that the converter uses as it is; an intent
// without one would only repeat B2A0 through the converter's fallback and is
// left out), every device value of an 11-step grid per channel (0, 10, ...,
// 100 %; a gray device's 11-step ramp) is
//
//   proofed     Lab    = A2B1(device)        relative colorimetric proofing
//   separated   device' = B2An(Lab)
//   proofed     Lab'   = A2B1(device')
//
// and the error is CIEDE2000(Lab, Lab'). For a device with black (CMYK) only
// the device values whose total ink (the sum of the four percentages) is at
// most the intent's total ink limit plus 0.5 take part: the limit as the
// Gray separation tab reports it, from the grid nodes of that B2A table
// (computeInkLimits). Everything runs in the converters' double path, whole
// buffers at a time; A2B1 falls back to A2B0 as the converter does.
//
// A profile without separation tables whose B2A direction inverts its
// colorant matrix and tone curves (an RGB display) or its gray curve has one
// separation for every intent: it is reported once, as intent 1 (relative
// colorimetric, which is what the inversion is).
//
// The converters speak Lab whatever the connection space (LabConverter).
//
// From the same tables, the gray balance: the Gray separation tab's neutral
// ramp (250 steps, L* 0..100, a* = b* = 0) through B2An and back through A2B1,
// and the chroma C*ab of what comes back.
//
// Statistics: mean, median (the middle value, or the mean of the two middle
// values for an even count), 95th percentile by nearest rank (the
// ceil(0.95 n)-th smallest error) and maximum; the ten worst samples, worst
// first, ties in sweep order.

#include <cstddef>
#include <vector>

#include "DeviceKind.h"

class csICCProfile;

struct AccuracySample {
  size_t index = 0;           // position in the sweep (first channel slowest)
  double device[4] = {};      // percent per channel
  double lab[3] = {};         // L*, a*, b*
  double deviceBack[4] = {};  // device', percent
  double labBack[3] = {};     // Lab'
  double dE = 0.0;            // CIEDE2000
};

struct IntentAccuracy {
  int intent = 0;  // 0 perceptual, 1 relative colorimetric, 2 saturation
  // Devices with black: the table's total ink (percent) that bounds the
  // sweep. hasInkLimit is false for other devices, and when the table's
  // total ink could not be read (then every grid value takes part).
  bool hasInkLimit = false;
  double inkLimit = 0.0;

  size_t samples = 0;
  double mean = 0.0, median = 0.0, p95 = 0.0, max = 0.0;
  // One error per sample, in sweep order (what the histogram counts).
  std::vector<double> errors;
  std::vector<AccuracySample> worst;  // at most WORST, worst first

  // Gray balance along the gray ramp: L* of each step and C*ab of Lab'.
  std::vector<double> grayLightness, grayChroma;
};

struct AccuracyAnalysis {
  static constexpr int GRID_STEPS = 11;
  static constexpr int WORST = 10;
  // Samples per unit of work: the split of the sweep does not depend on the
  // number of threads, so any number of threads gives the same figures.
  static constexpr size_t CHUNK = 512;

  int numChannels = 0;
  std::vector<IntentAccuracy> intents;  // in intent order
  // Intents whose B2An tag is there but could not be used: the converter
  // refused it (its reason is in the engine's log) or would have fallen back
  // from it to B2A0, or its output channels are not the device's.
  std::vector<int> refused;

  // The figures of one intent, or null when the profile holds no table for it.
  const IntentAccuracy* forIntent(int intent) const;
};

// Runs the sweep for every intent the profile holds a separation table for.
// `threads` workers share it (0: one per processor, at most 8); the figures
// are the same for any count. One thread does a CMYK profile's three intents
// in about a sixth of the tab's 150 ms budget (bench_accuracy), so that is
// the default. False, with *out emptied, on null pointers, a device of more
// than four channels, or when the proofing table (A2B1 or A2B0) cannot be
// prepared; an intent whose table fails to prepare is left out. The profile
// is only read, but with more than one thread its tables are evaluated from
// several threads: nothing else may use the profile's converters meanwhile.
// `gridSteps` (2 to GRID_STEPS, else false) makes the device grid coarser:
// that many steps per channel from 0 to 100 % instead of GRID_STEPS.
bool computeAccuracy(csICCProfile* profile, const DeviceKind& device, AccuracyAnalysis* out,
                     unsigned threads = 1, int gridSteps = AccuracyAnalysis::GRID_STEPS);

// A chart axis from 0 that holds `most`: whole-number ticks every `step`
// (1, 2 or 5 times a power of ten), at most `maxTicks` intervals of them and
// at least one. Non-finite or negative values give the axis 0..1.
struct AccuracyAxis {
  double max = 1.0, step = 1.0;
};
AccuracyAxis accuracyAxis(double most, int maxTicks = 10);

// Histogram of errors for a chart: bins of equal width from 0, wide enough
// that the largest error falls in the last one; `percent[i]` is the share of
// all errors in [i * width, (i + 1) * width).
struct AccuracyHistogram {
  double width = 0.0;
  // The x axis (accuracyAxis of the largest finite error), a whole number
  // of bins; a non-finite error counts in the last bin.
  AccuracyAxis axis;
  std::vector<double> percent;
};
AccuracyHistogram accuracyHistogram(const std::vector<double>& errors);

#endif
