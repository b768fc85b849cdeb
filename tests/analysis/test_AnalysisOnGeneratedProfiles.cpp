// Known answers on profiles written by gamutry-mkprofile, whose dot gain, ink
// limit and black start are chosen here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "AnalysisModels.h"
#include "GamutMappingAnalysis.h"
#include "GraySeparationAnalysis.h"
#include "InkLimits.h"
#include "ProfileBytes.h"
#include "ProfileSession.h"
#include "ToneValueAnalysis.h"
#include "csICCLog.h"
#include "csICCmftInterpolator.h"
#include "csICCmftTag.h"

namespace {

using namespace analysistest;

// The generator writes the dot gain into an A2B table of 17 (CMYK) or 33
// grid points; read back through the tab's legacy-scale Lab reading the
// tone value increase at 50 % stays within 0.2 % of the model's (measured:
// 0.07 at most, on the Z-measured yellow).
constexpr double TVI50_TOLERANCE = 0.2;
// The generator's ink-limit-safe rounding keeps the grid at or just below the
// limit.
constexpr double INK_TOLERANCE = 0.5;
// Gray component (least of C, M, Y) at the lightest ramp step with black:
// within 5 % of the black start. The B2A grid (33 points, about 3 L* a cell)
// interpolates black in from the node before the true start, and the gray
// component changes by up to 4 % over one cell.
constexpr double GRAY_COMPONENT_TOLERANCE = 5.0;

std::unique_ptr<csICCProfile> generate(const std::string& name, const std::string& args) {
  const std::string path = std::string(GAMUTRY_TEST_DATA_DIR) + "/analysis-" + name + ".icc";
  const std::string cmd = std::string(MKPROFILE_EXE) + " -o " + path + " " + args;
  if (std::system(cmd.c_str()) != 0) return nullptr;
  return load(testsupport::readFile(path));
}

TEST(GeneratedProfiles, ToneValueIncreaseIsTheDotGainTimesTheFactor) {
  struct Case {
    const char* name;
    std::string args;
    icSig space;
    int n;
    double gain[4];
  };
  const Case cases[] = {
      {"cmyk", "--space cmyk --dot-gain 20,15,10,18", makeSig("CMYK"), 4, {20, 15, 10, 18}},
      {"cmy", "--space cmy --dot-gain 8,12,16", makeSig("CMY "), 3, {8, 12, 16, 0}},
      {"rgb", "--space rgb --dot-gain 10", makeSig("RGB "), 3, {10, 10, 10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto profile = generate(std::string("tvi-") + c.name, c.args);
    ASSERT_TRUE(profile);
    csICCProfileConverter tvi(profile.get(), 0, 1, 0);
    ASSERT_EQ(tvi.prepare(), 0);
    const double one[4] = {1, 1, 1, 1}, window[4] = {1.1, 1.0, 1.0, 1.0}, two[4] = {2, 2, 2, 2};
    ToneValueAnalysis a1, aw, a2;
    ASSERT_TRUE(computeToneValueIncrease(&tvi, deviceOf(c.space, c.n), one, &a1));
    ASSERT_TRUE(computeToneValueIncrease(&tvi, deviceOf(c.space, c.n), window, &aw));
    ASSERT_TRUE(computeToneValueIncrease(&tvi, deviceOf(c.space, c.n), two, &a2));
    for (int k = 0; k < c.n; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(a1.at(k, 50), c.gain[k], TVI50_TOLERANCE);
      EXPECT_NEAR(aw.at(k, 50), c.gain[k] * window[k], TVI50_TOLERANCE * window[k]);
      EXPECT_EQ(a1.curves[k].tvi[0], 0.0);
      EXPECT_EQ(a1.curves[k].tvi[50], 0.0);
      for (int j = 0; j <= 50; ++j) EXPECT_EQ(a2.curves[k].tvi[j], 2 * a1.curves[k].tvi[j]);
    }
  }
}

// Gray presses and displays of a known dot gain, opened as the window opens
// them (ProfileSession): Lab and XYZ connection space, the kTRC curve alone
// or tables of every type (which the converters take before the curve),
// version 2 and 4. The one channel is measured by Y from paper (65535)
// down; its tone value increase at 50 % is the dot gain. The separation
// runs the ramp from the press's black up to paper, and the slice puts
// every colour on the neutral axis.
TEST(GeneratedProfiles, GrayToneValueIncreaseIsTheDotGain) {
  struct Case {
    const char* name;
    std::string args;
    icSig pcs;
    bool curve;  // converted through kTRC, not tables
    double gain;
  };
  const Case cases[] = {
      {"lab-curve", "--dot-gain 18", makeSig("Lab "), true, 18},
      {"xyz-curve", "--pcs xyz --dot-gain 18", makeSig("XYZ "), true, 18},
      {"lut16", "--a2b 0,1,2 --b2a 0,1,2 --dot-gain 12", makeSig("Lab "), false, 12},
      {"lut8", "--lut 8 --a2b 0,1,2 --b2a 0,1,2 --dot-gain 12", makeSig("Lab "), false, 12},
      {"v4-tables", "--lut v4 --a2b 0,1,2 --b2a 0,1,2 --dot-gain 7.5", makeSig("Lab "), false, 7.5},
      {"v4-curve", "--lut v4 --dot-gain -4", makeSig("Lab "), true, -4},
      {"xyz-v4-curve", "--pcs xyz --lut v4 --dot-gain 25", makeSig("XYZ "), true, 25},
      {"display", "--class display --dot-gain 5", makeSig("Lab "), true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        std::string(GAMUTRY_TEST_DATA_DIR) + "/analysis-gray-" + c.name + ".icc";
    const std::string cmd = std::string(MKPROFILE_EXE) + " -o " + path + " --space gray " + c.args;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ProfileSession session;
    ASSERT_TRUE(session.openFile(path, 1, 1).accepted());
    ASSERT_EQ(session.profile()->header().pcs(), c.pcs);
    const DeviceKind& device = *session.device();
    ASSERT_EQ(device.channels, 1);
    EXPECT_EQ(session.tviConverter()->usesGrayTRC(), c.curve);
    EXPECT_EQ(session.grayConverter()->usesGrayTRC(), c.curve);

    const double one[1] = {1.0};
    ToneValueAnalysis t;
    ASSERT_TRUE(computeToneValueIncrease(session.tviConverter(), device, one, &t));
    ASSERT_TRUE(t.curves[0].drawn);
    EXPECT_NEAR(t.at(0, 50), c.gain, TVI50_TOLERANCE);
    // Y of paper: the PCS white, read on the legacy scale (L* 100 as 100.39).
    EXPECT_NEAR(t.curves[0].paper, 101.01, 0.05);

    // From black (device 0 below the press's darkest L*) to paper at L* 100
    // (the generator's lut16 table stops at 99.4 %, as Little CMS reads it).
    GraySeparation gs;
    ASSERT_TRUE(computeGraySeparation(session.grayConverter(), device, &gs));
    EXPECT_EQ(gs.value(0, 0), 0);
    EXPECT_GE(gs.value(GraySeparation::STEPS - 1, 0), 65535 * 0.99);
    for (int f = 1; f < GraySeparation::STEPS; ++f)
      ASSERT_GE(gs.value(f, 0) + 64, gs.value(f - 1, 0)) << f;

    GamutMapping g;
    ASSERT_TRUE(computeGamutMapping(session.mapConverter(), session.tviConverter(), 40.0, &g));
    for (const GamutMappingLine& line : g.chromaLines)
      for (int s = 0; s < line.samples; ++s) ASSERT_LT(line.chroma[s], 2.0) << s;
    EXPECT_NEAR(g.lightnessLines[10].lightness[0], 100.0, 0.5);
    EXPECT_GT(g.lightnessLines[0].lightness[0], 10.0);  // lifted to the press's black
  }
}

// Largest sum and largest black over every grid node, each node evaluated
// through the whole table in double precision (an independent path).
void bruteForceInk(csICCmftTag* tag, double* total, double* black) {
  std::unique_ptr<csICCmftInterpolator> interp(csICCmftInterpolator::create(tag));
  ASSERT_TRUE(interp);
  const int g0 = tag->numGridPoints(0), g1 = tag->numGridPoints(1), g2 = tag->numGridPoints(2);
  double maxSum = 0, maxK = 0;
  for (int i = 0; i < g0; ++i)
    for (int j = 0; j < g1; ++j)
      for (int k = 0; k < g2; ++k) {
        // Grid positions as inputs; the identity input curves leave them there.
        double in[3] = {65535.0 * i / (g0 - 1), 65535.0 * j / (g1 - 1), 65535.0 * k / (g2 - 1)};
        double out[4] = {0, 0, 0, 0};
        interp->convert(in, out, 1);
        maxSum = std::max(maxSum, out[0] + out[1] + out[2] + out[3]);
        maxK = std::max(maxK, out[3]);
      }
  *total = maxSum / 655.35;
  *black = maxK / 655.35;
}

TEST(GeneratedProfiles, TotalInkKMaxAndKStartPerIntent) {
  const double limits[3] = {320, 280, 240};
  const double starts[3] = {20, 40, 60};
  auto profile = generate("ink", "--space cmyk --ink-limit 320,280,240 --black-start 20,40,60");
  ASSERT_TRUE(profile);
  double previousL = 101;
  for (int intent = 0; intent < 3; ++intent) {
    SCOPED_TRACE(intent);
    csICCProfileConverter gray(profile.get(), 1, intent, 0);
    ASSERT_EQ(ProfileSession::prepareForIndex(&gray, intent), 0);
    ASSERT_TRUE(gray.table());
    InkLimits ink;
    ASSERT_EQ(computeInkLimits(gray.table(), &ink), 0);
    EXPECT_NEAR(ink.totalInk, limits[intent], INK_TOLERANCE);
    EXPECT_LE(ink.totalInk, limits[intent] + 0.01);
    double total = 0, black = 0;
    bruteForceInk(gray.table(), &total, &black);
    EXPECT_NEAR(ink.totalInk, total, 0.01);
    EXPECT_NEAR(ink.blackMax, black, 0.01);

    GraySeparation gs;
    ASSERT_TRUE(computeGraySeparation(&gray, deviceOf(makeSig("CMYK"), 4), &gs));
    ASSERT_TRUE(gs.hasKStart);
    // A later black start begins black further down the ramp.
    EXPECT_LT(gs.kStartL, previousL);
    previousL = gs.kStartL;
    // At the lightest step with black, the gray component is the black start.
    int f = GraySeparation::STEPS - 1;
    while (f > 0 && gs.value(f, 3) <= GraySeparation::K_THRESHOLD) --f;
    EXPECT_EQ(gs.kStartL, double(gs.lightness[f]));
    const double grayComponent =
        std::min({gs.value(f, 0), gs.value(f, 1), gs.value(f, 2)}) / 655.35;
    EXPECT_NEAR(grayComponent, starts[intent], GRAY_COMPONENT_TOLERANCE);
    // The %C figure is the least cyan of all steps with black.
    double leastCyan = 100;
    for (int s = 0; s <= f; ++s)
      if (gs.value(s, 3) > GraySeparation::K_THRESHOLD)
        leastCyan = std::min(leastCyan, gs.value(s, 0) / 655.35);
    EXPECT_EQ(gs.kStartC, leastCyan);
  }
}

TEST(GeneratedProfiles, SliceLinesInsideStayOutsideArePulledIn) {
  auto profile = generate("slice", "--space cmyk");
  ASSERT_TRUE(profile);
  // Relative colorimetric both ways: colours the press prints come back.
  csICCProfileConverter map(profile.get(), 1, 1, 0), tvi(profile.get(), 0, 1, 0);
  ASSERT_EQ(map.prepare(), 0);
  ASSERT_EQ(tvi.prepare(), 0);
  for (double hue : {0.0, 90.0, 200.0, 300.0}) {
    SCOPED_TRACE(hue);
    GamutMapping g;
    ASSERT_TRUE(computeGamutMapping(&map, &tvi, hue, &g));
    // Near-neutral midtones are printable: chroma lines 0 and 1 at L* 30..80
    // land within 1 (the A2B grid of 17 and the B2A grid of 33 points each
    // interpolate; measured up to 0.4).
    for (int m = 0; m <= 1; ++m)
      for (int s = 0; s < g.chromaLines[m].samples; ++s) {
        const double L = gamutChromaLineLightness(s);
        if (L < 30 || L > 80) continue;
        EXPECT_NEAR(g.chromaLines[m].lightness[s], L, 1.0) << m << "/" << s;
        EXPECT_NEAR(g.chromaLines[m].chroma[s], gamutChromaLineChroma(m), 1.0) << m << "/" << s;
      }
    // C* 120 is beyond any press: every sample is pulled well inside.
    for (int s = 0; s < g.chromaLines[12].samples; ++s)
      EXPECT_LT(g.chromaLines[12].chroma[s], 100.0) << s;
    // Relative colorimetric: white is the paper, and comes back as white.
    EXPECT_NEAR(g.lightnessLines[10].lightness[0], 100.0, 1.0);
    // Black (L* 0) is below the press's darkest colour: lifted to it.
    EXPECT_GT(g.lightnessLines[0].lightness[0], 5.0);
  }
}

// The build's sample press profile: 300 % in every intent, dot gain
// 14, 13, 12, 17 %.
TEST(GeneratedProfiles, SamplePressProfile) {
  auto profile = load(testsupport::readFile(std::string(GAMUTRY_SAMPLES_DIR) + "/press-cmyk.icc"));
  ASSERT_TRUE(profile);
  csICCProfileConverter tvi(profile.get(), 0, 1, 0);
  ASSERT_EQ(tvi.prepare(), 0);
  const double one[4] = {1, 1, 1, 1}, gain[4] = {14, 13, 12, 17};
  ToneValueAnalysis t;
  ASSERT_TRUE(computeToneValueIncrease(&tvi, deviceOf(makeSig("CMYK"), 4), one, &t));
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(t.at(k, 50), gain[k], TVI50_TOLERANCE) << k;
  for (int intent = 0; intent < 3; ++intent) {
    csICCProfileConverter gray(profile.get(), 1, intent, 0);
    ASSERT_EQ(ProfileSession::prepareForIndex(&gray, intent), 0);
    InkLimits ink;
    ASSERT_EQ(computeInkLimits(gray.table(), &ink), 0);
    EXPECT_NEAR(ink.totalInk, 300.0, INK_TOLERANCE) << intent;
    EXPECT_LE(ink.totalInk, 300.01) << intent;
  }
}

}  // namespace
