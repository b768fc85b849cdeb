#include <gtest/gtest.h>

#include <cmath>

#include "AnalysisModels.h"
#include "GraySeparationAnalysis.h"
#include "InkLimits.h"
#include "ProfileSession.h"
#include "csICCLog.h"

namespace {

using namespace analysistest;

const icSig CMYK = makeSig("CMYK");

// K start: the first ramp step with K above 255/65535 lies within one ramp
// step (0.4 L*) plus the threshold's own width (under 0.5 L*) of the model's
// black start. Cyan there: within 1 %.
constexpr double KSTART_L_TOLERANCE = 1.0;
constexpr double KSTART_C_TOLERANCE = 1.0;

TEST(GraySeparation, TotalInkBlackMaxAndKStartFollowTheChosenIntentTable) {
  struct Case {
    const char* name;
    int intent;
    PrintModel model;  // the table the intent selects
  };
  PrintModel p0, p1;
  p0.blackStartNode = 10;  // L* 62.7, 300 %
  p1.cmy = 0.6;
  p1.kMax = 0.9;
  p1.blackStartNode = 6;  // L* 37.6, 270 %
  // B2A0 and B2A1 only: intent 2 falls back to B2A0.
  auto profile = load(testsupport::makeProfile(
      {{"A2B0", printA2B(p0)}, {"B2A0", printB2A(p0)}, {"B2A1", printB2A(p1)}}));
  ASSERT_TRUE(profile);
  const Case cases[] = {{"perceptual", 0, p0}, {"relative", 1, p1}, {"saturation", 2, p0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    csICCProfileConverter gray(profile.get(), 1, 0, 0);
    ASSERT_EQ(ProfileSession::prepareForIndex(&gray, c.intent), 0);

    InkLimits ink;
    ASSERT_EQ(computeInkLimits(gray.table(), &ink), 0);
    EXPECT_NEAR(ink.totalInk, c.model.totalInk(), 0.01);
    EXPECT_NEAR(ink.blackMax, 100 * c.model.kMax, 0.01);

    GraySeparation g;
    ASSERT_TRUE(computeGraySeparation(&gray, deviceOf(CMYK, 4), &g));
    ASSERT_TRUE(g.hasKStart);
    EXPECT_LE(g.kStartL, c.model.blackStartL());
    EXPECT_NEAR(g.kStartL, c.model.blackStartL(), KSTART_L_TOLERANCE);
    EXPECT_NEAR(g.kStartC, 100 * c.model.cmy * (1 - g.kStartL / 100), KSTART_C_TOLERANCE);
    // The ramp itself: C = M = Y = d * cmy along the gray axis.
    for (int f = 0; f < GraySeparation::STEPS; f += 10)
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(g.chartValue(f, ch),
                    100 * c.model.cmy * std::max(0.0, 1 - double(g.lightness[f]) / 100), 0.5)
            << f;
  }
}

TEST(GraySeparation, RampCodesFedToTheConverter) {
  ScriptedConverter conv(3, 4, [](unsigned, unsigned) { return uint16_t(0); });
  GraySeparation g;
  ASSERT_TRUE(computeGraySeparation(&conv, deviceOf(CMYK, 4), &g));
  ASSERT_EQ(conv.calls.size(), 1u);
  const auto& lab = conv.calls[0];
  ASSERT_EQ(lab.size(), 750u);
  EXPECT_EQ(lab[0], 0);
  EXPECT_EQ(lab[3 * 249], 65535);
  for (int f = 0; f < 250; ++f) {
    EXPECT_EQ(lab[3 * f], uint16_t(std::floor(float(f) / 249.0f * 100.0f * 655.35 + 0.5)));
    EXPECT_EQ(lab[3 * f + 1], 32896);
    EXPECT_EQ(lab[3 * f + 2], 32896);
  }
  EXPECT_EQ(g.lightness[249], 100.0f);
}

TEST(GraySeparation, KStartThreshold) {
  struct Case {
    const char* name;
    uint16_t k;     // black of steps 0..lastBlack
    int lastBlack;  // -1: none
    double wantL, wantC;
  };
  // Cyan falls from 60000 at step 0 by 100 per step.
  const Case cases[] = {
      {"no black at all", 0, -1, 0.0, 100.0},
      {"255 is not black", 255, 200, 0.0, 100.0},
      {"256 is black", 256, 200, double(200.0f / 249.0f * 100.0f), (60000 - 100 * 200) / 655.35},
      {"black everywhere", 30000, 249, 100.0, (60000 - 100 * 249) / 655.35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConverter conv(3, 4, [&](unsigned p, unsigned ch) {
      if (ch == 0) return uint16_t(60000 - 100 * p);
      if (ch == 3) return uint16_t(int(p) <= c.lastBlack ? c.k : 0);
      return uint16_t(0);
    });
    GraySeparation g;
    ASSERT_TRUE(computeGraySeparation(&conv, deviceOf(CMYK, 4), &g));
    EXPECT_DOUBLE_EQ(g.kStartL, c.wantL);
    EXPECT_DOUBLE_EQ(g.kStartC, c.wantC);
  }
}

TEST(GraySeparation, OtherSpacesAndRefusals) {
  ScriptedConverter rgb(3, 3, [](unsigned p, unsigned ch) { return uint16_t(p * 200 + ch); });
  GraySeparation g;
  ASSERT_TRUE(computeGraySeparation(&rgb, deviceOf(makeSig("RGB "), 3), &g));
  EXPECT_FALSE(g.hasKStart);
  EXPECT_EQ(g.value(10, 2), 2002);
  EXPECT_DOUBLE_EQ(g.chartValue(10, 2), 2002 / 655.35);  // percent of the device value, RGB too

  // A converter that cannot convert gives zeros, not garbage.
  clearLog();
  csICCProfileConverter unprepared(nullptr, 1, 0, 0);
  ASSERT_TRUE(computeGraySeparation(&unprepared, deviceOf(CMYK, 4), &g));
  for (uint16_t v : g.device) EXPECT_EQ(v, 0);
  EXPECT_EQ(g.kStartL, 0.0);
  EXPECT_EQ(g.kStartC, 100.0);

  EXPECT_FALSE(computeGraySeparation(nullptr, deviceOf(CMYK, 4), &g));
  EXPECT_EQ(g.numChannels, 0);
  EXPECT_FALSE(computeGraySeparation(&rgb, deviceOf(CMYK, 0), &g));
  EXPECT_FALSE(computeGraySeparation(&rgb, deviceOf(CMYK, 16), &g));
  EXPECT_FALSE(computeGraySeparation(&rgb, deviceOf(CMYK, 3), nullptr));
}

}  // namespace
