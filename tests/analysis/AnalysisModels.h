#ifndef GAMUTRY_TESTS_ANALYSISMODELS_H
#define GAMUTRY_TESTS_ANALYSISMODELS_H

// Model profiles with known answers for the analysis computations, built as
// bytes in the test, and a converter whose output the test chooses.
//
// Print model (CMYK, Lab PCS, lut16):
//   A2B: tone t of channel k prints as the effective coverage
//        e = t + gain_k * 4 t (1 - t)      (gain_k = tone value increase at 50 %),
//        held in the input curves; the grid turns coverage into XYZ with
//        X = Xw (1 - 0.5 eC)(1 - 0.5 eK), Y = Yw (1 - 0.5 eM)(1 - 0.5 eK),
//        Z = Zw (1 - 0.5 eY)(1 - 0.5 eK), so each channel's measured component
//        is linear in its coverage and the colorimetric tone value is e itself.
//   B2A: from L* alone: darkness d = 1 - L*/100, C = M = Y = d * cmy and
//        K = kMax * (d - ks)/(1 - ks) above the black start ks (0 below); the
//        black start lies on a grid node, so K is exact along the gray axis.
//        Total ink = 3 cmy + kMax (at L* 0).
//
// Slice model ('RGB ', Lab PCS): A2B maps the device linearly onto the Lab
// codes (the identity); B2A inverts it and clips chroma to a radius `gamutChroma`.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "DeviceKind.h"
#include "LutBlocks.h"
#include "ProfileBytes.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"

namespace analysistest {

using testsupport::Bytes;

constexpr double WX = 96.42, WY = 100.0, WZ = 82.49;
constexpr unsigned LUT16_HEAD = 52;

inline double labF(double t) {
  return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

// Lab of an XYZ (white Y = 100) as legacy lut16 codes in 0..1.
inline void xyzToLegacyCodes(double X, double Y, double Z, double* out) {
  const double fx = labF(X / WX), fy = labF(Y / WY), fz = labF(Z / WZ);
  const double L = 116 * fy - 16, a = 500 * (fx - fy), b = 200 * (fy - fz);
  out[0] = std::clamp(L * 652.8 / 65535.0, 0.0, 1.0);
  out[1] = std::clamp((a + 128) * 256 / 65535.0, 0.0, 1.0);
  out[2] = std::clamp((b + 128) * 256 / 65535.0, 0.0, 1.0);
}

// Replaces input curve `ch` of a lut16 block (entries per table) with f(t).
inline void setInputCurve(Bytes& block, unsigned ch, unsigned entries,
                          const std::function<double(double)>& f) {
  for (unsigned i = 0; i < entries; ++i) {
    const double v = std::clamp(f(double(i) / (entries - 1)), 0.0, 1.0);
    testsupport::putU16(block, LUT16_HEAD + 2 * (size_t(ch) * entries + i),
                        uint16_t(std::lround(v * 65535)));
  }
}

// Replaces output curve `ch` (nIn inputs, g grid points, nOut outputs).
inline void setOutputCurve(Bytes& block, unsigned nIn, unsigned nOut, unsigned g, unsigned entries,
                           unsigned ch, const std::function<double(double)>& f) {
  size_t nodes = 1;
  for (unsigned d = 0; d < nIn; ++d) nodes *= g;
  const size_t start = LUT16_HEAD + 2 * (size_t(entries) * nIn + nodes * nOut);
  for (unsigned i = 0; i < entries; ++i) {
    const double v = std::clamp(f(double(i) / (entries - 1)), 0.0, 1.0);
    testsupport::putU16(block, start + 2 * (size_t(ch) * entries + i),
                        uint16_t(std::lround(v * 65535)));
  }
}

struct PrintModel {
  double gain[4] = {0.20, 0.15, 0.12, 0.18};  // tone value increase at 50 %, as fraction
  double cmy = 0.8;                           // C = M = Y at L* 0
  double kMax = 0.6;                          // K at L* 0
  unsigned blackStartNode = 10;               // grid node (of 16 steps) where K starts

  double totalInk() const { return 100 * (3 * cmy + kMax); }
  // L* of the black start node: grid input i/16 of the legacy L code.
  double blackStartL() const { return blackStartNode / 16.0 * 65535.0 / 652.8; }
  double blackStartDarkness() const { return 1.0 - blackStartL() / 100.0; }
};

inline Bytes printA2B(const PrintModel& m) {
  const unsigned entries = 4096;
  Bytes b = testsupport::lutBlock(
      true, 4, 3, 17,
      [](const std::vector<double>& e, unsigned o) {
        const double k = 1 - 0.5 * e[3];
        double codes[3];
        xyzToLegacyCodes(WX * (1 - 0.5 * e[0]) * k, WY * (1 - 0.5 * e[1]) * k,
                         WZ * (1 - 0.5 * e[2]) * k, codes);
        return codes[o];
      },
      entries);
  for (unsigned c = 0; c < 4; ++c) {
    const double g = m.gain[c];
    setInputCurve(b, c, entries, [g](double t) { return t + g * 4 * t * (1 - t); });
  }
  return b;
}

inline Bytes printB2A(const PrintModel& m, bool lut16 = true) {
  const double ks = m.blackStartDarkness();
  const double cmy = m.cmy, kMax = m.kMax;
  return testsupport::lutBlock(lut16, 3, 4, 17, [=](const std::vector<double>& x, unsigned o) {
    const double L = x[0] * 65535.0 / 652.8;
    const double d = std::clamp(1 - L / 100, 0.0, 1.0);
    if (o < 3) return d * cmy;
    return d > ks ? kMax * (d - ks) / (1 - ks) : 0.0;
  });
}

inline Bytes printProfile(const PrintModel& m) {
  return testsupport::makeProfile({{"A2B0", printA2B(m)}, {"B2A0", printB2A(m)}});
}

// Slice model: device (x0, x1, x2) <-> legacy Lab codes (x0, x1, x2) * 65535.
inline Bytes sliceA2B() {
  return testsupport::lutBlock(true, 3, 3, 2,
                               [](const std::vector<double>& x, unsigned o) { return x[o]; });
}

inline Bytes sliceB2A(double gamutChroma) {
  return testsupport::lutBlock(true, 3, 3, 33, [=](const std::vector<double>& x, unsigned o) {
    if (o == 0) return x[0];
    double a = x[1] * 65535.0 / 256 - 128, b = x[2] * 65535.0 / 256 - 128;
    const double c = std::hypot(a, b);
    if (c > gamutChroma) {
      a *= gamutChroma / c;
      b *= gamutChroma / c;
    }
    return ((o == 1 ? a : b) + 128) * 256 / 65535.0;
  });
}

inline Bytes sliceProfile(double gamutChroma) {
  return testsupport::makeProfile({{"A2B0", sliceA2B()}, {"B2A0", sliceB2A(gamutChroma)}}, "prtr",
                                  "RGB ");
}

inline std::unique_ptr<csICCProfile> load(const Bytes& bytes) {
  std::unique_ptr<csICCProfile> p(new csICCProfile);
  if (p->setProfile(bytes.data(), bytes.size()) != 0) p.reset();
  return p;
}

// The device kind of a colour space as the session resolves it; `channels`,
// when given, replaces its channel count (for counts no profile can have).
inline DeviceKind deviceOf(icSig space, int channels = -1) {
  const DeviceKind* kind = DeviceKind::forSpace(space);
  DeviceKind device = kind ? *kind : DeviceKind();
  if (channels >= 0) device.channels = channels;
  return device;
}

// A converter that records what it was given and answers with a function of
// the pixel index: out(pixel, channel) for `outChannels` channels.
class ScriptedConverter : public csICCProfileConverter {
 public:
  using Answer = std::function<uint16_t(unsigned pixel, unsigned channel)>;
  ScriptedConverter(unsigned inChannels, unsigned outChannels, Answer answer)
      : csICCProfileConverter(nullptr, 0, 0, 0),
        in_(inChannels),
        out_(outChannels),
        answer_(std::move(answer)) {}

  int convert(uint16_t* in, uint16_t* out, unsigned count, unsigned inStride,
              unsigned outStride) override {
    const unsigned is = inStride ? inStride : in_, os = outStride ? outStride : out_;
    calls.emplace_back();
    for (unsigned p = 0; p < count; ++p) {
      calls.back().insert(calls.back().end(), in + size_t(p) * is, in + size_t(p) * is + in_);
      for (unsigned c = 0; c < out_; ++c) out[size_t(p) * os + c] = answer_(p, c);
    }
    return 0;
  }
  using csICCProfileConverter::convert;

  // Per call, the input pixels packed (inChannels values each).
  std::vector<std::vector<uint16_t>> calls;

 private:
  unsigned in_, out_;
  Answer answer_;
};

}  // namespace analysistest

#endif
