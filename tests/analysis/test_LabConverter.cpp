// The Lab face of a converter over an XYZ connection space: the packaged
// profiles with an XYZ connection space (tables, matrix and curves, gray
// curves) against Little CMS's Lab transforms, both directions, both number
// forms; over a Lab connection space the converter is the profile converter
// unchanged.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AnalysisModels.h"
#include "LabConverter.h"
#include "LcmsOracle.h"
#include "SystemProfiles.h"
#include "csICCLog.h"

namespace {

using testsupport::LcmsProfile;

// Lab16v4 codes (or the same numbers unquantised) to L*, a*, b*.
template <typename T>
void decode(const T* v, double* lab) {
  lab[0] = v[0] * 100.0 / 65535.0;
  lab[1] = v[1] / 257.0 - 128.0;
  lab[2] = v[2] / 257.0 - 128.0;
}

// Little CMS's relative colorimetric transform of `count` pixels.
template <typename In, typename Out>
bool lcmsConvert(cmsHPROFILE from, cmsUInt32Number fromFormat, cmsHPROFILE to,
                 cmsUInt32Number toFormat, const In* in, Out* out, size_t count) {
  cmsHTRANSFORM t = cmsCreateTransform(from, fromFormat, to, toFormat, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE);
  if (!t) return false;
  cmsDoTransform(t, in, out, cmsUInt32Number(count));
  cmsDeleteTransform(t);
  return true;
}

cmsUInt32Number deviceFormat(int channels, bool doubles) {
  const cmsUInt32Number space = channels == 1 ? PT_GRAY : channels == 3 ? PT_RGB : PT_CMYK;
  return COLORSPACE_SH(space) | CHANNELS_SH(channels) | BYTES_SH(doubles ? 0 : 2) |
         FLOAT_SH(doubles ? 1 : 0);
}

struct Case {
  const char* file;
  int channels;
  // Largest difference allowed, in CIELAB units: A2B per L*, a*, b*; B2A
  // as delta E between what the two device values look like.
  double labTolerance;
  double lightTolerance;
};

// Measured: A2B within 0.012 (both sides round to 16-bit Lab codes), B2A
// within 0.06 (one device code in the dark end of gray_to_k's black).
const Case cases[] = {
    {"ghostscript/ps_cmyk.icc", 4, 0.02, 0.1},
    {"ghostscript/gray_to_k.icc", 4, 0.02, 0.1},
    {"ghostscript/default_gray.icc", 1, 0.02, 0.1},
    {"Gray.icc", 1, 0.02, 0.1},
    {"colord/sRGB.icc", 3, 0.02, 0.1},
    {"ghostscript/a98.icc", 3, 0.02, 0.1},
};

TEST(LabConverter, XyzConnectionSpaceAgainstLittleCms) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = testsupport::systemProfile(c.file);
    if (path.empty()) GTEST_SKIP() << "packaged profiles not installed";
    auto profile = analysistest::load(testsupport::readFile(path));
    ASSERT_TRUE(profile);
    ASSERT_EQ(profile->header().pcs(), makeSig("XYZ "));
    LcmsProfile device(cmsOpenProfileFromFile(path.c_str(), "r"));
    LcmsProfile lab(cmsCreateLab4Profile(nullptr));
    ASSERT_TRUE(device.h && lab.h);
    const int n = c.channels;

    // Device to Lab: a grid of device values.
    LabConverter a2b(profile.get(), csICCProfileConverter::A2B, 1, 0);
    ASSERT_EQ(a2b.prepare(), 0) << testsupport::logAsText();
    EXPECT_TRUE(a2b.translatesXyz());
    // On the CLUT nodes of the four-input tables (5 points): between them
    // Little CMS blends four inputs differently.
    const std::vector<uint16_t> dev = testsupport::gridInputs(unsigned(n), n == 1   ? 65
                                                                           : n == 4 ? 5
                                                                                    : 9);
    const size_t count = dev.size() / size_t(n);
    std::vector<uint16_t> scratch = dev, ours(count * 3), theirs(count * 3);
    a2b.convert(scratch.data(), ours.data(), unsigned(count), 0, 0);
    ASSERT_TRUE(lcmsConvert(device.h, deviceFormat(n, false), lab.h, TYPE_Lab_16, dev.data(),
                            theirs.data(), count));
    std::vector<double> devD(dev.begin(), dev.end()), oursD(count * 3), theirsD(count * 3);
    std::vector<double> unit(dev.size());
    for (size_t i = 0; i < dev.size(); ++i) unit[i] = dev[i] / 65535.0 * (n == 4 ? 100.0 : 1.0);
    a2b.convert(devD.data(), oursD.data(), unsigned(count), 0, 0);
    ASSERT_TRUE(lcmsConvert(device.h, deviceFormat(n, true), lab.h, TYPE_Lab_DBL, unit.data(),
                            theirsD.data(), count));
    double worst16 = 0, worstD = 0;
    for (size_t i = 0; i < count; ++i) {
      double o[3], t[3], od[3];
      decode(&ours[3 * i], o);
      decode(&theirs[3 * i], t);
      decode(&oursD[3 * i], od);
      for (int k = 0; k < 3; ++k) {
        worst16 = std::max(worst16, std::fabs(o[k] - t[k]));
        worstD = std::max(worstD, std::fabs(od[k] - theirsD[3 * i + k]));
      }
    }
    EXPECT_LE(worst16, c.labTolerance);
    EXPECT_LE(worstD, c.labTolerance);

    // Lab to device: the colours the device makes (Little CMS's Lab of the
    // grid), so that neither side clips.
    LabConverter b2a(profile.get(), csICCProfileConverter::B2A, 1, 0);
    ASSERT_EQ(b2a.prepare(), 0) << testsupport::logAsText();
    EXPECT_TRUE(b2a.translatesXyz());
    std::vector<uint16_t> labIn = theirs, back(count * size_t(n)), lcmsBack(count * size_t(n));
    b2a.convert(labIn.data(), back.data(), unsigned(count), 0, 0);
    ASSERT_TRUE(lcmsConvert(lab.h, TYPE_Lab_16, device.h, deviceFormat(n, false), theirs.data(),
                            lcmsBack.data(), count));
    // Compared in light: where a curve is steep or flat (a display's
    // shadows) device codes far apart give the same colour. Both results
    // through Little CMS's A2B, within a tenth of a delta E.
    std::vector<double> labOurs(count * 3), labTheirs(count * 3);
    ASSERT_TRUE(lcmsConvert(device.h, deviceFormat(n, false), lab.h, TYPE_Lab_DBL, back.data(),
                            labOurs.data(), count));
    ASSERT_TRUE(lcmsConvert(device.h, deviceFormat(n, false), lab.h, TYPE_Lab_DBL, lcmsBack.data(),
                            labTheirs.data(), count));
    double worstLight = 0;
    int worstCodes = 0;
    for (size_t i = 0; i < count; ++i) {
      worstLight =
          std::max(worstLight, std::sqrt(std::pow(labOurs[3 * i] - labTheirs[3 * i], 2) +
                                         std::pow(labOurs[3 * i + 1] - labTheirs[3 * i + 1], 2) +
                                         std::pow(labOurs[3 * i + 2] - labTheirs[3 * i + 2], 2)));
      for (int k = 0; k < n; ++k)
        worstCodes =
            std::max(worstCodes, std::abs(int(back[i * n + k]) - int(lcmsBack[i * n + k])));
    }
    EXPECT_LE(worstLight, c.lightTolerance) << "largest code difference " << worstCodes;
  }
}

// Over a Lab connection space nothing is translated: the same codes as the
// profile converter, both directions.
TEST(LabConverter, LabConnectionSpaceIsLeftAsItIs) {
  auto profile = analysistest::load(analysistest::printProfile({}));
  ASSERT_TRUE(profile);
  for (int dir : {csICCProfileConverter::A2B, csICCProfileConverter::B2A}) {
    SCOPED_TRACE(dir);
    LabConverter ours(profile.get(), dir, 1, 0);
    csICCProfileConverter plain(profile.get(), dir, 1, 0);
    ASSERT_EQ(ours.prepare(), 0);
    ASSERT_EQ(plain.prepare(), 0);
    EXPECT_FALSE(ours.translatesXyz());
    const unsigned nIn = unsigned(plain.numInputChannels()),
                   nOut = unsigned(plain.numOutputChannels());
    const std::vector<uint16_t> in = testsupport::gridInputs(nIn, 7);
    const unsigned count = unsigned(in.size() / nIn);
    std::vector<uint16_t> a = in, b = in, outA(count * nOut), outB(count * nOut);
    ours.convert(a.data(), outA.data(), count, 0, 0);
    plain.convert(b.data(), outB.data(), count, 0, 0);
    EXPECT_EQ(outA, outB);
  }
}

// A converter that could not be prepared translates nothing and leaves the
// output as it was; preparing it again for a direction without a PCS side
// to translate clears the translation.
TEST(LabConverter, FailedPreparationTranslatesNothing) {
  const std::string path = testsupport::systemProfile("ghostscript/ps_cmyk.icc");
  if (path.empty()) GTEST_SKIP() << "packaged profiles not installed";
  auto profile = analysistest::load(testsupport::readFile(path));
  ASSERT_TRUE(profile);
  LabConverter conv(profile.get(), csICCProfileConverter::A2B, 1, 0);
  ASSERT_EQ(conv.prepare(), 0);
  EXPECT_TRUE(conv.translatesXyz());
  conv.setDirection(csICCProfileConverter::B2GAMUT);  // ps_cmyk has no gamut tag
  EXPECT_NE(conv.prepare(), 0);
  EXPECT_FALSE(conv.translatesXyz());
  uint16_t in[3] = {1000, 2000, 3000}, out[3] = {7, 8, 9};
  conv.convert(in, out, 1, 3, 3);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[2], 9);
  clearLog();
}

}  // namespace
