#ifndef GAMUTRY_TESTS_GAMUTFIXTURES_H
#define GAMUTRY_TESTS_GAMUTFIXTURES_H

// Profiles for the gamut tests, and an independent figure for the volume of
// a three-channel device's gamut: the device cube sampled through the A2B
// converter and cut into the six tetrahedra around each cell's diagonal,
// whose signed Lab volumes add up to the gamut's volume when the device maps
// into CIELAB without folding (all of them with one sign). It shares
// nothing with the surface method but the converter.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ProfileBytes.h"
#include "SystemProfiles.h"
#include "ToolRun.h"
#include "csICCCodec.h"
#include "csICCPCS.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"

namespace gamuttest {

inline std::unique_ptr<csICCProfile> loadProfile(const std::string& path) {
  const testsupport::Bytes bytes = testsupport::readFile(path);
  if (bytes.empty()) return nullptr;
  std::unique_ptr<csICCProfile> p(new csICCProfile);
  if (p->setProfile(bytes.data(), bytes.size()) != 0) return nullptr;
  return p;
}

inline std::string samplePath(const std::string& name) {
#ifdef GAMUTRY_SAMPLES_DIR
  return std::string(GAMUTRY_SAMPLES_DIR) + "/" + name + ".icc";
#else
  (void)name;
  return std::string();
#endif
}

inline std::string argyllProfilePath() {
  return std::string(GAMUTRY_TEST_DATA_DIR) + "/argyll-cmyk.icc";
}
inline std::string ghostscriptCmyk() {
  return testsupport::systemProfile("ghostscript/default_cmyk.icc");
}

// Writes a profile with gamutry-mkprofile into the test data folder under a
// name the caller keeps unique; empty when the generator is not built or fails.
inline std::string generated(const std::string& name, const std::string& args) {
#ifdef MKPROFILE_EXE
  const std::string path = std::string(GAMUTRY_TEST_DATA_DIR) + "/gamut-" + name + ".icc";
  const testsupport::ToolRun run =
      testsupport::runTool(std::string(MKPROFILE_EXE) + " -o '" + path + "' " + args);
  return run.status == 0 ? path : std::string();
#else
  (void)name;
  (void)args;
  return std::string();
#endif
}

struct DeviceIntegral {
  bool ok = false;
  double volume = 0;    // absolute value of the signed sum
  size_t reversed = 0;  // tetrahedra against the majority's orientation (folds)
};

// n points per channel; A2B of `intent`, relative white.
inline DeviceIntegral deviceIntegral(csICCProfile& profile, int intent, int n) {
  DeviceIntegral r;
  csICCProfileConverter conv(&profile, csICCProfileConverter::A2B, intent,
                             csICCProfileConverter::RELATIVE);
  if (conv.prepare() != 0 || conv.numInputChannels() != 3) return r;
  const bool xyz = *conv.outputSpace() == makeSig("XYZ ");
  const size_t count = size_t(n) * n * n;
  std::vector<double> in(count * 3), out(count * 3);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        double* d = &in[((size_t(i) * n + j) * n + k) * 3];
        d[0] = 65535.0 * i / (n - 1), d[1] = 65535.0 * j / (n - 1), d[2] = 65535.0 * k / (n - 1);
      }
  conv.convert(in.data(), out.data(), unsigned(count), 3, 3);
  std::vector<double> lab(count * 3);
  for (size_t p = 0; p < count; ++p) {
    const double* o = &out[3 * p];
    if (xyz) {
      // CIELAB on the D50 white of the profile connection space.
      const double w[3] = {0.9642, 1.0, 0.8249};
      double f[3];
      for (int c = 0; c < 3; ++c) {
        const double t = o[c] / 32768.0 / w[c];
        f[c] = t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16) / 116;
      }
      lab[3 * p] = 116 * f[1] - 16, lab[3 * p + 1] = 500 * (f[0] - f[1]),
              lab[3 * p + 2] = 200 * (f[1] - f[2]);
    } else {
      lab[3 * p] = o[0] * 100 / 65535, lab[3 * p + 1] = o[1] / 257 - 128,
              lab[3 * p + 2] = o[2] / 257 - 128;
    }
  }
  static const int PERMS[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
  double sum = 0;
  size_t positive = 0, negative = 0;
  for (int i = 0; i + 1 < n; ++i)
    for (int j = 0; j + 1 < n; ++j)
      for (int k = 0; k + 1 < n; ++k)
        for (int p = 0; p < 6; ++p) {
          int at[3] = {i, j, k};
          const double* v[4];
          v[0] = &lab[((size_t(at[0]) * n + at[1]) * n + at[2]) * 3];
          for (int s = 0; s < 3; ++s) {
            ++at[PERMS[p][s]];
            v[s + 1] = &lab[((size_t(at[0]) * n + at[1]) * n + at[2]) * 3];
          }
          double e[3][3];
          for (int s = 0; s < 3; ++s)
            for (int c = 0; c < 3; ++c) e[s][c] = v[s + 1][c] - v[0][c];
          double det = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                       e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                       e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
          if (p >= 3) det = -det;  // odd permutations are mirrored tetrahedra
          sum += det / 6;
          (det > 0 ? positive : negative) += det != 0;
        }
  r.ok = true;
  r.volume = std::fabs(sum);
  r.reversed = std::min(positive, negative);
  return r;
}

}  // namespace gamuttest

#endif
