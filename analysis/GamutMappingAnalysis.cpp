/*
 * Traces one hue slice of CIELAB through a gamut-mapping converter and back. Each family of grid
 * lines is written as legacy 16-bit Lab codes into one 715-pixel buffer, sent through map to
 * device values, and sent through a2b back into the same buffer, then read as (C*, L*) per sample.
 * The lightness family is read out before the chroma family refills the buffer. The remaining
 * helpers give the codes, the grid's nominal places and the lines' chart colours.
 */
#include "GamutMappingAnalysis.h"

#include <cmath>
#include <vector>

#include "VectorState.h"
#include "csICCProfileConverter.h"
#include "csICCmftTag.h"

namespace {
constexpr double PI = 3.14159265358979;
constexpr unsigned PIXEL = csICCmftTag::MAX_CHANNELS;  // room for any converter
// 11 x 65 and 13 x 55 are both 715, so both families reuse the same two buffers.
constexpr int PIXELS = 715;                            // both families: 11 x 65 and 13 x 55

// Lab pixels (3 codes) -> device (PIXEL wide) -> back into the same Lab buffer.
void roundTrip(csICCProfileConverter* map, csICCProfileConverter* a2b, std::vector<uint16_t>& lab,
               std::vector<uint16_t>& device) {
  // Zeroed each time so that a converter that writes nothing leaves zero device values rather than
  // the previous family's.
  std::fill(device.begin(), device.end(), uint16_t(0));
  map->convert(lab.data(), device.data(), PIXELS, 3, PIXEL);
  a2b->convert(device.data(), lab.data(), PIXELS, PIXEL, 3);
}

void store(GamutMappingLine& line, int s, const uint16_t* px) {
  const double a = gamutAxis(px[1]);
  const double b = gamutAxis(px[2]);
  line.chroma[s] = std::sqrt(a * a + b * b);
  line.lightness[s] = gamutLightness(px[0]);
}
}  // namespace

uint16_t gamutLightnessCode(double L) {
  // 652.8 is 65280/100, so L* 50 gives code 32640.
  const double v = std::floor(L * 652.8 + 0.5);
  if (!(v >= 0)) return 0;
  return uint16_t(v > 65535 ? 65535 : v);
}

uint16_t gamutAxisCode(double ab) {
  // a* 0 gives 32768.5, truncated to 32768, which decodes back to 0; a* -128 gives 0.
  const double v = ab * 256 + 32768.5;
  if (!(v >= 0)) return 0;
  if (v > 65535) return 65535;
  return uint16_t(v);
}

double gamutLightness(uint16_t code) { return code / 652.8; }
double gamutAxis(uint16_t code) { return code / 256.0 - 128.0; }

double gamutNominalLightness(int line) { return line * 10.0; }
// Sample 64 is C* 120, in steps of 1.875.
double gamutNominalChroma(int sample) { return sample * (1.0 / 64) * 120.0; }
double gamutChromaLineChroma(int line) { return line / 12.0 * 120.0; }
double gamutChromaLineLightness(int sample) { return sample / 54.0 * 100.0; }

int hueColorIndex(double hue) {
  if (!std::isfinite(hue)) return 0;
  // Adding 360.5 and then flooring rounds to the nearest degree: hue 359.6 gives 720, which wraps
  // to 0.
  double m = std::fmod(std::floor(hue + 360.5), 360.0);
  if (m < 0) m += 360.0;
  return int(m) % 360;
}

int gamutLightnessLineGray(int line) {
  const double t = (gamutNominalLightness(line) + 16.0) / 116.0;
  return int(std::floor(std::pow(t * t * t, 1.0 / 2.2) * 255.0));
}

int gamutChromaLineChannel(int hueChannel, int line) { return hueChannel * line / 12; }

bool computeGamutMapping(csICCProfileConverter* map, csICCProfileConverter* a2b, double hue,
                         GamutMapping* out) {
  resetVectorState();
  if (!out) return false;
  *out = GamutMapping();
  if (!map || !a2b) return false;
  if (!std::isfinite(hue)) hue = 0.0;
  out->hue = hue;
  const double radians = hue * PI / 180.0;
  const double cH = std::cos(radians);
  const double sH = std::sin(radians);

  std::vector<uint16_t> lab(size_t(PIXELS) * 3);
  std::vector<uint16_t> device(size_t(PIXELS) * PIXEL);

  // Constant lightness: line k, sample s.
  constexpr int LL = GamutMapping::LIGHTNESS_LINES, LS = GamutMapping::LIGHTNESS_SAMPLES;
  for (int k = 0; k < LL; ++k) {
    const uint16_t L = gamutLightnessCode(gamutNominalLightness(k));
    for (int s = 0; s < LS; ++s) {
      const double C = gamutNominalChroma(s);
      uint16_t* px = lab.data() + 3 * size_t(k * LS + s);
      px[0] = L;
      px[1] = gamutAxisCode(C * cH);
      px[2] = gamutAxisCode(C * sH);
    }
  }
  roundTrip(map, a2b, lab, device);
  for (int k = 0; k < LL; ++k) {
    out->lightnessLines[k].samples = LS;
    for (int s = 0; s < LS; ++s)
      store(out->lightnessLines[k], s, lab.data() + 3 * size_t(k * LS + s));
  }

  // Constant chroma: line m, sample s.
  constexpr int CL = GamutMapping::CHROMA_LINES, CS = GamutMapping::CHROMA_SAMPLES;
  for (int m = 0; m < CL; ++m) {
    const double C = gamutChromaLineChroma(m);
    const uint16_t a = gamutAxisCode(C * cH);
    const uint16_t b = gamutAxisCode(C * sH);
    for (int s = 0; s < CS; ++s) {
      uint16_t* px = lab.data() + 3 * size_t(m * CS + s);
      px[0] = gamutLightnessCode(gamutChromaLineLightness(s));
      px[1] = a;
      px[2] = b;
    }
  }
  roundTrip(map, a2b, lab, device);
  for (int m = 0; m < CL; ++m) {
    out->chromaLines[m].samples = CS;
    for (int s = 0; s < CS; ++s) store(out->chromaLines[m], s, lab.data() + 3 * size_t(m * CS + s));
  }
  out->computed = true;
  return true;
}
