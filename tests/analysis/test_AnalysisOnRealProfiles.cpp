#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AnalysisModels.h"
#include "GamutMappingAnalysis.h"
#include "GraySeparationAnalysis.h"
#include "InkLimits.h"
#include "LogProbe.h"
#include "ProfileBytes.h"
#include "ProfileSession.h"
#include "SystemProfiles.h"
#include "ToneValueAnalysis.h"
#include "csICCLog.h"

namespace {

using namespace analysistest;

// Every tab's computation once on real CMYK press profiles, the way the window
// runs them, against sanity bounds: total ink between 200 % and 400 %, finite
// curves, K start inside the ramp, slice lines inside the Lab range.
void checkProfile(const std::string& path) {
  SCOPED_TRACE(path);
  clearLog();
  auto profile = load(testsupport::readFile(path));
  ASSERT_TRUE(profile);
  const icSig space = profile->header().colorSpace();
  ASSERT_EQ(space, makeSig("CMYK"));
  const int n = profile->numColorChannels();
  ASSERT_EQ(n, 4);

  csICCProfileConverter tvi(profile.get(), 0, 1, 0);
  ASSERT_EQ(tvi.prepare(), 0);
  const double corr[4] = {1.1, 1.0, 1.0, 1.0};
  ToneValueAnalysis t;
  ASSERT_TRUE(computeToneValueIncrease(&tvi, deviceOf(space, n), corr, &t));
  for (int k = 0; k < n; ++k) {
    EXPECT_TRUE(t.curves[k].drawn) << k;
    EXPECT_EQ(t.curves[k].tvi[0], 0.0);
    EXPECT_EQ(t.curves[k].tvi[50], 0.0);
    for (double v : t.curves[k].tvi) {
      EXPECT_TRUE(std::isfinite(v));
      EXPECT_LT(std::fabs(v), 50.0);
    }
    // A press prints darker than nominal somewhere in the midtones.
    EXPECT_GT(t.at(k, 50), 0.0) << k;
  }

  for (int intent = 0; intent < 3; ++intent) {
    SCOPED_TRACE(intent);
    csICCProfileConverter gray(profile.get(), 1, intent, 0);
    ASSERT_EQ(ProfileSession::prepareForIndex(&gray, intent), 0);
    InkLimits ink;
    ASSERT_EQ(computeInkLimits(gray.table(), &ink), 0);
    EXPECT_GE(ink.totalInk, 200.0);
    EXPECT_LE(ink.totalInk, 400.0);
    EXPECT_GT(ink.blackMax, 50.0);
    EXPECT_LE(ink.blackMax, 100.0);
    GraySeparation g;
    ASSERT_TRUE(computeGraySeparation(&gray, deviceOf(space, n), &g));
    EXPECT_GT(g.kStartL, 0.0);
    EXPECT_LT(g.kStartL, 100.0);
    EXPECT_GE(g.kStartC, 0.0);
    EXPECT_LE(g.kStartC, 100.0);

    GamutMapping m;
    ASSERT_TRUE(computeGamutMapping(&gray, &tvi, 30.0 + 100 * intent, &m));
    for (const auto* family : {m.lightnessLines, m.chromaLines}) {
      const int lines = family == m.lightnessLines ? 11 : 13;
      for (int l = 0; l < lines; ++l)
        for (int s = 0; s < family[l].samples; ++s) {
          EXPECT_GE(family[l].lightness[s], 0.0);
          EXPECT_LE(family[l].lightness[s], 100.4);
          EXPECT_GE(family[l].chroma[s], 0.0);
          EXPECT_LE(family[l].chroma[s], 182.0);
        }
    }
  }
  clearLog();
}

TEST(AnalysisOnRealProfiles, GhostscriptDefaultCmyk) {
  const std::string path = testsupport::systemProfile("ghostscript/default_cmyk.icc");
  if (path.empty()) GTEST_SKIP() << "ghostscript profiles not installed";
  checkProfile(path);
}

TEST(AnalysisOnRealProfiles, ArgyllPrinterProfile) {
  const std::string path = std::string(GAMUTRY_TEST_DATA_DIR) + "/argyll-cmyk.icc";
  if (!testsupport::fileExists(path)) GTEST_SKIP() << "no ArgyllCMS profile at " << path;
  checkProfile(path);
}

// Ghostscript's version 4 CMYK profiles on an XYZ connection space, opened as
// the window opens them. ps_cmyk models PostScript's CMYK: each ink linear
// in the tristimulus value it absorbs (Little CMS gives 50.0006 % of cyan's
// X range at 50 %), neutrals of equal cyan, magenta and yellow, no black
// in the separation. gray_to_k separates every gray to black alone.
TEST(AnalysisOnRealProfiles, GhostscriptXyzCmyk) {
  const struct {
    const char* file;
    double totalInk, blackMax;
    bool blackOnly;
  } cases[] = {{"ghostscript/ps_cmyk.icc", 300.0, 0.0, false},
               {"ghostscript/gray_to_k.icc", 100.0, 100.0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = testsupport::systemProfile(c.file);
    if (path.empty()) GTEST_SKIP() << "ghostscript profiles not installed";
    ProfileSession session;
    ASSERT_TRUE(session.openFile(path, 1, 1).accepted()) << testsupport::logAsText();
    const DeviceKind& device = *session.device();

    // Tone value increase: none, in every channel, to a tenth of a percent.
    const double one[4] = {1, 1, 1, 1};
    ToneValueAnalysis t;
    ASSERT_TRUE(computeToneValueIncrease(session.tviConverter(), device, one, &t));
    for (int k = 0; k < 4; ++k) {
      ASSERT_TRUE(t.curves[k].drawn) << k;
      for (double v : t.curves[k].tvi) {
        EXPECT_LT(std::fabs(v), 0.1) << k;
      }
    }

    InkLimits ink;
    ASSERT_EQ(computeInkLimits(session.grayConverter()->interpolator(), &ink), 0);
    EXPECT_NEAR(ink.totalInk, c.totalInk, 0.01);
    EXPECT_NEAR(ink.blackMax, c.blackMax, 0.01);

    // The gray ramp: from full ink at L* 0 to none at L* 100; ps_cmyk in
    // equal C, M, Y, gray_to_k in K alone.
    GraySeparation g;
    ASSERT_TRUE(computeGraySeparation(session.grayConverter(), device, &g));
    const int last = GraySeparation::STEPS - 1;
    const int inked = c.blackOnly ? 3 : 0;
    for (int f = 0; f < GraySeparation::STEPS; ++f) {
      SCOPED_TRACE(f);
      if (c.blackOnly) {
        for (int ch = 0; ch < 3; ++ch) ASSERT_LE(g.value(f, ch), 1);
      } else {
        ASSERT_LE(g.value(f, 3), 1);
        ASSERT_NEAR(g.value(f, 0), g.value(f, 1), 16);
        ASSERT_NEAR(g.value(f, 0), g.value(f, 2), 16);
      }
      if (f > 0) {
        ASSERT_LE(g.value(f, inked), g.value(f - 1, inked) + 2);
      }
    }
    EXPECT_GE(g.value(0, inked), 65535 - 2);
    EXPECT_LE(g.value(last, inked), 2);
  }
  clearLog();
}

}  // namespace
