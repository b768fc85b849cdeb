/*
 * Builds a 250-step neutral Lab ramp and converts it through the gray converter into a buffer with
 * room for any converter's channel count. It then copies the first device.channels values of each
 * pixel into the result and, for a device with black, scans for where black starts.
 */
#include "GraySeparationAnalysis.h"

#include <algorithm>
#include <cmath>

#include "VectorState.h"
#include "csICCProfileConverter.h"
#include "csICCmftTag.h"

float grayRampLightness(int step) { return float(step) / 249.0f * 100.0f; }

uint16_t grayRampCode(int step) {
  // Step 249 gives L* 100, so the code is floor(65535 + 0.5) = 65535; step 0 gives 0.
  return uint16_t(std::floor(grayRampLightness(step) * 655.35 + 0.5));
}

bool computeGraySeparation(csICCProfileConverter* gray, const DeviceKind& device,
                           GraySeparation* out) {
  resetVectorState();
  if (!out) return false;
  *out = GraySeparation();
  const int numChannels = device.channels;
  if (!gray || numChannels < 1 || numChannels > 15) return false;

  constexpr int N = GraySeparation::STEPS;
  constexpr unsigned PIXEL = csICCmftTag::MAX_CHANNELS;  // room for any converter
  std::vector<uint16_t> lab(size_t(N) * 3);
  for (int f = 0; f < N; ++f) {
    out->lightness[f] = grayRampLightness(f);
    lab[3 * f] = grayRampCode(f);
    lab[3 * f + 1] = GRAY_NEUTRAL_AB;
    lab[3 * f + 2] = GRAY_NEUTRAL_AB;
  }
  std::vector<uint16_t> dev(size_t(N) * PIXEL, 0);
  gray->convert(lab.data(), dev.data(), N, 3, PIXEL);

  out->numChannels = numChannels;
  out->device.assign(size_t(N) * numChannels, 0);
  for (int f = 0; f < N; ++f)
    for (int c = 0; c < numChannels; ++c)
      out->device[size_t(f) * numChannels + c] = dev[size_t(f) * PIXEL + c];

  if (device.hasBlack && numChannels >= 4) {
    out->hasKStart = true;
    for (int f = 0; f < N; ++f) {
      if (out->value(f, 3) <= GraySeparation::K_THRESHOLD) continue;
      out->kStartL = std::max<double>(out->kStartL, out->lightness[f]);
      // Only steps with black above K_THRESHOLD count. kStartC starts at 100, so it falls to the
      // least cyan percent among those steps.
      out->kStartC = std::min(out->kStartC, out->value(f, 0) / 655.35);
    }
  }
  return true;
}
