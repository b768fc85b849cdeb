// The printer model of gamutry-mkprofile and its inversion: known answers of
// the forward model, dot gain, ink limit, round trips and black generation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "PrinterModel.h"
#include "ProfileTables.h"

using namespace mkprofile;

namespace {

const char* spaceName(DeviceSpace s) {
  return s == DeviceSpace::CMYK ? "CMYK" : s == DeviceSpace::CMY ? "CMY" : "RGB";
}

// Device values of "no ink" and of ink `i` alone at 100 %.
void paperDevice(const PrinterModel& m, double* d) {
  for (int c = 0; c < m.channels(); ++c) d[c] = m.space() == DeviceSpace::RGB ? 1.0 : 0.0;
}

void solidDevice(const PrinterModel& m, int i, double* d) {
  paperDevice(m, d);
  d[i] = m.space() == DeviceSpace::RGB ? 0.0 : 1.0;
}

double inkSum(const PrinterModel& m, const double* device) {
  double ink[4];
  m.deviceToInk(device, ink);
  double s = 0;
  for (int c = 0; c < m.channels(); ++c) s += ink[c];
  return s;
}

const DeviceSpace kSpaces[] = {DeviceSpace::CMYK, DeviceSpace::CMY, DeviceSpace::RGB};

}  // namespace

TEST(PrinterModelColour, LabXYZRoundTripAndWhite) {
  const Lab white = xyzToLab({kWhiteX, kWhiteY, kWhiteZ});
  EXPECT_NEAR(white.L, 100, 1e-12);
  EXPECT_NEAR(white.a, 0, 1e-12);
  EXPECT_NEAR(white.b, 0, 1e-12);
  EXPECT_NEAR(labToXYZ({50, 0, 0}).Y, 18.418651851244416, 1e-9);
  const Lab samples[] = {{95, 0, -2}, {8, 3, -4}, {48, 74, -3}, {89, -5, 93}, {1, 0, 0}};
  for (const Lab& s : samples) EXPECT_LT(deltaE(xyzToLab(labToXYZ(s)), s), 1e-9);
}

TEST(PrinterModelForward, PaperAndSolidsReproduceTheirLab) {
  PrintConditions pc;
  pc.dotGain[0] = 0.2;  // dot gain must not move the end points
  pc.dotGain[3] = -0.1;
  for (DeviceSpace space : kSpaces) {
    SCOPED_TRACE(spaceName(space));
    const PrinterModel m(space, pc);
    double d[4];
    paperDevice(m, d);
    EXPECT_LT(deltaE(m.deviceToLabAbsolute(d), pc.paper), 1e-9);
    const Lab rel = m.deviceToLab(d);
    EXPECT_NEAR(rel.L, 100, 1e-9);
    EXPECT_NEAR(rel.a, 0, 1e-9);
    EXPECT_NEAR(rel.b, 0, 1e-9);
    for (int i = 0; i < m.channels(); ++i) {
      solidDevice(m, i, d);
      EXPECT_LT(deltaE(m.deviceToLabAbsolute(d), pc.ink[i]), 1e-9) << "ink " << i;
    }
  }
}

TEST(PrinterModelForward, OverprintIsTheProductOfFilters) {
  for (double s : {0.0, 0.01, 0.03}) {
    PrintConditions pc;
    pc.surface = s;
    const PrinterModel m(DeviceSpace::CMYK, pc);
    const XYZ p = labToXYZ(pc.paper), c = labToXYZ(pc.ink[0]), y = labToXYZ(pc.ink[2]);
    // Filter ratio of each ink below the surface reflection.
    auto ratio = [&](double solid, double paper) { return (solid / paper - s) / (1 - s); };
    const double green[4] = {1, 0, 1, 0};
    const XYZ g = m.inkToXYZ(green);
    EXPECT_NEAR(g.X, p.X * (s + (1 - s) * ratio(c.X, p.X) * ratio(y.X, p.X)), 1e-9);
    EXPECT_NEAR(g.Y, p.Y * (s + (1 - s) * ratio(c.Y, p.Y) * ratio(y.Y, p.Y)), 1e-9);
    EXPECT_NEAR(g.Z, p.Z * (s + (1 - s) * ratio(c.Z, p.Z) * ratio(y.Z, p.Z)), 1e-9);
  }
}

TEST(PrinterModelForward, SolidsMustReflectMoreThanTheSurface) {
  PrintConditions pc;
  int bad = -1;
  EXPECT_TRUE(solidsAboveSurface(pc, DeviceSpace::CMYK, &bad));
  EXPECT_TRUE(solidsAboveSurface(pc, DeviceSpace::GRAY, &bad));
  pc.surface = 0.03;  // black (L* 16) reflects about 2.4 % of the paper
  EXPECT_FALSE(solidsAboveSurface(pc, DeviceSpace::CMYK, &bad));
  EXPECT_EQ(bad, 3);
  bad = -1;
  EXPECT_FALSE(solidsAboveSurface(pc, DeviceSpace::GRAY, &bad));
  EXPECT_EQ(bad, 3);
  EXPECT_TRUE(solidsAboveSurface(pc, DeviceSpace::CMY, &bad));
  EXPECT_TRUE(solidsAboveSurface(pc, DeviceSpace::RGB, &bad));
}

// The analysis tab measures tone value from one tristimulus component per
// ink (X cyan, Y magenta, Z yellow, Y black), normalised between paper and
// solid: in this model that is exactly the effective coverage.
TEST(PrinterModelForward, ColorimetricToneValueIsEffectiveCoverage) {
  PrintConditions pc;
  const double gains[4] = {0.15, 0.10, 0.05, 0.20};
  std::copy(gains, gains + 4, pc.dotGain);
  const int component[4] = {0, 1, 2, 1};
  for (DeviceSpace space : kSpaces) {
    SCOPED_TRACE(spaceName(space));
    const PrinterModel m(space, pc);
    for (int i = 0; i < m.channels(); ++i) {
      auto comp = [&](double c) {
        double ink[4] = {0, 0, 0, 0};
        ink[i] = c;
        const XYZ x = m.inkToXYZ(ink);
        return component[i] == 0 ? x.X : component[i] == 1 ? x.Y : x.Z;
      };
      const double q0 = comp(0), q100 = comp(1);
      for (double c : {0.1, 0.25, 0.5, 0.8}) {
        const double tv = (comp(c) - q0) / (q100 - q0);
        EXPECT_NEAR(tv, c + 4 * gains[i] * c * (1 - c), 1e-12) << "ink " << i << " at " << c;
      }
      EXPECT_NEAR((comp(0.5) - q0) / (q100 - q0) - 0.5, gains[i], 1e-12);
    }
  }
}

TEST(PrinterModelForward, DotGainCurveAndItsInverse) {
  struct Case {
    double gain, c, e;
  } cases[] = {
      {0.12, 0.5, 0.62}, {0.12, 0.0, 0.0}, {0.12, 1.0, 1.0},  {0.25, 0.5, 0.75},
      {0.0, 0.3, 0.3},   {-0.1, 0.5, 0.4}, {0.2, 0.1, 0.172}, {0.25, 1.0, 1.0},
  };
  for (const Case& k : cases) {
    PrintConditions pc;
    pc.dotGain[1] = k.gain;
    const PrinterModel m(DeviceSpace::CMY, pc);
    EXPECT_NEAR(m.effectiveCoverage(1, k.c), k.e, 1e-12) << k.gain << " " << k.c;
    EXPECT_NEAR(m.nominalCoverage(1, k.e), k.c, 1e-9) << k.gain << " " << k.e;
  }
  // Monotone over the whole range at the extreme gains.
  for (double gain : {-0.25, 0.25}) {
    PrintConditions pc;
    pc.dotGain[0] = gain;
    const PrinterModel m(DeviceSpace::CMY, pc);
    double last = -1;
    for (int i = 0; i <= 100; ++i) {
      const double e = m.effectiveCoverage(0, i / 100.0);
      EXPECT_GE(e, last);
      EXPECT_LE(e, 1.0);
      last = e;
    }
  }
}

TEST(PrinterModelForward, JacobianMatchesFiniteDifferences) {
  PrintConditions pc;
  pc.dotGain[2] = 0.18;
  const PrinterModel m(DeviceSpace::CMYK, pc);
  const int vary[4] = {0, 1, 2, 3};
  const double ink[4] = {0.3, 0.6, 0.2, 0.45};
  double jac[12];
  const Lab p = m.inkToLabWithJacobian(ink, vary, 4, jac);
  EXPECT_LT(deltaE(p, m.inkToLab(ink)), 1e-12);
  for (int j = 0; j < 4; ++j) {
    double up[4], dn[4];
    std::copy(ink, ink + 4, up);
    std::copy(ink, ink + 4, dn);
    up[j] += 1e-6;
    dn[j] -= 1e-6;
    const Lab a = m.inkToLab(up), b = m.inkToLab(dn);
    EXPECT_NEAR(jac[3 * j + 0], (a.L - b.L) / 2e-6, 1e-4);
    EXPECT_NEAR(jac[3 * j + 1], (a.a - b.a) / 2e-6, 1e-4);
    EXPECT_NEAR(jac[3 * j + 2], (a.b - b.b) / 2e-6, 1e-4);
  }
}

TEST(PrinterModelIntent, PaperIsPcsWhiteAndPerceptualBlackIsReferenceBlack) {
  const PrintConditions pc;
  for (DeviceSpace space : kSpaces) {
    SCOPED_TRACE(spaceName(space));
    const PrinterModel m(space, pc);
    for (bool bpc : {false, true}) {
      IntentSettings s;
      s.blackPointScaling = bpc;
      const Separator sep(m, s);
      double d[4];
      paperDevice(m, d);
      const Lab w = sep.deviceToPcs(d);
      EXPECT_NEAR(w.L, 100, 1e-9);
      EXPECT_NEAR(w.a, 0, 1e-9);
      EXPECT_NEAR(w.b, 0, 1e-9);
      for (int c = 0; c < m.channels(); ++c) d[c] = 1.0 - d[c];  // all inks
      const Lab k = sep.deviceToPcs(d);
      if (bpc) {  // the device black is the perceptual reference black
        EXPECT_NEAR(k.L, 903.2962962962963 * 0.003357, 1e-6);
        EXPECT_NEAR(k.a, 0, 1e-9);
        EXPECT_NEAR(k.b, 0, 1e-9);
      } else {
        EXPECT_GT(k.L, 5);  // the surface reflection keeps the black printable
      }
      // toPcs and fromPcs are inverse to each other.
      const Lab probe{40, 20, -30};
      EXPECT_LT(deltaE(sep.toPcs(sep.fromPcs(probe)), probe), 1e-9);
    }
  }
}

// Random device values within the ink limit give in-gamut PCS colours; the
// separation must find a device colour that reproduces them.
TEST(PrinterModelInverse, InGamutRoundTrip) {
  PrintConditions pc;
  pc.dotGain[0] = 0.15;
  pc.dotGain[3] = 0.18;
  struct Case {
    DeviceSpace space;
    int intent;
    double limit, blackStart;
  } cases[] = {
      {DeviceSpace::CMYK, 1, 3.0, 0.3}, {DeviceSpace::CMYK, 0, 2.6, 0.0},
      {DeviceSpace::CMYK, 2, 3.2, 0.6}, {DeviceSpace::CMYK, 1, 4.0, 1.0},
      {DeviceSpace::CMY, 1, 3.0, 0.0},  {DeviceSpace::CMY, 0, 2.2, 0.0},
      {DeviceSpace::RGB, 1, 2.5, 0.0},  {DeviceSpace::RGB, 2, 3.0, 0.0},
  };
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(spaceName(k.space)) + " intent " + std::to_string(k.intent));
    const PrinterModel m(k.space, pc);
    IntentSettings s;
    s.inkLimit = k.limit;
    s.blackStart = k.blackStart;
    s.blackPointScaling = k.intent != 1;
    s.lightnessWeight = k.intent == 2 ? 0.5 : 1.0;
    const Separator sep(m, s);
    int tried = 0;
    double worst = 0;
    while (tried < 300) {
      double d[4];
      for (int c = 0; c < m.channels(); ++c) d[c] = u(rng);
      if (inkSum(m, d) > k.limit) continue;
      ++tried;
      const Lab target = sep.deviceToPcs(d);
      double out[4];
      const Lab reached = sep.separate(target, out);
      EXPECT_LE(inkSum(m, out), k.limit + 1e-9);
      EXPECT_LT(deltaE(reached, sep.deviceToPcs(out)), 1e-9);
      worst = std::max(worst, deltaE(target, reached));
    }
    EXPECT_LT(worst, 0.01);
  }
}

TEST(PrinterModelInverse, InkLimitHoldsAtEveryNode) {
  const PrintConditions pc;
  struct Case {
    DeviceSpace space;
    double limit;
  } cases[] = {{DeviceSpace::CMYK, 2.4},
               {DeviceSpace::CMYK, 3.0},
               {DeviceSpace::CMY, 1.8},
               {DeviceSpace::RGB, 2.0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(spaceName(k.space));
    const PrinterModel m(k.space, pc);
    IntentSettings s;
    s.inkLimit = k.limit;
    const Separator sep(m, s);
    const B2ATable t = computeB2A(sep, 9, false);
    double most = 0;
    for (size_t n = 0; n < t.target.size(); ++n) {
      const double* d = &t.device[n * t.channels];
      most = std::max(most, inkSum(m, d));
      for (int c = 0; c < t.channels; ++c) {
        EXPECT_GE(d[c], 0.0);
        EXPECT_LE(d[c], 1.0);
      }
    }
    EXPECT_LE(most, k.limit + 1e-9);
    EXPECT_GT(most, k.limit - 0.05);  // the darkest nodes use the full limit
  }
}

// Distance from `t` to the nearest of the ink combinations on a grid of n
// steps per ink within the ink limit (black on the grid too when asked).
double bruteNearest(const PrinterModel& m, const Lab& t, double limit, int n, bool withBlack) {
  double best = 1e9;
  for (int k = 0; k <= (withBlack ? n : 0); ++k)
    for (int a = 0; a <= n; ++a)
      for (int b = 0; b <= n; ++b)
        for (int c = 0; c <= n; ++c) {
          const double ink[4] = {a / double(n), b / double(n), c / double(n), k / double(n)};
          if (ink[0] + ink[1] + ink[2] + ink[3] > limit) continue;
          best = std::min(best, deltaE(m.inkToLab(ink), t));
        }
  return best;
}

// Out-of-gamut targets go to the nearest reachable colour: nothing on a
// dense sampling of the reachable set may be nearer. For CMYK the black is
// free as well for colours out of gamut.
TEST(PrinterModelInverse, OutOfGamutIsClippedToNearestReachable) {
  const PrintConditions pc;
  const Lab targets[] = {{50, 90, 0}, {80, -80, 80}, {30, 0, -90}, {5, 0, 0},
                         {100, 0, 0}, {60, 60, 60},  {20, 40, -60}};
  struct Case {
    DeviceSpace space;
    double limit;
    int steps;
  } cases[] = {
      {DeviceSpace::CMY, 2.5, 24}, {DeviceSpace::RGB, 2.5, 24}, {DeviceSpace::CMYK, 3.0, 10}};
  for (const Case& k : cases) {
    const PrinterModel m(k.space, pc);
    IntentSettings s;
    s.inkLimit = k.limit;
    s.blackPointScaling = false;
    const Separator sep(m, s);
    for (const Lab& t : targets) {
      double d[4];
      const double mine = deltaE(sep.separate(t, d), t);
      const double brute = bruteNearest(m, t, k.limit, k.steps, m.channels() == 4);
      EXPECT_LE(mine, brute + 1e-6) << spaceName(k.space) << " " << t.L << " " << t.a << " " << t.b;
    }
  }
}

TEST(PrinterModelInverse, BlackForGrayComponent) {
  const PrinterModel m(DeviceSpace::CMYK, PrintConditions());
  struct Case {
    double start, g, k;
  } cases[] = {{0.3, 0.0, 0.0}, {0.3, 0.3, 0.0}, {0.3, 0.65, 0.5}, {0.3, 1.0, 1.0},
               {0.0, 0.4, 0.4}, {1.0, 1.0, 0.0}, {0.5, 0.75, 0.5}};
  for (const Case& c : cases) {
    IntentSettings s;
    s.blackStart = c.start;
    EXPECT_NEAR(Separator(m, s).blackForGrayComponent(c.g), c.k, 1e-12) << c.start << " " << c.g;
  }
}

// A neutral ramp: no black while the gray component of the separation
// without black stays below the black start, then black rising steadily.
TEST(PrinterModelInverse, BlackStartOnTheGrayRamp) {
  const PrintConditions pc;
  const PrinterModel m(DeviceSpace::CMYK, pc);
  for (double start : {0.0, 0.3, 0.6}) {
    SCOPED_TRACE(start);
    IntentSettings s;
    s.inkLimit = 3.0;
    s.blackStart = start;
    s.blackPointScaling = false;
    const Separator sep(m, s);
    IntentSettings noBlack = s;
    noBlack.blackStart = 1.0;
    const Separator cmyOnly(m, noBlack);
    double lastK = 0;
    bool seenBlack = false;
    for (int i = 100; i >= 0; i -= 2) {
      const Lab gray{double(i), 0, 0};
      double d[4], c[4];
      const Lab r = sep.separate(gray, d);
      cmyOnly.separate(gray, c);
      const double g = std::min({c[0], c[1], c[2]});
      if (c[3] == 0 && g < start - 1e-6) {
        EXPECT_EQ(d[3], 0.0) << "L* " << i;
      }
      if (c[3] == 0 && g > start + 1e-3) {
        EXPECT_GT(d[3], 0.0) << "L* " << i;
      }
      if (d[3] > 0) seenBlack = true;
      // Going darker, black never falls.
      EXPECT_GE(d[3], lastK - 1e-6) << "black falls at L* " << i;
      lastK = d[3];
      if (deltaE(r, gray) < 0.01 && c[3] == 0) {
        EXPECT_NEAR(d[3], sep.blackForGrayComponent(g), 1e-3) << "L* " << i;
      }
    }
    EXPECT_TRUE(seenBlack);
  }
}

TEST(PrinterModelTables, NodesOfThePcsGrid) {
  // lut16 nodes carry legacy 16-bit Lab; lut8 nodes the 8-bit scale.
  // lut16 nodes sit on whole 16-bit codes, so a 33-point grid has an exactly
  // neutral node.
  Lab n = pcsGridNode(32, 16, 0, 33, false);
  EXPECT_NEAR(n.L, 65535.0 / 652.8, 1e-9);
  EXPECT_NEAR(n.a, 0.0, 1e-12);
  EXPECT_NEAR(n.b, -128.0, 1e-12);
  n = pcsGridNode(1, 1, 1, 17, false);
  EXPECT_NEAR(n.L, 4096.0 / 652.8, 1e-9);  // 65535 / 16 = 4095.9375, rounded
  n = pcsGridNode(16, 16, 8, 17, true);
  EXPECT_NEAR(n.L, 100.0, 1e-9);
  EXPECT_NEAR(n.a, 127.0, 1e-9);
  EXPECT_NEAR(n.b, 127.5 - 128.0, 1e-9);
}

TEST(PrinterModelTables, A2BGridOrderAndGamut) {
  const PrinterModel m(DeviceSpace::CMY, PrintConditions());
  IntentSettings s;
  s.blackPointScaling = false;
  const Separator sep(m, s);
  const std::vector<Lab> a2b = computeA2B(sep, 3);
  ASSERT_EQ(a2b.size(), 27u);
  const double yellow[3] = {0, 0, 1}, cyan[3] = {1, 0, 0};
  EXPECT_LT(deltaE(a2b[2], m.deviceToLab(yellow)), 1e-12);  // last channel fastest
  EXPECT_LT(deltaE(a2b[18], m.deviceToLab(cyan)), 1e-12);

  const B2ATable t = computeB2A(sep, 5, false);
  const std::vector<double> gamut = computeGamut(t);
  ASSERT_EQ(gamut.size(), 125u);
  // Node (L 50.2, a 0, b 0) is printable; (L 0, a -128, b -128) is not.
  EXPECT_EQ(gamut[(2 * 5 + 2) * 5 + 2], 0.0);
  EXPECT_GT(gamut[0], 0.0);
  for (size_t i = 0; i < gamut.size(); ++i) {
    const double d = deltaE(t.target[i], t.reached[i]);
    EXPECT_EQ(gamut[i] == 0.0, d <= 1.0);
  }
}

// Fitting the nodes next to the gamut surface to the colours around them
// changes what out-of-gamut nodes print, never what reached nodes print
// (their black may change, their colour not), and a reached node that the
// separation gives no black keeps none: the black start stays. `printed` is
// what the stored values print; `reached` (and with it gamt) stays the
// nearest reachable colour.
TEST(PrinterModelTables, FittingKeepsReachedColoursAndTheBlackStart) {
  const PrinterModel m(DeviceSpace::CMYK, PrintConditions());
  for (bool scaled : {false, true}) {
    SCOPED_TRACE(scaled ? "black point scaled" : "relative");
    IntentSettings s;
    s.blackPointScaling = scaled;
    const Separator sep(m, s);
    const B2ATable t = computeB2A(sep, 17, false, 9);
    size_t fitted = 0, withoutBlack = 0;
    for (size_t n = 0; n < t.target.size(); ++n) {
      const double* d = &t.device[n * 4];
      EXPECT_LT(deltaE(sep.deviceToPcs(d), t.printed[n]), 1e-9);
      const bool reached = deltaE(t.target[n], t.reached[n]) < 0.05;
      if (reached) {
        EXPECT_LT(deltaE(t.printed[n], t.target[n]), 0.05) << n;
        double alone[4];
        sep.separate(t.target[n], alone);
        if (alone[3] == 0) {
          EXPECT_EQ(d[3], 0.0) << n;
          ++withoutBlack;
        }
      } else if (deltaE(t.printed[n], t.reached[n]) > 1e-6) {
        ++fitted;
      }
    }
    EXPECT_GT(fitted, 100u);
    EXPECT_GT(withoutBlack, 100u);
  }
}

TEST(PrinterModelTables, EncodingOfLabEntries) {
  struct Case {
    Lab lab;
    bool lut8;
    uint16_t expect[3];
  } cases[] = {
      {{100, 0, 0}, false, {65280, 32768, 32768}},
      {{0, -128, 127.99609375}, false, {0, 0, 65535}},
      {{50, 10.5, -20.25}, false, {32640, 35456, 27584}},
      {{101, -130, 130}, false, {65535, 0, 65535}},  // clamped
      {{100, 0, 0}, true, {255 * 257, 128 * 257, 128 * 257}},
      {{50, 10.4, -20.6}, true, {128 * 257, 138 * 257, 107 * 257}},
  };
  for (const Case& c : cases) {
    uint16_t v[3];
    encodeLab(c.lab, c.lut8, v);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(v[i], c.expect[i]) << c.lab.L << " " << c.lut8 << " " << i;
  }
}

// Stored device codes never add up to more than the ink limit, less one and
// a half 16-bit codes per channel for a CMM's rounding.
TEST(PrinterModelTables, EncodingOfDeviceEntriesKeepsTheInkLimit) {
  struct Case {
    double device[4];
    int channels;
    bool complement, lut8;
    double limit;
    uint16_t expect[4];
  } cases[] = {
      {{0.5, 0.25, 0, 1}, 4, false, false, 4.0, {32768, 16384, 0, 65535}},
      {{1, 1, 1, 0}, 4, false, false, 3.0, {65533, 65533, 65533, 0}},
      {{0.75, 0.75, 0.75, 0.75}, 4, false, false, 3.0, {49149, 49150, 49150, 49150}},
      {{0, 0, 0}, 3, true, false, 2.5, {10924, 10924, 10924}},  // RGB: ink is 1 - value
      {{1, 1, 1, 1}, 4, false, true, 2.6, {165 * 257, 165 * 257, 166 * 257, 166 * 257}},
  };
  for (const Case& c : cases) {
    uint16_t v[4];
    encodeDevice(c.device, c.channels, c.complement, c.limit, c.lut8, v);
    double ink = 0;
    for (int i = 0; i < c.channels; ++i) {
      EXPECT_EQ(v[i], c.expect[i]) << i;
      ink += c.complement ? 65535 - v[i] : v[i];
    }
    EXPECT_LE(ink + 1.5 * c.channels, c.limit * 65535);
  }
}

// Odd but allowed printing conditions: an ink lighter than the paper in a
// component, extreme dot gains, no surface reflection, a tight ink limit.
// The separation stays finite, inside the device range and the ink limit,
// and still reproduces what the device prints.
TEST(PrinterModelInverse, OddConditionsStayWellBehaved) {
  struct Case {
    DeviceSpace space;
    double surface, gain, limit;
    Lab paper, ink0;
  } cases[] = {
      {DeviceSpace::CMYK, 0.0, 0.25, 1.0, {95, 0, -2}, {55, -37, -50}},
      {DeviceSpace::CMYK, 0.05, -0.25, 4.0, {70, 5, 20}, {55, -37, -50}},
      {DeviceSpace::CMY, 0.0, 0.25, 1.5, {90, 0, 0}, {92, -20, -30}},  // cyan lighter in Y
      {DeviceSpace::RGB, 0.01, -0.2, 3.0, {98, -2, 4}, {60, -30, -40}},
  };
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0, 1);
  for (const Case& k : cases) {
    SCOPED_TRACE(spaceName(k.space));
    PrintConditions pc;
    pc.surface = k.surface;
    pc.paper = k.paper;
    pc.ink[0] = k.ink0;
    for (double& g : pc.dotGain) g = k.gain;
    pc.ink[3] = {20, 0, 0};
    const PrinterModel m(k.space, pc);
    IntentSettings s;
    s.inkLimit = k.limit;
    const Separator sep(m, s);
    const B2ATable t = computeB2A(sep, 9, false);
    for (size_t n = 0; n < t.target.size(); ++n) {
      const double* d = &t.device[n * t.channels];
      for (int c = 0; c < t.channels; ++c) {
        ASSERT_TRUE(std::isfinite(d[c]));
        EXPECT_GE(d[c], 0.0);
        EXPECT_LE(d[c], 1.0);
      }
      EXPECT_LE(inkSum(m, d), k.limit + 1e-9);
      EXPECT_TRUE(std::isfinite(t.reached[n].L));
    }
    double worst = 0;
    for (int i = 0; i < 100;) {
      double d[4];
      for (int c = 0; c < m.channels(); ++c) d[c] = u(rng);
      if (inkSum(m, d) > k.limit) continue;
      ++i;
      const Lab target = sep.deviceToPcs(d);
      double out[4];
      worst = std::max(worst, deltaE(sep.separate(target, out), target));
    }
    EXPECT_LT(worst, 0.01);
  }
}
