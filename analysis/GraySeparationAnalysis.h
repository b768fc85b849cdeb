#ifndef GAMUTRY_GRAYSEPARATIONANALYSIS_H
#define GAMUTRY_GRAYSEPARATIONANALYSIS_H

// Separation of a neutral gray ramp through a B2A converter: 250 Lab values
// from L* 0 to L* 100 with a* = b* = 0, in the converter's full-range 16-bit
// Lab (L* 100 = 65535, neutral a*/b* code 32896), converted to device values;
// for CMYK the point where black starts. No Qt.

#include <cstdint>
#include <vector>

#include "DeviceKind.h"

class csICCProfileConverter;

struct GraySeparation {
  static constexpr int STEPS = 250;
  // Black above this 16-bit value counts as ink (255 does not, 256 does).
  static constexpr uint16_t K_THRESHOLD = 255;

  int numChannels = 0;  // 0 when nothing was computed
  float lightness[STEPS] = {};
  // STEPS pixels of numChannels 16-bit device values.
  std::vector<uint16_t> device;

  // CMYK only: the lightest step with black above K_THRESHOLD (0 when none)
  // and the least cyan, in percent, among those steps (100 when none).
  bool hasKStart = false;
  double kStartL = 0.0;
  double kStartC = 100.0;

  uint16_t value(int step, int channel) const {
    return device[size_t(step) * size_t(numChannels) + size_t(channel)];
  }
  // Chart value: percent of the device value, for every device (an RGB
  // channel's 100 % is full light, an ink's 100 % full coverage).
  double chartValue(int step, int channel) const { return value(step, channel) / 655.35; }
};

// Ramp step f (0..249): L* in single precision and its Lab16v4 code.
float grayRampLightness(int step);
uint16_t grayRampCode(int step);
constexpr uint16_t GRAY_NEUTRAL_AB = 32896;

// device.channels values per step (1..15); a device with a black fourth
// channel gets the K start figures. The converter is used as it is; one that
// cannot convert yields all-zero device values. False, with *out emptied, on
// null pointers or a channel count outside 1..15.
bool computeGraySeparation(csICCProfileConverter* gray, const DeviceKind& device,
                           GraySeparation* out);

#endif
