#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AnalysisModels.h"
#include "GamutMappingAnalysis.h"
#include "GraySeparationAnalysis.h"
#include "InkLimits.h"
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

}  // namespace
