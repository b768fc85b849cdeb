// Gamut volumes and intersections against ArgyllCMS (iccgamut for the
// surface, viewgam -i for the intersection), on Ghostscript's CMYK profile,
// the ArgyllCMS-made profile of the build and the generator's samples:
// within 2 % (measured: volumes 0.7 %, intersections 0.5 % at most).
//
// iccgamut keeps the outside of the sampled colours as seen from a fixed
// centre (L* 50, neutral), which is exact only for gamuts that every ray
// from there leaves once. The sample display-rgb's darkest colour is at
// L* 53, so that centre lies outside its gamut, and iccgamut's figure
// wanders with its own detail setting (from 228 000 at -d 10 to 196 000 at
// -d 2, against 237 000 from the device integral); that sample is checked
// against the device integral instead (GamutSurface tests).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "ArgyllGamut.h"
#include "GamutComparison.h"
#include "GamutFixtures.h"
#include "GamutSurface.h"
#include "MeshIntersection.h"

namespace {

using namespace gamuttest;
using testsupport::ArgyllGamut;

constexpr double TOLERANCE = 0.02;

struct Profiles {
  std::map<std::string, std::string> paths;
  Profiles() {
    const std::string gs = ghostscriptCmyk();
    if (!gs.empty()) paths["default_cmyk"] = gs;
    if (testsupport::fileExists(argyllProfilePath())) paths["argyll-cmyk"] = argyllProfilePath();
    for (const char* s : {"press-cmyk", "printer-cmy", "printer-rgb"}) {
      const std::string p = samplePath(s);
      if (!p.empty() && testsupport::fileExists(p)) paths[s] = p;
    }
  }
};

class GamutAgainstArgyll : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::haveArgyll()) GTEST_SKIP() << "ArgyllCMS is not installed";
  }
  const ArgyllGamut& argyll(const std::string& path) {
    auto it = argyll_.find(path);
    if (it == argyll_.end()) it = argyll_.emplace(path, testsupport::argyllGamut(path)).first;
    return it->second;
  }
  const GamutSurface& ours(const std::string& path) {
    auto it = ours_.find(path);
    if (it == ours_.end()) {
      std::unique_ptr<csICCProfile> p = loadProfile(path);
      it = ours_.emplace(path, p ? buildGamutSurface(*p, 1) : GamutSurface()).first;
    }
    return it->second;
  }
  Profiles profiles_;
  std::map<std::string, ArgyllGamut> argyll_;
  std::map<std::string, GamutSurface> ours_;
};

TEST_F(GamutAgainstArgyll, Volumes) {
  ASSERT_GE(profiles_.paths.size(), 3u);
  for (const auto& [name, path] : profiles_.paths) {
    SCOPED_TRACE(name);
    const ArgyllGamut& a = argyll(path);
    ASSERT_TRUE(a.ok);
    const GamutSurface& s = ours(path);
    ASSERT_TRUE(s.valid) << s.error;
    EXPECT_NEAR(s.volume / a.volume, 1.0, TOLERANCE) << s.volume << " vs " << a.volume;
  }
}

TEST_F(GamutAgainstArgyll, Intersections) {
  const std::pair<const char*, const char*> pairs[] = {{"default_cmyk", "argyll-cmyk"},
                                                       {"press-cmyk", "printer-cmy"},
                                                       {"printer-rgb", "press-cmyk"},
                                                       {"argyll-cmyk", "printer-rgb"},
                                                       {"default_cmyk", "press-cmyk"}};
  int compared = 0;
  for (const auto& [first, second] : pairs) {
    if (!profiles_.paths.count(first) || !profiles_.paths.count(second)) continue;
    SCOPED_TRACE(std::string(first) + " and " + second);
    const std::string &pa = profiles_.paths[first], &pb = profiles_.paths[second];
    const testsupport::ArgyllIntersection x =
        testsupport::argyllIntersection(argyll(pa).gam, argyll(pb).gam);
    ASSERT_TRUE(x.ok);
    const GamutComparison c = compareGamuts(ours(pa), ours(pb), 2);
    ASSERT_TRUE(c.valid);
    EXPECT_NEAR(c.intersection / x.intersection, 1.0, TOLERANCE)
        << c.intersection << " vs " << x.intersection;
    EXPECT_NEAR(c.coveredByOther, 100 * x.intersection / x.volumeA, 100 * TOLERANCE);
    EXPECT_NEAR(c.coversOther, 100 * x.intersection / x.volumeB, 100 * TOLERANCE);
    ++compared;
  }
  EXPECT_GE(compared, 2);
}

// Our intersection on ArgyllCMS's own two surfaces against viewgam's figure
// for them: the same question on the same surfaces. viewgam's intersection
// surface is itself sampled, so they differ slightly (measured: 0.4 % at
// most).
TEST_F(GamutAgainstArgyll, SameSurfacesGiveTheSameFigures) {
  const char* names[][2] = {{"default_cmyk", "argyll-cmyk"}, {"printer-rgb", "press-cmyk"}};
  for (const auto& pair : names) {
    if (!profiles_.paths.count(pair[0]) || !profiles_.paths.count(pair[1])) continue;
    SCOPED_TRACE(std::string(pair[0]) + " and " + pair[1]);
    const ArgyllGamut &a = argyll(profiles_.paths[pair[0]]), &b = argyll(profiles_.paths[pair[1]]);
    ASSERT_TRUE(a.ok && b.ok);
    TriangleMesh ma, mb;
    ASSERT_TRUE(testsupport::readArgyllGamut(a.gam, ma));
    ASSERT_TRUE(testsupport::readArgyllGamut(b.gam, mb));
    EXPECT_EQ(openOrMisorientedEdges(ma), 0u);
    EXPECT_NEAR(enclosedVolume(ma), a.volume, 1e-5 * a.volume);
    EXPECT_NEAR(enclosedVolume(mb), b.volume, 1e-5 * b.volume);
    const testsupport::ArgyllIntersection x = testsupport::argyllIntersection(a.gam, b.gam);
    ASSERT_TRUE(x.ok);
    EXPECT_NEAR(intersectionVolume(ma, mb, 2) / x.intersection, 1.0, 0.01);
  }
}

}  // namespace
