// The gamut solid of a profile's proofing table: known volumes (tables
// linear in Lab, whose gamuts are boxes and zonotopes), the device integral
// of three-channel profiles as an independent figure, comparisons with
// itself and with a sub-gamut, figures that stay put when the grids are
// refined, and what is refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "GamutComparison.h"
#include "GamutFixtures.h"
#include "GamutSurface.h"
#include "LutBlocks.h"
#include "MeshShapes.h"
#include "csICCLog.h"

namespace {

using namespace gamuttest;

GamutSurface surfaceOf(const std::string& path, int intent = 1,
                       const GamutSurfaceOptions& options = GamutSurfaceOptions()) {
  std::unique_ptr<csICCProfile> p = loadProfile(path);
  if (!p) return GamutSurface();
  return buildGamutSurface(*p, intent, options);
}

GamutSurfaceOptions withStep(double step, int grid = 0) {
  GamutSurfaceOptions o;
  o.latticeStep = step;
  o.deviceGrid = grid;
  return o;
}

#define REQUIRE_FILE(path)                                             \
  if ((path).empty())                                                  \
  GTEST_SKIP() << "profile not available (generator not built or not " \
                  "installed)"

// Generators of the linear tables (delta L*, a*, b* per channel at 100 %):
// corners fall on whole codes of both lut encodings.
const char *const G1 = "-20,-40,-30", *const G2 = "-20,50,-10", *const G3 = "-20,-5,60",
                  *const G4 = "-25,0,0";

std::string linearArgs(const char* space, const std::string& steps, const char* lut = "16") {
  return std::string("--space ") + space + " --lut " + lut + " --a2b-grid 2 --linear-lab 95,0,0," +
         steps;
}

TEST(GamutSurface, LinearTablesHaveTheirExactVolumes) {
  const std::string s3 = std::string(G1) + "," + G2 + "," + G3;
  // |det(G1, G2, G3)| = 148000.
  struct Case {
    const char* name;
    std::string args;
    double exact;
  } cases[] = {
      {"box", "--space rgb --a2b-grid 2 --linear-lab 20,-40,-30,60,0,0,0,80,0,0,0,70",
       60.0 * 80 * 70},
      {"parallelepiped-lut16", linearArgs("cmy", s3), 148000},
      {"parallelepiped-lut8", linearArgs("cmy", s3, "8"), 148000},
      {"zonotope", linearArgs("cmyk", s3 + "," + G4), 0},
  };
  // Zonotope volume: sum of |det| over the triples of generators.
  const double g[4][3] = {{-20, -40, -30}, {-20, 50, -10}, {-20, -5, 60}, {-25, 0, 0}};
  auto det = [&](int i, int j, int k) {
    return std::fabs(g[i][0] * (g[j][1] * g[k][2] - g[j][2] * g[k][1]) -
                     g[i][1] * (g[j][0] * g[k][2] - g[j][2] * g[k][0]) +
                     g[i][2] * (g[j][0] * g[k][1] - g[j][1] * g[k][0]));
  };
  cases[3].exact = det(0, 1, 2) + det(0, 1, 3) + det(0, 2, 3) + det(1, 2, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = generated(std::string("linear-") + c.name, c.args);
    REQUIRE_FILE(path);
    // Convex solids: the surface's vertices lie on the boundary, so it
    // encloses a little less; the lattice cuts off the creases, by about
    // the square of its step (the parallelepiped's sharp creases lose most:
    // 0.18 % at step 2).
    double previousError = 0;
    for (double step : {2.0, 1.0}) {
      SCOPED_TRACE(step);
      const GamutSurface s = surfaceOf(path, 1, withStep(step));
      ASSERT_TRUE(s.valid) << s.error;
      EXPECT_EQ(openOrMisorientedEdges(s.mesh), 0u);
      const double error = (c.exact - s.volume) / c.exact;
      EXPECT_GE(error, -1e-9);
      EXPECT_LT(error, step * step * 0.0006);
      if (previousError > 0) {
        EXPECT_LT(error, previousError / 2);
      }
      previousError = error;
    }
  }
}

// Devices with other channel counts, from profiles built here: a linear
// table of five channels (a zonotope of five generators: the sum of |det|
// over the ten triples) and two channels (no solid).
TEST(GamutSurface, OtherChannelCounts) {
  const double g[5][3] = {{-20, -40, -30}, {-20, 50, -10}, {-20, -5, 60}, {-25, 0, 0}, {0, 10, 10}};
  auto linear = [&](unsigned channels) {
    return testsupport::lutBlock(
        true, channels, 3, 2, [&](const std::vector<double>& d, unsigned out) {
          double lab[3] = {95, 0, 0};
          for (unsigned c = 0; c < channels; ++c)
            for (int k = 0; k < 3; ++k) lab[k] += d[c] * g[c][k];
          return out == 0 ? lab[0] * 652.8 / 65535 : (lab[out] + 128) * 256 / 65535;
        });
  };
  double exact = 0;
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 5; ++j)
      for (int k = j + 1; k < 5; ++k)
        exact += std::fabs(g[i][0] * (g[j][1] * g[k][2] - g[j][2] * g[k][1]) -
                           g[i][1] * (g[j][0] * g[k][2] - g[j][2] * g[k][0]) +
                           g[i][2] * (g[j][0] * g[k][1] - g[j][1] * g[k][0]));
  csICCProfile five;
  const testsupport::Bytes bytes5 = testsupport::makeProfile({{"A2B0", linear(5)}}, "prtr", "5CLR");
  ASSERT_EQ(five.setProfile(bytes5.data(), bytes5.size()), 0);
  const GamutSurface s5 = buildGamutSurface(five, 0);
  ASSERT_TRUE(s5.valid) << s5.error;
  EXPECT_EQ(s5.channels, 5);
  EXPECT_LT(s5.deviceGrid, 33);  // fewer samples per square for the 80 squares
  EXPECT_EQ(openOrMisorientedEdges(s5.mesh), 0u);
  EXPECT_LE(s5.volume, exact * (1 + 1e-9));
  EXPECT_GT(s5.volume, exact * (1 - 0.003));

  csICCProfile two;
  const testsupport::Bytes bytes2 = testsupport::makeProfile({{"A2B0", linear(2)}}, "prtr", "2CLR");
  ASSERT_EQ(two.setProfile(bytes2.data(), bytes2.size()), 0);
  const GamutSurface s2 = buildGamutSurface(two, 0);
  EXPECT_FALSE(s2.valid);
  EXPECT_EQ(s2.error, "gamut solids are computed for devices with 3 to 6 channels");
}

TEST(GamutSurface, ThreeChannelVolumeIsTheDeviceIntegral) {
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"printer-cmy", samplePath("printer-cmy")},
      {"printer-rgb", samplePath("printer-rgb")},
      // Its black lies at L* 53: a gamut that does not hold the centre
      // (L* 50, neutral) that radial methods start from.
      {"display-rgb", samplePath("display-rgb")},
      // XYZ connection space, matrix and tone curves.
      {"Rec709", testsupport::systemProfile("colord/Rec709.icc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.path.empty() || !testsupport::fileExists(c.path)) continue;
    std::unique_ptr<csICCProfile> p = loadProfile(c.path);
    ASSERT_TRUE(p);
    const DeviceIntegral integral = deviceIntegral(*p, 1, 65);
    ASSERT_TRUE(integral.ok);
    ASSERT_EQ(integral.reversed, 0u) << "the device folds: the integral is no gamut volume";
    const GamutSurface s = buildGamutSurface(*p, 1);
    ASSERT_TRUE(s.valid) << s.error;
    EXPECT_EQ(openOrMisorientedEdges(s.mesh), 0u);
    EXPECT_NEAR(s.volume, integral.volume, 0.003 * integral.volume);
  }
}

TEST(GamutSurface, ComparedWithItselfAndWithASubGamut) {
  const std::string cmy = generated("sub-cmy", "--space cmy --b2a none --no-gamt");
  const std::string cmyk = generated("sub-cmyk", "--space cmyk --a2b-grid 33 --b2a none --no-gamt");
  const std::string lcmy =
      generated("sub-linear-cmy", linearArgs("cmy", std::string(G1) + "," + G2 + "," + G3));
  const std::string lcmyk = generated(
      "sub-linear-cmyk", linearArgs("cmyk", std::string(G1) + "," + G2 + "," + G3 + "," + G4));
  REQUIRE_FILE(cmy);
  REQUIRE_FILE(cmyk);
  REQUIRE_FILE(lcmy);
  REQUIRE_FILE(lcmyk);
  const GamutSurface a = surfaceOf(cmy), b = surfaceOf(cmyk);
  ASSERT_TRUE(a.valid && b.valid);

  const GamutComparison self = compareGamuts(b, b);
  ASSERT_TRUE(self.valid);
  EXPECT_NEAR(self.intersection, b.volume, 1e-9 * b.volume);
  EXPECT_NEAR(self.coveredByOther, 100, 1e-9);
  EXPECT_NEAR(self.coversOther, 100, 1e-9);

  // The CMY device is the CMYK one without black: the same colours at
  // K = 0, so its gamut lies inside. Each surface is meshed on its own
  // lattice, which leaves a sliver of the shared boundary on either side:
  // measured below 0.05 %.
  const GamutComparison sub = compareGamuts(a, b, 2);
  EXPECT_GT(sub.coveredByOther, 99.9);
  EXPECT_NEAR(sub.coversOther, 100 * sub.intersection / b.volume, 1e-9);
  EXPECT_LT(sub.coversOther, 90);
  const GamutComparison reverse = compareGamuts(b, a, 1);
  EXPECT_NEAR(reverse.intersection, sub.intersection, 1e-6 * sub.intersection);
  EXPECT_NEAR(reverse.coversOther, sub.coveredByOther, 1e-6);

  // Linear tables: the parallelepiped of three generators inside the
  // zonotope of four; the shared volume is the parallelepiped's.
  const GamutComparison lin = compareGamuts(surfaceOf(lcmy), surfaceOf(lcmyk), 2);
  ASSERT_TRUE(lin.valid);
  EXPECT_GT(lin.coveredByOther, 99.9);
  EXPECT_NEAR(lin.intersection, 148000, 0.002 * 148000);
}

// The refinement check behind the default grids: halving the lattice step
// and doubling the device grid moves the figures by less than 0.15 % (the
// volumes) and 0.05 percentage points (the shares).
TEST(GamutSurface, RefiningTheGridsNoLongerMovesTheFigures) {
  const std::string a = ghostscriptCmyk(), b = argyllProfilePath();
  REQUIRE_FILE(a);
  if (!testsupport::fileExists(b)) GTEST_SKIP() << "no ArgyllCMS profile";
  const GamutSurface a1 = surfaceOf(a), b1 = surfaceOf(b);
  const GamutSurface a2 = surfaceOf(a, 1, withStep(1.0, 65)),
                     b2 = surfaceOf(b, 1, withStep(1.0, 65));
  ASSERT_TRUE(a1.valid && b1.valid && a2.valid && b2.valid);
  const GamutComparison coarse = compareGamuts(a1, b1, 2), fine = compareGamuts(a2, b2, 2);
  EXPECT_NEAR(a1.volume, a2.volume, 0.0015 * a2.volume);
  EXPECT_NEAR(b1.volume, b2.volume, 0.0015 * b2.volume);
  EXPECT_NEAR(coarse.intersection, fine.intersection, 0.0015 * fine.intersection);
  EXPECT_NEAR(coarse.coveredByOther, fine.coveredByOther, 0.05);
  EXPECT_NEAR(coarse.coversOther, fine.coversOther, 0.05);
}

// The face squares kept for drawing: every square thinned evenly to what the
// budget allows, its corners and edges kept. On a box-shaped gamut every
// vertex lies on the box's surface and the corners are the box's corners.
TEST(GamutSurface, ShellOfFaceSquares) {
  const std::string box = generated(
      "shell-box", "--space rgb --a2b-grid 2 --linear-lab 20,-40,-30,60,0,0,0,80,0,0,0,70");
  const std::string cmyk = ghostscriptCmyk();
  REQUIRE_FILE(box);
  struct Case {
    const char* name;
    std::string path;
    int budget;
    size_t squares;
    int cells;  // per side
  } cases[] = {
      {"rgb, the whole grid", box, 100000, 6, 32},
      {"rgb, thinned", box, 3000, 6, 15},
      {"rgb, one cell a square", box, 5, 6, 1},
      {"cmyk, thinned", cmyk, 12000, 24, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.path.empty()) continue;
    GamutSurfaceOptions options;
    options.shellTriangles = c.budget;
    const GamutSurface s = surfaceOf(c.path, 1, options);
    ASSERT_TRUE(s.valid) << s.error;
    const size_t side = size_t(c.cells) + 1;
    EXPECT_EQ(s.shell.vertices.size(), c.squares * side * side);
    EXPECT_EQ(s.shell.triangles.size(), c.squares * size_t(c.cells) * size_t(c.cells) * 2);
    // The figures do not depend on it.
    EXPECT_DOUBLE_EQ(s.volume, surfaceOf(c.path, 1).volume);
    if (c.path != box) continue;
    size_t corners = 0;
    for (const Point3& v : s.shell.vertices) {
      const double lo[3] = {20, -40, -30}, hi[3] = {80, 40, 40};
      int onFace = 0, atCorner = 0;
      for (int k = 0; k < 3; ++k) {
        EXPECT_GE(v[k], lo[k] - 0.01);
        EXPECT_LE(v[k], hi[k] + 0.01);
        const bool face = std::fabs(v[k] - lo[k]) < 0.01 || std::fabs(v[k] - hi[k]) < 0.01;
        onFace += face;
        atCorner += face;
      }
      EXPECT_GE(onFace, 1);
      corners += atCorner == 3;
    }
    // Each square has its four corners; each box corner is in three squares.
    EXPECT_EQ(corners, 24u);
  }
  EXPECT_TRUE(surfaceOf(box, 1).shell.triangles.empty());
}

TEST(GamutSurface, RealPrinterSurfaceIsClosedAndDoesNotCutItself) {
  const std::string path = ghostscriptCmyk();
  REQUIRE_FILE(path);
  const GamutSurface fine = surfaceOf(path);
  ASSERT_TRUE(fine.valid);
  EXPECT_EQ(openOrMisorientedEdges(fine.mesh), 0u);
  EXPECT_GT(fine.volume, 0);
  EXPECT_EQ(fine.channels, 4);
  EXPECT_EQ(fine.deviceGrid, 33);  // the table's 9 points, four times over
  EXPECT_TRUE(fine.displayRgb.empty());
  // The pairwise check is quadratic: on a coarse lattice.
  const GamutSurface coarse = surfaceOf(path, 1, withStep(7.0));
  ASSERT_TRUE(coarse.valid);
  EXPECT_EQ(meshshapes::crossingPairs(coarse.mesh), 0u);
}

TEST(GamutSurface, IntentsAndTheirFallback) {
  const std::string both = generated("intents-both", "--space cmy --b2a none --no-gamt");
  const std::string only0 = generated("intents-only0", "--space cmy --a2b 0 --b2a none --no-gamt");
  REQUIRE_FILE(both);
  REQUIRE_FILE(only0);
  // Perceptual scales the black point down to the reference black: a larger
  // gamut than relative colorimetric.
  const GamutSurface perceptual = surfaceOf(both, 0), relative = surfaceOf(both, 1);
  ASSERT_TRUE(perceptual.valid && relative.valid);
  EXPECT_EQ(perceptual.intent, 0);
  EXPECT_GT(perceptual.volume, relative.volume * 1.01);
  // Absolute white: the paper (L* 95 by default) is the lightest colour,
  // where media-relative white is L* 100.
  auto lightest = [](const GamutSurface& g) {
    double top = 0;
    for (const Point3& v : g.mesh.vertices) top = std::max(top, v[0]);
    return top;
  };
  GamutSurfaceOptions absolute;
  absolute.whiteMode = 1;
  const GamutSurface onPaper = surfaceOf(both, 1, absolute);
  ASSERT_TRUE(onPaper.valid);
  EXPECT_GT(lightest(relative), 98);
  EXPECT_LT(lightest(onPaper), 95.01);
  EXPECT_GT(lightest(onPaper), 93);
  // Without A2B1 the converter takes A2B0, as everywhere in the program.
  const GamutSurface fallback = surfaceOf(only0, 1);
  ASSERT_TRUE(fallback.valid);
  EXPECT_EQ(fallback.intent, 1);
  EXPECT_DOUBLE_EQ(fallback.volume, surfaceOf(only0, 0).volume);
}

TEST(GamutSurface, RefusesWhatItCannotMeasure) {
  const std::string cmy = generated("refuse-cmy", "--space cmy --b2a none --no-gamt");
  const std::string noA2B = generated("refuse-none", "--space cmy --a2b none --b2a none --no-gamt");
  REQUIRE_FILE(cmy);
  REQUIRE_FILE(noA2B);
  struct Case {
    const char* name;
    std::string path;
    int intent;
    double step;
    int whiteMode;
    const char* error;
  } cases[] = {
      {"intent below 0", cmy, -1, 2, 0, "intent must be 0 to 9"},
      {"intent above 9", cmy, 10, 2, 0, "intent must be 0 to 9"},
      {"lattice step 0", cmy, 1, 0, 0, "lattice step must be positive"},
      {"lattice step not a number", cmy, 1, std::nan(""), 0, "lattice step must be positive"},
      {"white mode 2", cmy, 1, 2, 2, "white mode must be 0 or 1"},
      {"no proofing table", noA2B, 1, 2, 0, "no proofing table for this intent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GamutSurfaceOptions options = withStep(c.step);
    options.whiteMode = c.whiteMode;
    const GamutSurface s = surfaceOf(c.path, c.intent, options);
    EXPECT_FALSE(s.valid);
    EXPECT_EQ(s.error, c.error);
    EXPECT_TRUE(s.mesh.triangles.empty());
    EXPECT_FALSE(compareGamuts(s, s).valid);
  }
  clearLog();
}

}  // namespace
