/*
 * Checks computeToneValueIncrease, which feeds a ramp of each colorant to a converter and turns
 * the colours it returns into a tone value increase curve of 51 steps per channel, scaled by that
 * channel's correction factor. The curves are checked against a modelled print profile through a
 * prepared csICCProfileConverter. A ScriptedConverter, which records the pixels it receives,
 * checks the ramps that are sent and the flat and empty cases. Input the function refuses leaves
 * the result and the converter untouched.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AnalysisModels.h"
#include "ToneValueAnalysis.h"
#include "csICCLog.h"

namespace {

using namespace analysistest;

const icSig CMYK = makeSig("CMYK");
const icSig RGB = makeSig("RGB ");

// The model's colorimetric tone value at 50 % is 50 + 100 gain (weight 1 there).
// Tolerance: the A2B grid holds Lab on 17 nodes per channel and the curve is
// read back through the legacy Lab scale; both together stay within 0.2 % tone value.
constexpr double TVI50_TOLERANCE = 0.2;

TEST(ToneValueIncrease, ModelGainTimesCorrectionAtFiftyPercent) {
  PrintModel m;
  auto profile = load(printProfile(m));
  ASSERT_TRUE(profile);
  csICCProfileConverter tvi(profile.get(), 0, 1, 0);
  ASSERT_EQ(tvi.prepare(), 0);

  // Identity, one channel raised, and a mix of factors above and below 1.
  const double corrections[][4] = {{1, 1, 1, 1}, {1.1, 1.0, 1.0, 1.0}, {2, 0.5, 3, 1.5}};
  for (const auto& c : corrections) {
    ToneValueAnalysis a;
    ASSERT_TRUE(computeToneValueIncrease(&tvi, deviceOf(CMYK, 4), c, &a));
    ASSERT_EQ(a.numChannels, 4);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      ASSERT_TRUE(a.curves[k].drawn);
      EXPECT_NEAR(a.at(k, 50), 100 * m.gain[k] * c[k], TVI50_TOLERANCE * c[k]);
      // Steps 0 and 50 are paper and solid, where the increase is zero by definition.
      EXPECT_EQ(a.curves[k].tvi[0], 0.0);
      EXPECT_EQ(a.curves[k].tvi[50], 0.0);
      // The model's whole curve: (e(t) - t) weighted.
      for (int j = 0; j <= 50; ++j) {
        const double t = j / 50.0, z = (t * 100 - 50) / 50;
        // 4t(1 − t) peaks at 1 for t = 0.5. The weight 1 − z⁴, with z running from −1 to 1, is 0
        // at both ends. At t = 0.25 this gives 0.75 · (1 − 0.0625) ≈ 0.703 times 100 · gain · c.
        const double expected = 100 * m.gain[k] * 4 * t * (1 - t) * c[k] * (1 - z * z * z * z);
        EXPECT_NEAR(a.curves[k].tvi[j], expected, TVI50_TOLERANCE * c[k]) << "step " << j;
      }
    }
  }
}

TEST(ToneValueIncrease, CorrectionScalesTheCurveExactly) {
  auto profile = load(printProfile(PrintModel()));
  ASSERT_TRUE(profile);
  csICCProfileConverter tvi(profile.get(), 0, 1, 0);
  ASSERT_EQ(tvi.prepare(), 0);
  const double one[4] = {1, 1, 1, 1}, two[4] = {2, 2, 2, 2};
  const double odd[4] = {0, NAN, INFINITY, -INFINITY};
  ToneValueAnalysis a1, a2, aOdd;
  ASSERT_TRUE(computeToneValueIncrease(&tvi, deviceOf(CMYK, 4), one, &a1));
  ASSERT_TRUE(computeToneValueIncrease(&tvi, deviceOf(CMYK, 4), two, &a2));
  ASSERT_TRUE(computeToneValueIncrease(&tvi, deviceOf(CMYK, 4), odd, &aOdd));
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j <= 50; ++j) {
      // The doubling is exact, so it is compared with EXPECT_EQ, not within a tolerance.
      EXPECT_EQ(a2.curves[k].tvi[j], 2 * a1.curves[k].tvi[j]);
      // 0 and non-finite factors (an unparsable text arrives as 0) flatten the curve.
      EXPECT_EQ(aOdd.curves[k].tvi[j], 0.0) << k << " " << j;
    }
}

TEST(ToneValueIncrease, RampsAndComponentsFedToTheConverter) {
  struct Case {
    const char* name;
    icSig space;
    int n;
    uint16_t rest;  // value of the channels not ramped
  };
  const Case cases[] = {
      {"CMYK", CMYK, 4, 0}, {"CMY", makeSig("CMY "), 3, 0}, {"RGB", RGB, 3, 65535}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Answers X = Y = Z growing with the pixel index, legacy-scale L codes.
    ScriptedConverter conv(c.n, 3, [](unsigned p, unsigned ch) {
      // The first output grows by 800 with each pixel, and the other two stay at the middle code
      // 32768.
      return uint16_t(ch == 0 ? 20000 + 800 * p : 32768);
    });
    const double corr[4] = {1, 1, 1, 1};
    ToneValueAnalysis a;
    ASSERT_TRUE(computeToneValueIncrease(&conv, deviceOf(c.space, c.n), corr, &a));
    // One call per channel, each with 51 pixels of n channels.
    ASSERT_EQ(conv.calls.size(), size_t(c.n));
    for (int k = 0; k < c.n; ++k) {
      const auto& px = conv.calls[k];
      ASSERT_EQ(px.size(), size_t(51 * c.n));
      for (int j = 0; j <= 50; ++j) {
        // The step code is round(j · 1310.7): j = 25 gives 32768 and j = 50 gives 65535.
        const uint16_t v = uint16_t(std::floor(j * 2 * 655.35 + 0.5));
        for (int ch = 0; ch < c.n; ++ch) {
          const uint16_t want = ch == k ? (c.rest ? uint16_t(65535 - v) : v) : c.rest;
          ASSERT_EQ(px[size_t(j) * c.n + ch], want) << "channel " << k << " step " << j;
        }
      }
    }
  }
  EXPECT_EQ(toneValueCode(0), 0);
  EXPECT_EQ(toneValueCode(25), 32768);
  EXPECT_EQ(toneValueCode(50), 65535);
  EXPECT_EQ(toneValueComponent(0), 0);
  EXPECT_EQ(toneValueComponent(1), 1);
  EXPECT_EQ(toneValueComponent(2), 2);
  EXPECT_EQ(toneValueComponent(3), 1);
}

TEST(ToneValueIncrease, PaperEqualToSolidGivesNoCurve) {
  // A converter answering one colour for every tone: no tone scale.
  ScriptedConverter flat(4, 3, [](unsigned, unsigned) { return uint16_t(40000); });
  const double corr[4] = {1, 1, 1, 1};
  ToneValueAnalysis a;
  ASSERT_TRUE(computeToneValueIncrease(&flat, deviceOf(CMYK, 4), corr, &a));
  for (int k = 0; k < 4; ++k) {
    EXPECT_FALSE(a.curves[k].drawn);
    EXPECT_EQ(a.curves[k].paper, a.curves[k].solid);
    for (double v : a.curves[k].tvi) EXPECT_EQ(v, 0.0);
  }
  // An unprepared converter converts nothing: the same, without reading garbage.
  clearLog();
  // A converter built without a profile and never prepared still lets the call succeed, but no
  // channel gets a curve.
  csICCProfileConverter unprepared(nullptr, 0, 1, 0);
  ASSERT_TRUE(computeToneValueIncrease(&unprepared, deviceOf(CMYK, 4), corr, &a));
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(a.curves[k].drawn);
}

TEST(ToneValueIncrease, NothingToComputeLeavesAnEmptyResult) {
  ScriptedConverter conv(4, 3, [](unsigned p, unsigned) { return uint16_t(p * 1000); });
  const double corr[4] = {1, 1, 1, 1};
  ToneValueAnalysis a;
  // A null converter, null corrections, 0 or 5 channels, or a null result is each refused before
  // any conversion, so the converter records no calls.
  EXPECT_FALSE(computeToneValueIncrease(nullptr, deviceOf(CMYK, 4), corr, &a));
  EXPECT_FALSE(computeToneValueIncrease(&conv, deviceOf(CMYK, 4), nullptr, &a));
  EXPECT_FALSE(computeToneValueIncrease(&conv, deviceOf(CMYK, 0), corr, &a));
  EXPECT_FALSE(computeToneValueIncrease(&conv, deviceOf(CMYK, 5), corr, &a));
  EXPECT_EQ(a.numChannels, 0);
  EXPECT_FALSE(computeToneValueIncrease(&conv, deviceOf(CMYK, 4), corr, nullptr));
  EXPECT_TRUE(conv.calls.empty());
}

}  // namespace
