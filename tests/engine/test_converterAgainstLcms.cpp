// The converter against Little CMS 2 on real profiles: the same table lookup
// on both sides, 16-bit in and out, over a grid of inputs. Differences of a few
// code values come from the two implementations' rounding.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "LcmsOracle.h"
#include "LogProbe.h"
#include "ProfileBytes.h"
#include "SystemProfiles.h"
#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"
#include "csICCmftInterpolator.h"
#include "csICCmftTag.h"

namespace {

using namespace testsupport;

std::unique_ptr<csICCProfile> load(const std::string& path) {
  std::unique_ptr<csICCProfile> p(new csICCProfile);
  Bytes bytes = readFile(path);
  if (bytes.empty() || p->setProfile(bytes.data(), bytes.size()) != 0) return nullptr;
  return p;
}

// Our converter and a Little CMS transform of the same profile file.
Comparison compareTransform(const std::string& path, int dir, int intent, Pcs pcsSide,
                            const std::vector<uint16_t>& in) {
  std::unique_ptr<csICCProfile> ours = load(path);
  if (!ours) return Comparison();
  LcmsProfile device(cmsOpenProfileFromFile(path.c_str(), "r"));
  return compareWithLcms(*ours, device.h, dir, intent, pcsSide, in);
}

std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Lab values (full-range 16-bit) that the profile can print: its A2B applied
// by Little CMS to a CMYK grid.
std::vector<uint16_t> printableLab(const std::string& path, int intent) {
  LcmsProfile device(cmsOpenProfileFromFile(path.c_str(), "r"));
  LcmsProfile lab(cmsCreateLab4Profile(nullptr));
  cmsHTRANSFORM xf = cmsCreateTransform(device.h, TYPE_CMYK_16, lab.h, TYPE_Lab_16,
                                        cmsUInt32Number(intent), cmsFLAGS_NOCACHE);
  std::vector<uint16_t> cmyk = gridInputs(4, 7), out(cmyk.size() / 4 * 3);
  cmsDoTransform(xf, cmyk.data(), out.data(), cmsUInt32Number(cmyk.size() / 4));
  cmsDeleteTransform(xf);
  return out;
}

// Little CMS's B2A transform against a trilinear evaluation of the same table
// through our tag and interpolator steps (curves and grid in double precision):
// agreement here shows that the transform differs from our converter only by
// the interpolation method.
Comparison compareWithTrilinear(const std::string& path, int intent,
                                const std::vector<uint16_t>& lab) {
  Comparison result;
  std::unique_ptr<csICCProfile> ours = load(path);
  csICCProfileConverter conv(ours.get(), 1, intent, 0);
  if (conv.prepare() != 0 || !conv.table()) return result;
  csICCmftTag* table = conv.table();
  csICCmftInterpolator* steps = conv.interpolator();
  const unsigned nOut = table->numOutputChannels();
  const int g = table->numGridPoints(0);

  LcmsProfile device(cmsOpenProfileFromFile(path.c_str(), "r"));
  LcmsProfile pcs(cmsCreateLab4Profile(nullptr));
  cmsHPROFILE chain[2] = {pcs.h, device.h};
  cmsUInt32Number intents[2] = {INTENT_RELATIVE_COLORIMETRIC, cmsUInt32Number(intent)};
  cmsBool bpc[2] = {FALSE, FALSE};
  cmsFloat64Number adaptation[2] = {1.0, 1.0};
  cmsHTRANSFORM xf = cmsCreateExtendedTransform(
      nullptr, 2, chain, bpc, intents, adaptation, nullptr, 0, TYPE_Lab_16,
      CHANNELS_SH(nOut) | BYTES_SH(2) | COLORSPACE_SH(PT_CMYK),
      cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  if (!xf) return result;
  const size_t count = lab.size() / 3;
  std::vector<uint16_t> theirs(count * nOut);
  cmsDoTransform(xf, lab.data(), theirs.data(), cmsUInt32Number(count));
  cmsDeleteTransform(xf);

  result.worst = 0;
  for (size_t px = 0; px < count; ++px) {
    double x[3], curved[3], acc[16] = {}, out[16];
    for (int c = 0; c < 3; ++c)
      x[c] = conv.lab16In() ? lab[3 * px + c] * 65280.0 / 65535.0 : double(lab[3 * px + c]);
    steps->inputCurves(x, curved, 1);
    int cell[3];
    double f[3];
    for (int d = 0; d < 3; ++d) {
      double p = (g - 1) * curved[d] / 65535.0;
      cell[d] = p < 0 ? 0 : p >= g - 1 ? g - 2 : int(p);
      f[d] = p - cell[d];
    }
    for (int corner = 0; corner < 8; ++corner) {
      uint16_t coords[3];
      double w = 1;
      for (int d = 0; d < 3; ++d) {
        const int bit = (corner >> (2 - d)) & 1;
        coords[d] = uint16_t(cell[d] + bit);
        w *= bit ? f[d] : 1 - f[d];
      }
      double node[16];
      table->getGridPoint(coords, node);
      for (unsigned k = 0; k < nOut; ++k) acc[k] += w * node[k];
    }
    steps->outputCurves(acc, out, 1);
    for (unsigned k = 0; k < nOut; ++k) {
      const int mine = int(std::lround(std::min(65535.0, std::max(0.0, out[k]))));
      const int d = std::abs(mine - int(theirs[px * nOut + k]));
      if (d > result.worst) {
        result.worst = d;
        result.where = "Lab (" + std::to_string(lab[3 * px]) + " " +
                       std::to_string(lab[3 * px + 1]) + " " + std::to_string(lab[3 * px + 2]) +
                       ") channel " + std::to_string(k);
      }
    }
  }
  return result;
}

// The printer comparisons. Little CMS interpolates four inputs as two
// tetrahedral interpolations blended linearly along the first input, and
// evaluates output (B2A) tables of Lab profiles trilinearly, while our tables
// use one simplex interpolation throughout. Where the methods coincide (the
// C = 0 slice of an A2B table; a B2A table evaluated the same way) the two
// agree within rounding; elsewhere the method difference is bounded by how
// far the table bends inside one grid cell, and is reported.
void comparePrinter(const std::string& path) {
  for (int intent = 0; intent <= 2; ++intent) {
    SCOPED_TRACE("intent " + std::to_string(intent));
    const std::string tag = nameOf(path) + " intent " + std::to_string(intent);
    std::vector<uint16_t> slice;
    for (size_t i = 0, n = gridInputs(3, 17).size(); i < n; i += 3) {
      std::vector<uint16_t> cmy = gridInputs(3, 17);
      slice.insert(slice.end(), {0, cmy[i], cmy[i + 1], cmy[i + 2]});
    }
    reportComparison(tag + " A2B, C = 0", compareTransform(path, 0, intent, Pcs::Lab4, slice), 2);
    // Method difference only (simplex against Little CMS's blend of two
    // tetrahedral interpolations along C); bounded by the curvature of the
    // table inside one cell, a few hundred codes for a coarse 4-D grid.
    reportComparison(tag + " A2B, CMYK grid 9^4",
                     compareTransform(path, 0, intent, Pcs::Lab4, gridInputs(4, 9)), 1024);
    const std::vector<uint16_t> lab = printableLab(path, intent);
    const Comparison b2a = compareTransform(path, 1, intent, Pcs::Lab4, lab);
    std::printf("[ against Little CMS ] %-60s largest difference %5d (%s)\n",
                (tag + " B2A, printable colours").c_str(), b2a.worst, b2a.where.c_str());
    reportComparison(tag + " B2A transform vs trilinear evaluation of our table",
                     compareWithTrilinear(path, intent, lab), 24);
  }
}

// Our B2A converter against Little CMS evaluating the same B2A table.
Comparison compareSeparationTable(const std::string& path, int intent) {
  std::unique_ptr<csICCProfile> ours = load(path);
  if (!ours) return Comparison();
  LcmsProfile device(cmsOpenProfileFromFile(path.c_str(), "r"));
  return compareWithLcmsTable(*ours, device.h, intent, gridInputs(3, 17));
}

TEST(ConverterAgainstLcms, GhostscriptCmykLut16A2BAndLut8B2A) {
  const std::string path = systemProfile("ghostscript/default_cmyk.icc");
  ASSERT_FALSE(path.empty()) << "libgs-common is not installed (scripts/test installs it)";
  comparePrinter(path);
  for (int intent = 0; intent <= 2; ++intent)
    reportComparison(nameOf(path) + " B2A" + std::to_string(intent) + " table, Lab grid 17^3",
                     compareSeparationTable(path, intent), 2);
}

TEST(ConverterAgainstLcms, ArgyllPrinterProfile) {
  const std::string path = std::string(GAMUTRY_TEST_DATA_DIR) + "/argyll-cmyk.icc";
  ASSERT_TRUE(fileExists(path)) << path << " is made by the build (target argyll_profile)";
  comparePrinter(path);
  for (int intent = 0; intent <= 2; ++intent)
    reportComparison(nameOf(path) + " B2A" + std::to_string(intent) + " table, Lab grid 17^3",
                     compareSeparationTable(path, intent), 2);
}

TEST(ConverterAgainstLcms, RgbMatrixProfiles) {
  int compared = 0;
  for (const char* p : {"ghostscript/srgb.icc", "ghostscript/a98.icc", "ghostscript/rommrgb.icc",
                        "sRGB.icc", "colord/AdobeRGB1998.icc", "colord/ProPhotoRGB.icc"}) {
    const std::string path = systemProfile(p);
    if (path.empty()) continue;
    std::unique_ptr<csICCProfile> prof = load(path);
    ASSERT_TRUE(prof) << p;
    // Only profiles whose three tone curves are 'curv' tags take the matrix path.
    csICCProfileConverter probe(prof.get(), 0, 0, 0);
    if (probe.prepare() != 0) continue;
    ++compared;
    reportComparison(std::string(p) + " A2B",
                     compareTransform(path, 0, 0, Pcs::XYZ, gridInputs(3, 17)), 2);
    // The way back inverts 16-bit tone curves: where a curve is steep near
    // black, one XYZ code spans many device codes.
    reportComparison(std::string(p) + " B2A",
                     compareTransform(path, 1, 0, Pcs::XYZ, gridInputs(3, 17)), 32);
  }
  clearLog();
  EXPECT_GE(compared, 4);
}

TEST(ConverterAgainstLcms, AbstractLabProfileReencodesBothSides) {
  const std::string path = systemProfile("CineLogCurve.icc");
  ASSERT_FALSE(path.empty());
  reportComparison("CineLogCurve.icc A2B (Lab to Lab, lut16)",
                   compareTransform(path, 0, 0, Pcs::Lab4, gridInputs(3, 17)), 2);
}

}  // namespace
