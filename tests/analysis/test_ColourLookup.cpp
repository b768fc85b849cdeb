// One colour through every table both ways (the Lookup tab) against Little
// CMS's transforms of the same profile, intent and direction, on the
// generated samples (lut16 and version 4 tables, gray curves) and packaged
// profiles (tables on XYZ, matrix and curves); the gamut verdict by the gamt
// table and by the round trip.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AnalysisModels.h"
#include "CIEDE2000.h"
#include "ColourLookup.h"
#include "LcmsOracle.h"
#include "SystemProfiles.h"
#include "csICCProfile.h"

namespace {

using testsupport::LcmsProfile;

std::string samplePath(const std::string& name) {
  return std::string(GAMUTRY_SAMPLES_DIR) + "/" + name + ".icc";
}

std::unique_ptr<csICCProfile> load(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  auto p = std::make_unique<csICCProfile>();
  const int rc = p->setProfile(f);
  std::fclose(f);
  return rc == 0 ? std::move(p) : nullptr;
}

cmsUInt32Number deviceFormat(icSig deviceSpace, int channels) {
  const cmsUInt32Number space = channels == 1                    ? PT_GRAY
                                : deviceSpace == makeSig("CMY ") ? PT_CMY
                                : channels == 3                  ? PT_RGB
                                                                 : PT_CMYK;
  return COLORSPACE_SH(space) | CHANNELS_SH(channels) | BYTES_SH(0) | FLOAT_SH(1);
}

// Little CMS's device scale for doubles: 0..100 for CMYK and CMY inks,
// 0..1 otherwise.
double lcmsScale(icSig space) {
  return space == makeSig("CMYK") || space == makeSig("CMY ") ? 1.0 : 0.01;
}

int lcmsIntent(const LookupRow& row) {
  return row.absolute ? INTENT_ABSOLUTE_COLORIMETRIC : row.intent;
}

// One pixel through a Little CMS transform between the profile and Lab D50.
void lcmsConvert(cmsHPROFILE device, icSig space, int channels, bool toLab, int intent,
                 const double* in, double* out) {
  LcmsProfile lab(cmsCreateLab2Profile(nullptr));
  cmsHTRANSFORM t =
      toLab ? cmsCreateTransform(device, deviceFormat(space, channels), lab.h, TYPE_Lab_DBL, intent,
                                 cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE)
            : cmsCreateTransform(lab.h, TYPE_Lab_DBL, device, deviceFormat(space, channels), intent,
                                 cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  ASSERT_NE(t, nullptr);
  cmsDoTransform(t, in, out, 1);
  cmsDeleteTransform(t);
}

struct Case {
  const char* name;
  std::string path;
  bool fromDevice;
  std::vector<double> value;                 // device percent, or L*, a*, b*
  std::vector<std::string> toLab, toDevice;  // tables expected, in order
};

std::vector<Case> cases() {
  using S = std::vector<std::string>;
  const S v2Cmyk = {"A2B0", "A2B1", "A2B2", "A2B1"}, b2a = {"B2A0", "B2A1", "B2A2"};
  return {
      {"cmyk-device", samplePath("press-cmyk"), true, {20, 40, 60, 10}, v2Cmyk, b2a},
      {"cmyk-lab", samplePath("press-cmyk"), false, {55, 20, -30}, v2Cmyk, b2a},
      {"cmy-device", samplePath("printer-cmy"), true, {70, 10, 30}, v2Cmyk, b2a},
      {"rgb-printer-lab", samplePath("printer-rgb"), false, {60, -20, 25}, v2Cmyk, b2a},
      {"rgb-display-device", samplePath("display-rgb"), true, {90, 30, 60}, v2Cmyk, b2a},
      {"gray-curve-device",
       samplePath("press-gray"),
       true,
       {35},
       {"Gray TRC", "Gray TRC"},
       {"Gray TRC"}},
      {"gray-curve-lab",
       samplePath("press-gray"),
       false,
       {70, 0, 0},
       {"Gray TRC", "Gray TRC"},
       {"Gray TRC"}},
      {"gray-v4-device", samplePath("press-gray-v4"), true, {50}, v2Cmyk, b2a},
      {"srgb-matrix-lab",
       testsupport::systemProfile("colord/sRGB.icc"),
       false,
       {50, 30, -20},
       {"Matrix/TRC", "Matrix/TRC"},
       {"Matrix/TRC"}},
      {"cmyk-xyz-device",
       testsupport::systemProfile("ghostscript/ps_cmyk.icc"),
       true,
       {10, 50, 20, 0},
       {},
       {}},
  };
}

// Test names and failure messages show the case's name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ColourLookupAgainstLcms : public ::testing::TestWithParam<Case> {};

TEST_P(ColourLookupAgainstLcms, EveryTableBothWays) {
  const Case& c = GetParam();
  if (c.path.empty()) GTEST_SKIP() << "profile not installed";
  std::unique_ptr<csICCProfile> ours = load(c.path);
  ASSERT_TRUE(ours) << c.path;
  const icSig space = ours->header().colorSpace();
  const DeviceKind device = analysistest::deviceOf(space, ours->numColorChannels());
  ColourLookup lookup(ours.get(), device);
  ASSERT_TRUE(lookup.ready());

  LookupResult r;
  ASSERT_TRUE(c.fromDevice ? lookup.fromDevice(c.value.data(), &r)
                           : lookup.fromLab(c.value.data(), &r));
  ASSERT_EQ(r.channels, device.channels);
  if (!c.toLab.empty()) {
    std::vector<std::string> tables;
    for (const LookupRow& row : r.toLab) tables.push_back(row.table);
    EXPECT_EQ(tables, c.toLab);
    tables.clear();
    for (const LookupRow& row : r.toDevice) tables.push_back(row.table);
    EXPECT_EQ(tables, c.toDevice);
  }
  ASSERT_FALSE(r.toLab.empty());
  ASSERT_FALSE(r.toDevice.empty());
  EXPECT_TRUE(r.toLab.back().absolute);
  // What was entered is what the rows of its direction take.
  const int entered = c.fromDevice ? device.channels : 3;
  for (int k = 0; k < entered; ++k)
    EXPECT_EQ(c.fromDevice ? r.device[k] : r.lab[k], c.value[size_t(k)]);

  LcmsProfile theirs(cmsOpenProfileFromFile(c.path.c_str(), "r"));
  ASSERT_NE(theirs.h, nullptr);
  const double scale = lcmsScale(space);
  const LookupRow* relative = nullptr;
  for (const LookupRow& row : r.toLab)
    if (row.intent == 1 && !row.absolute) relative = &row;
  for (const LookupRow& row : r.toLab) {
    SCOPED_TRACE(row.table + (row.absolute ? " absolute" : ""));
    double in[4] = {}, lab[3] = {};
    for (int k = 0; k < device.channels; ++k) in[k] = r.device[k] * scale;
    lcmsConvert(theirs.h, space, device.channels, true, lcmsIntent(row), in, lab);
    EXPECT_LT(ciede2000(row.lab, lab), 0.05) << row.lab[0] << " " << row.lab[1] << " " << row.lab[2]
                                             << " vs " << lab[0] << " " << lab[1] << " " << lab[2];
    if (relative) {
      EXPECT_NEAR(row.dE, ciede2000(row.lab, relative->lab), 1e-9);
    }
  }
  // Separations may differ in the inks where the tables interpolate
  // differently; what matters is what they print: both proofed by Little CMS.
  auto proof = [&](const double* percent, double* lab) {
    double in[4] = {};
    for (int k = 0; k < device.channels; ++k) in[k] = percent[k] * scale;
    lcmsConvert(theirs.h, space, device.channels, true, INTENT_RELATIVE_COLORIMETRIC, in, lab);
  };
  // Little CMS compensates the black point of a version 4 profile in the
  // perceptual and saturation intents, which the tables themselves do not.
  const bool v4 = cmsGetEncodedICCversion(theirs.h) >= 0x4000000;
  for (const LookupRow& row : r.toDevice) {
    SCOPED_TRACE(row.table);
    EXPECT_NEAR(row.dE, ciede2000(r.lab, row.lab), 1e-9);
    if (v4 && row.intent != 1) continue;
    double dev[4] = {}, percent[4] = {}, ourPrint[3], theirPrint[3];
    lcmsConvert(theirs.h, space, device.channels, false, row.intent, r.lab, dev);
    for (int k = 0; k < device.channels; ++k) {
      percent[k] = dev[k] / scale;
      EXPECT_NEAR(row.device[k], percent[k], 0.5);
    }
    proof(row.device, ourPrint);
    proof(percent, theirPrint);
    // Measured up to 0.23 (a saturation table), against several ΔE between
    // intents' tables.
    EXPECT_LT(ciede2000(ourPrint, theirPrint), 0.3);
    // The proof back is the relative colorimetric proof of those values.
    EXPECT_LT(ciede2000(row.lab, ourPrint), 0.05);
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ColourLookupAgainstLcms, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           std::string n = i.param.name;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

// The verdict: by the gamt table where the profile has one (the press), by
// the round trip and its stated limit where it has none (the display).
TEST(ColourLookupGamut, GamtTableOrRoundTrip) {
  struct GamutCase {
    const char* sample;
    LookupResult::GamutBy by;
  };
  for (const GamutCase& g : {GamutCase{"press-cmyk", LookupResult::GamutBy::GamtTag},
                             GamutCase{"display-rgb", LookupResult::GamutBy::RoundTrip}}) {
    SCOPED_TRACE(g.sample);
    std::unique_ptr<csICCProfile> p = load(samplePath(g.sample));
    ASSERT_TRUE(p);
    const DeviceKind device =
        analysistest::deviceOf(p->header().colorSpace(), p->numColorChannels());
    ColourLookup lookup(p.get(), device);
    ASSERT_TRUE(lookup.ready());
    EXPECT_EQ(lookup.hasGamtTable(), g.by == LookupResult::GamutBy::GamtTag);

    // A printed colour is in gamut, and so is its Lab entered as Lab.
    const double printed[4] = {30, 30, 30, 0};
    LookupResult r;
    ASSERT_TRUE(lookup.fromDevice(printed, &r));
    EXPECT_EQ(r.gamutBy, g.by);
    EXPECT_EQ(r.gamut, LookupResult::Gamut::In) << r.gamtValue << " " << r.roundTripDE;
    EXPECT_LE(r.roundTripDE, ColourLookup::ROUND_TRIP_LIMIT);
    const double lab[3] = {r.lab[0], r.lab[1], r.lab[2]};
    ASSERT_TRUE(lookup.fromLab(lab, &r));
    EXPECT_EQ(r.gamut, LookupResult::Gamut::In);

    // A saturated blue-green far beyond any of these devices is out.
    const double beyond[3] = {60, -110, -60};
    ASSERT_TRUE(lookup.fromLab(beyond, &r));
    EXPECT_EQ(r.gamut, LookupResult::Gamut::Out) << r.gamtValue << " " << r.roundTripDE;
    EXPECT_GT(r.roundTripDE, ColourLookup::ROUND_TRIP_LIMIT);
  }
}

// The gamt table and the round trip agree on the generated press, also near
// the gamut's boundary, where the table interpolates between in-gamut (0)
// and out-of-gamut nodes: any output above 0 is out.
TEST(ColourLookupGamut, GamtAgreesWithRoundTrip) {
  std::unique_ptr<csICCProfile> p = load(samplePath("press-cmyk"));
  ASSERT_TRUE(p);
  ColourLookup lookup(p.get(), analysistest::deviceOf(p->header().colorSpace(), 4));
  const double colours[][3] = {{62, 35, -40},  {50, 60, 60},  {50, 0, 0},   {40, 50, 30},
                               {70, -40, 20},  {30, 20, -40}, {80, 0, 60},  {20, 0, 0},
                               {60, -60, -40}, {90, -10, 90}, {50, 70, 50}, {55, 60, -10}};
  int out = 0;
  for (const auto& lab : colours) {
    LookupResult r;
    ASSERT_TRUE(lookup.fromLab(lab, &r));
    ASSERT_EQ(r.gamutBy, LookupResult::GamutBy::GamtTag);
    EXPECT_EQ(r.gamut == LookupResult::Gamut::Out, r.roundTripDE > ColourLookup::ROUND_TRIP_LIMIT)
        << lab[0] << " " << lab[1] << " " << lab[2] << ": gamt " << r.gamtValue << ", round trip "
        << r.roundTripDE;
    out += r.gamut == LookupResult::Gamut::Out;
  }
  EXPECT_GE(out, 4);
  EXPECT_LE(out, 9);
}

// Values from damaged input: non-finite numbers are refused, device values
// are clamped to the device's range.
TEST(ColourLookupInput, NonFiniteRefusedDeviceClamped) {
  std::unique_ptr<csICCProfile> p = load(samplePath("press-cmyk"));
  ASSERT_TRUE(p);
  ColourLookup lookup(p.get(), analysistest::deviceOf(p->header().colorSpace(), 4));
  LookupResult r;
  const double nanLab[3] = {50, std::nan(""), 0};
  EXPECT_FALSE(lookup.fromLab(nanLab, &r));
  EXPECT_TRUE(r.toLab.empty() && r.toDevice.empty());
  const double inf[4] = {0, HUGE_VAL, 0, 0};
  EXPECT_FALSE(lookup.fromDevice(inf, &r));
  const double wide[4] = {-20, 150, 50, 0};
  ASSERT_TRUE(lookup.fromDevice(wide, &r));
  EXPECT_EQ(r.device[0], 0.0);
  EXPECT_EQ(r.device[1], 100.0);

  ColourLookup none(nullptr, analysistest::deviceOf(makeSig("CMYK"), 4));
  EXPECT_FALSE(none.ready());
  EXPECT_FALSE(none.fromLab(nanLab, &r));
}

}  // namespace
