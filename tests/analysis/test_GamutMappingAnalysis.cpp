#include <gtest/gtest.h>

#include <cmath>

#include "AnalysisModels.h"
#include "GamutMappingAnalysis.h"
#include "csICCLog.h"

namespace {

using namespace analysistest;

// Slice model with its chroma clipped at 60. Well inside (C* <= 40, more than
// one grid cell from the clipping circle) lines land on their nominal places
// within 0.1 in C* and L*; outside (C* >= 80) they are pulled to the circle,
// never more than 1 beyond it.
constexpr double GAMUT_CHROMA = 60.0;
constexpr double INSIDE_TOLERANCE = 0.1;

TEST(GamutMapping, LinesInsideStayOutsideArePulledIn) {
  auto profile = load(sliceProfile(GAMUT_CHROMA));
  ASSERT_TRUE(profile);
  csICCProfileConverter map(profile.get(), 1, 0, 0), a2b(profile.get(), 0, 1, 0);
  ASSERT_EQ(map.prepare(), 0);
  ASSERT_EQ(a2b.prepare(), 0);
  for (double hue : {0.0, 30.0, 137.5, 200.0, 359.0}) {
    SCOPED_TRACE(hue);
    GamutMapping g;
    ASSERT_TRUE(computeGamutMapping(&map, &a2b, hue, &g));
    for (int k = 0; k < GamutMapping::LIGHTNESS_LINES; ++k) {
      const GamutMappingLine& line = g.lightnessLines[k];
      ASSERT_EQ(line.samples, 65);
      for (int s = 0; s < line.samples; ++s) {
        const double C = gamutNominalChroma(s);
        if (C <= 40) {
          EXPECT_NEAR(line.chroma[s], C, INSIDE_TOLERANCE) << k << "/" << s;
          EXPECT_NEAR(line.lightness[s], gamutNominalLightness(k), INSIDE_TOLERANCE)
              << k << "/" << s;
        } else if (C >= 80) {
          EXPECT_LE(line.chroma[s], GAMUT_CHROMA + 1) << k << "/" << s;
          EXPECT_NEAR(line.lightness[s], gamutNominalLightness(k), INSIDE_TOLERANCE)
              << k << "/" << s;
        }
      }
    }
    for (int m = 0; m < GamutMapping::CHROMA_LINES; ++m) {
      const GamutMappingLine& line = g.chromaLines[m];
      ASSERT_EQ(line.samples, 55);
      const double C = gamutChromaLineChroma(m);
      for (int s = 0; s < line.samples; ++s) {
        if (C <= 40) {
          EXPECT_NEAR(line.chroma[s], C, INSIDE_TOLERANCE) << m << "/" << s;
          EXPECT_NEAR(line.lightness[s], gamutChromaLineLightness(s), INSIDE_TOLERANCE);
        } else if (C >= 80) {
          EXPECT_LE(line.chroma[s], GAMUT_CHROMA + 1) << m << "/" << s;
          EXPECT_GE(line.chroma[s], GAMUT_CHROMA - 2) << m << "/" << s;
        }
      }
    }
  }
}

TEST(GamutMapping, CodesFedAndDecodedOnTheLegacyScale) {
  // The B2A side answers the Lab codes it gets as device values, the A2B side
  // hands them back: lines land exactly where their codes say.
  ScriptedConverter* mapPtr = nullptr;
  ScriptedConverter map(3, 3,
                        [&](unsigned p, unsigned ch) { return mapPtr->calls.back()[3 * p + ch]; });
  mapPtr = &map;
  ScriptedConverter* backPtr = nullptr;
  ScriptedConverter back(
      3, 3, [&](unsigned p, unsigned ch) { return backPtr->calls.back()[3 * p + ch]; });
  backPtr = &back;
  GamutMapping g;
  ASSERT_TRUE(computeGamutMapping(&map, &back, 90.0, &g));
  ASSERT_EQ(map.calls.size(), 2u);
  const auto& first = map.calls[0];
  ASSERT_EQ(first.size(), 715u * 3);
  // Line 10 (L* 100) sample 0: code 65280, neutral 32768.
  EXPECT_EQ(first[3 * (10 * 65)], 65280);
  EXPECT_EQ(first[3 * (10 * 65) + 1], 32768);
  // Hue 90: a* = 120 cos 90 ~ 0, b* = 120 -> 120 * 256 + 32768.5 = 63488.
  EXPECT_EQ(first[3 * 64 + 1], 32768);
  EXPECT_EQ(first[3 * 64 + 2], 63488);
  const auto& second = map.calls[1];
  EXPECT_EQ(second[3 * (12 * 55 + 54)], 65280);  // chroma line 12, L* 100
  EXPECT_EQ(second[3 * (12 * 55 + 54) + 2], 63488);
  EXPECT_NEAR(g.lightnessLines[10].lightness[0], 100.0, 1e-12);
  EXPECT_NEAR(g.lightnessLines[3].chroma[64], 120.0, 1 / 256.0);
  EXPECT_NEAR(g.chromaLines[6].chroma[20], 60.0, 1 / 256.0);
  EXPECT_NEAR(g.chromaLines[6].lightness[20], 20 / 54.0 * 100, 1 / 652.8);
}

TEST(GamutMapping, Codes) {
  EXPECT_EQ(gamutLightnessCode(100), 65280);
  EXPECT_EQ(gamutLightnessCode(0), 0);
  EXPECT_EQ(gamutLightnessCode(200), 65535);
  EXPECT_EQ(gamutLightnessCode(-5), 0);
  EXPECT_EQ(gamutAxisCode(0), 32768);
  EXPECT_EQ(gamutAxisCode(-128), 0);
  EXPECT_EQ(gamutAxisCode(-200), 0);
  EXPECT_EQ(gamutAxisCode(127.999), 65535);
  EXPECT_EQ(gamutAxisCode(300), 65535);
  EXPECT_EQ(gamutAxisCode(NAN), 0);
  // a*/b* codes are rounded, not truncated: the value whose exact code has a
  // fraction of .5 or more gets the code above, on either side of neutral.
  const struct {
    double exact;  // the code the value would have unrounded
    uint16_t code;
  } rounded[] = {{32768.5, 32769},  {32768.25, 32768}, {32767.75, 32768}, {32767.25, 32767},
                 {35328.75, 35329}, {30208.5, 30209},  {127.5, 128},      {65534.5, 65535}};
  for (const auto& r : rounded)
    EXPECT_EQ(gamutAxisCode((r.exact - 32768) / 256), r.code) << r.exact;
  EXPECT_DOUBLE_EQ(gamutLightness(65280), 100.0);
  EXPECT_DOUBLE_EQ(gamutAxis(32768), 0.0);
}

TEST(GamutMapping, ChartColours) {
  const int grays[11] = {17, 33, 51, 72, 94, 118, 143, 169, 197, 225, 255};
  for (int k = 0; k < 11; ++k) EXPECT_EQ(gamutLightnessLineGray(k), grays[k]) << k;
  EXPECT_EQ(gamutChromaLineChannel(255, 0), 0);  // chroma 0: black
  EXPECT_EQ(gamutChromaLineChannel(255, 12), 255);
  EXPECT_EQ(gamutChromaLineChannel(200, 5), 83);

  struct Case {
    double hue;
    int index;
  };
  const Case cases[] = {{0, 0},     {0.4, 0},    {0.5, 1},     {359.4, 359}, {359.6, 0},
                        {-0.4, 0},  {-0.6, 359}, {-360.4, 0},  {-362, 358},  {-725, 355},
                        {720.4, 0}, {1e300, -1}, {-1e300, -1}, {NAN, 0},     {INFINITY, 0}};
  for (const Case& c : cases) {
    const int i = hueColorIndex(c.hue);
    EXPECT_GE(i, 0) << c.hue;
    EXPECT_LT(i, 360) << c.hue;
    if (c.index >= 0) {
      EXPECT_EQ(i, c.index) << c.hue;
    }
  }
}

TEST(GamutMapping, HostileInputs) {
  ScriptedConverter map(3, 4, [](unsigned, unsigned) { return uint16_t(0); });
  ScriptedConverter back(4, 3, [](unsigned, unsigned) { return uint16_t(65535); });
  GamutMapping g;
  EXPECT_FALSE(computeGamutMapping(nullptr, &back, 0, &g));
  EXPECT_FALSE(computeGamutMapping(&map, nullptr, 0, &g));
  EXPECT_FALSE(g.computed);
  ASSERT_TRUE(computeGamutMapping(&map, &back, NAN, &g));
  EXPECT_EQ(g.hue, 0.0);
  for (const auto& line : g.lightnessLines)
    for (int s = 0; s < line.samples; ++s) {
      EXPECT_TRUE(std::isfinite(line.chroma[s]));
      EXPECT_TRUE(std::isfinite(line.lightness[s]));
    }
  // Unprepared converters: the codes fed in come back (never garbage).
  clearLog();
  csICCProfileConverter m2(nullptr, 1, 0, 0), b2(nullptr, 0, 1, 0);
  ASSERT_TRUE(computeGamutMapping(&m2, &b2, 45, &g));
  EXPECT_NEAR(g.lightnessLines[5].lightness[0], 50.0, 1 / 652.8);
  EXPECT_NEAR(g.lightnessLines[5].chroma[32], 60.0, 0.01);
}

}  // namespace
