#include "ToneValueAnalysis.h"

#include <cmath>
#include <vector>

#include "VectorState.h"
#include "csICCPCS.h"
#include "csICCProfileConverter.h"
#include "csICCmftTag.h"

namespace {
// Every buffer is laid out for the widest pixel an lut tag can have, so that a
// converter whose channel count disagrees with the profile's colour space
// (possible only for a malformed file) still writes inside it.
constexpr unsigned PIXEL = csICCmftTag::MAX_CHANNELS;
}  // namespace

float toneValueNominal(int step) { return float(step) / 50.0f * 100.0f; }

uint16_t toneValueCode(int step) {
  return uint16_t(std::floor(toneValueNominal(step) * 655.35 + 0.5));
}

int toneValueComponent(int channel) {
  const DeviceKind* inks = DeviceKind::forSpace(makeSig("CMYK"));
  return channel >= 0 && channel < 4 ? inks->toneComponents[channel] : 1;
}

double ToneValueAnalysis::at(int channel, int percent) const {
  if (channel < 0 || channel >= numChannels || percent < 0 || percent > 100 || percent % 2)
    return 0.0;
  return curves[channel].tvi[percent / 2];
}

bool computeToneValueIncrease(csICCProfileConverter* tvi, const DeviceKind& device,
                              const double* corrections, ToneValueAnalysis* out) {
  resetVectorState();
  if (!out) return false;
  *out = ToneValueAnalysis();
  const int numChannels = device.channels;
  if (!tvi || !corrections || numChannels < 1 || numChannels > 4) return false;

  constexpr int N = ToneValueAnalysis::STEPS;
  const bool fromWhite = device.complementOfInk;
  for (int j = 0; j < N; ++j) out->nominal[j] = toneValueNominal(j);
  out->numChannels = numChannels;

  std::vector<uint16_t> ramp(size_t(N) * PIXEL);
  std::vector<uint16_t> pcs(size_t(N) * PIXEL);
  for (int k = 0; k < numChannels; ++k) {
    ToneValueCurve& curve = out->curves[k];
    const double c = corrections[k];
    curve.correction = std::isfinite(c) ? c : 0.0;

    for (int j = 0; j < N; ++j) {
      uint16_t* px = ramp.data() + size_t(j) * PIXEL;
      const uint16_t v = toneValueCode(j);
      for (unsigned ch = 0; ch < PIXEL; ++ch) px[ch] = fromWhite ? 65535 : 0;
      px[k] = fromWhite ? uint16_t(65535 - v) : v;
    }
    // A converter that cannot convert leaves the output as it was: zeros,
    // which read as paper == solid below.
    std::fill(pcs.begin(), pcs.end(), uint16_t(0));
    tvi->convert(ramp.data(), pcs.data(), N, PIXEL, PIXEL);
    lab16v2ToXYZ16Fast(pcs.data(), pcs.data(), N, PIXEL, PIXEL);

    const int comp = device.toneComponents[k];
    double q[N];
    for (int j = 0; j < N; ++j) q[j] = pcs[size_t(j) * PIXEL + comp] / 327.68;
    curve.paper = q[0];
    curve.solid = q[N - 1];
    if (curve.solid == curve.paper) continue;  // no tone scale: no curve
    curve.drawn = true;
    for (int j = 0; j < N; ++j) {
      const double t = out->nominal[j];
      const double tv = (q[j] - curve.paper) / (curve.solid - curve.paper) * 100.0;
      const double z = (t - 50.0) / 50.0;
      const double w = 1.0 - z * z * z * z;
      curve.tvi[j] = (tv - t) * curve.correction * w;
    }
  }
  return true;
}
