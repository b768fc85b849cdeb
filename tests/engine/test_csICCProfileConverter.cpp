#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LogProbe.h"
#include "LutBlocks.h"
#include "ProfileBytes.h"
#include "SystemProfiles.h"
#include "csICCLog.h"
#include "csICCPCS.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"
#include "csICCThreadPool.h"
#include "csICCToneCurve.h"
#include "csICCmftInterpolator.h"
#include "csICCmftTag.h"

namespace {

using namespace testsupport;

constexpr double LEGACY_WHITE = 65280.0 / 65535.0;  // L* 100 in a lut16 Lab table, as 0..1

// CMYK -> Lab whose output is constant (L code, a code, b code given in 0..1).
Bytes constA2B(bool lut16, double l, double a, double b, unsigned g = 2) {
  return lutBlock(lut16, 4, 3, g, [=](const std::vector<double>&, unsigned o) {
    return o == 0 ? l : o == 1 ? a : b;
  });
}

// Lab -> n device channels, every output channel = the L input.
Bytes lToInk(bool lut16, unsigned nOut = 4) {
  return lutBlock(lut16, 3, nOut, 2, [](const std::vector<double>& x, unsigned) { return x[0]; });
}

struct Loaded {
  std::unique_ptr<csICCProfile> profile;
  explicit Loaded(const Bytes& bytes) : profile(new csICCProfile) {
    EXPECT_EQ(profile->setProfile(bytes.data(), bytes.size()), 0) << logAsText();
  }
  csICCProfile* get() { return profile.get(); }
};

class Converter : public ::testing::Test {
 protected:
  void SetUp() override { clearLog(); }
  void TearDown() override { clearLog(); }
};

TEST_F(Converter, TableSelectionFallsBackToIntentZero) {
  Loaded p(makeProfile({{"A2B0", constA2B(true, 0.5, 0.5, 0.5)},
                        {"A2B1", curvBlock(1.0)},  // not a lut: ignored
                        {"B2A0", lToInk(true)}}));
  csICCTagTable& tags = p.get()->tagTable();

  csICCProfileConverter b2a(p.get(), 1, 2, 0);
  ASSERT_EQ(b2a.prepare(), 0) << logAsText();
  EXPECT_EQ(static_cast<csICCTag*>(b2a.table()), tags.findTag(makeSig("B2A0")));

  csICCProfileConverter a2b(p.get(), 0, 1, 0);
  ASSERT_EQ(a2b.prepare(), 0) << logAsText();
  EXPECT_EQ(static_cast<csICCTag*>(a2b.table()), tags.findTag(makeSig("A2B0")));
  EXPECT_STREQ(a2b.describe(), "Dir 0 Int 1 Wht 0 in 4 Out 3 Interp...");
  EXPECT_EQ(a2b.numInputChannels(), 4);
  EXPECT_EQ(a2b.numOutputChannels(), 3);
  EXPECT_EQ(*a2b.inputSpace(), makeSig("CMYK"));
  EXPECT_EQ(*a2b.outputSpace(), makeSig("Lab "));
  EXPECT_STREQ(a2b.summary(), a2b.describe());

  Loaded noB2A0(makeProfile({{"A2B0", constA2B(true, 0.5, 0.5, 0.5)}, {"B2A1", lToInk(true)}}));
  csICCProfileConverter missing(noB2A0.get(), 1, 0, 0);
  EXPECT_NE(missing.prepare(), 0);
  EXPECT_TRUE(hasLog(LOG_ERROR, "missing tags", "cannot find 'B2A0' tag for requested conversion"))
      << logAsText();
  csICCProfileConverter viaB2A1(noB2A0.get(), 1, 1, 0);
  EXPECT_EQ(viaB2A1.prepare(), 0);
}

TEST_F(Converter, LegacyLabIsReencodedAroundLut16OnlyForPcsSides) {
  struct Case {
    const char* name;
    bool lut16;
    uint16_t tableL;     // what the A2B table answers for L
    uint16_t expectL;    // what the converter gives
    uint16_t b2aOutMin;  // what the B2A table sees for L* 100 (output = input L)
    uint16_t b2aOutMax;
  } cases[] = {
      {"lut16 white", true, 65280, 65535, 65279, 65280},
      {"lut16 above legacy white", true, 65300, 65535, 65279, 65280},
      {"lut16 mid: L* 50", true, 32640, 32768, 65279, 65280},
      {"lut8: no re-encoding", false, 65535, 65535, 65535, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double l = c.tableL / 65535.0;
    Loaded p(makeProfile({{"A2B0", constA2B(c.lut16, l, 0.5, 0.5)}, {"B2A0", lToInk(c.lut16)}}));
    csICCProfileConverter a2b(p.get(), 0, 0, 0);
    ASSERT_EQ(a2b.prepare(), 0) << logAsText();
    EXPECT_EQ(a2b.lab16Out(), c.lut16);
    EXPECT_FALSE(a2b.lab16In());
    uint16_t in[4] = {1000, 2000, 3000, 4000}, out[3] = {};
    a2b.convert(in, out, 1, 0, 0);
    EXPECT_EQ(out[0], c.expectL);

    csICCProfileConverter b2a(p.get(), 1, 0, 0);
    ASSERT_EQ(b2a.prepare(), 0) << logAsText();
    EXPECT_EQ(b2a.lab16In(), c.lut16);
    uint16_t lab[3] = {65535, 32896, 32896}, ink[4] = {};
    b2a.convert(lab, ink, 1, 0, 0);
    EXPECT_GE(ink[0], c.b2aOutMin);
    EXPECT_LE(ink[0], c.b2aOutMax);
  }
  (void)LEGACY_WHITE;
}

// Legacy Lab is re-encoded around lut16 tables on the PCS side for every
// device class that has one, and on the device side for abstract Lab
// profiles; a class not in that list (a device link) gets none. The table
// passes its first input to every output, and the value 32896 (below the
// legacy white) shows each re-encoding as a shift of about 128.
TEST_F(Converter, Lut16LabReencodingForEveryClassBothWays) {
  struct Case {
    const char* cls;
    bool pcsSide;     // A2B output and B2A input
    bool deviceSide;  // A2B input and B2A output (abstract Lab profiles)
  } cases[] = {
      {"abst", true, true},  {"scnr", true, false}, {"mntr", true, false},
      {"prtr", true, false}, {"spac", true, false}, {"link", false, false},
  };
  auto firstInput = [](const std::vector<double>& x, unsigned) { return x[0]; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    const bool lab = c.deviceSide;
    const unsigned n = lab ? 3 : 4;
    Loaded p(makeProfile({{"A2B0", lutBlock(true, n, 3, 2, firstInput)},
                          {"B2A0", lutBlock(true, 3, n, 2, firstInput)}},
                         c.cls, lab ? "Lab " : "CMYK"));
    for (int dir : {0, 1}) {
      SCOPED_TRACE(dir == 0 ? "A2B" : "B2A");
      csICCProfileConverter conv(p.get(), dir, 0, 0);
      ASSERT_EQ(conv.prepare(), 0) << logAsText();
      const bool in = dir == 0 ? c.deviceSide : c.pcsSide;
      const bool out = dir == 0 ? c.pcsSide : c.deviceSide;
      EXPECT_EQ(conv.lab16In(), in);
      EXPECT_EQ(conv.lab16Out(), out);
      const uint16_t v = 32896;
      const uint16_t seen = in ? lab16v4ToV2Value(v) : v;  // what the table sees
      const uint16_t expect = out ? lab16v2ToV4Value(seen) : seen;
      uint16_t px[4] = {v, 32896, 32896, 0}, res[4] = {};
      conv.convert(px, res, 1, 0, 0);
      EXPECT_NEAR(res[0], expect, 2) << "16-bit";
      double dpx[4] = {v, 32896, 32896, 0}, dres[4] = {};
      conv.convert(dpx, dres, 1, 0, 0);
      EXPECT_NEAR(dres[0], expect, 2) << "double";
    }
  }
}

TEST_F(Converter, WhiteModes) {
  // No media white point: one warning, and the white stays (1, 1, 1).
  Loaded bare(makeProfile({{"A2B0", constA2B(true, 0.5, 0.5, 0.5)}, {"B2A0", lToInk(true)}}));
  csICCProfileConverter abs(bare.get(), 0, 1, 1);
  EXPECT_EQ(abs.prepare(), 0);
  EXPECT_EQ(countLog(LOG_WARNING, "media white point missing",
                     "non-relative conversion requested but no wtpt tag found"),
            1u);
  double x, y, z;
  abs.whitePoint(&x, &y, &z);
  EXPECT_EQ(x, 1.0);
  EXPECT_EQ(y, 1.0);
  EXPECT_EQ(z, 1.0);

  // Mode 2 normalises the media white to Y = 100.
  Loaded white(makeProfile({{"A2B0", constA2B(true, 0.5, 0.5, 0.5)},
                            {"B2A0", lToInk(true)},
                            {"wtpt", xyzBlock(1.0, 0.5, 0.25)}}));
  csICCProfileConverter norm(white.get(), 0, 1, 2);
  ASSERT_EQ(norm.prepare(), 0);
  norm.whitePoint(&x, &y, &z);
  EXPECT_DOUBLE_EQ(x, 200.0);
  EXPECT_DOUBLE_EQ(y, 100.0);
  EXPECT_DOUBLE_EQ(z, 50.0);

  // A white point of D50 itself leaves absolute values equal to relative ones
  // (up to the Lab <-> XYZ round trip of the fast conversions).
  Loaded d50(makeProfile({{"A2B0", constA2B(true, 0.6, 0.55, 0.45)},
                          {"B2A0", lToInk(true)},
                          {"wtpt", xyzBlock(0.96422, 1.0, 0.82521)}}));
  csICCProfileConverter rel(d50.get(), 0, 1, 0), absD50(d50.get(), 0, 1, 1);
  ASSERT_EQ(rel.prepare(), 0);
  ASSERT_EQ(absD50.prepare(), 0);
  uint16_t in1[4] = {0, 0, 0, 0}, in2[4] = {0, 0, 0, 0}, o1[3], o2[3];
  rel.convert(in1, o1, 1, 0, 0);
  absD50.convert(in2, o2, 1, 0, 0);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(o1[c], o2[c], 40) << c;

  // A darker media white darkens absolute L*.
  Loaded paper(makeProfile({{"A2B0", constA2B(true, 0.9, 0.5, 0.5)},
                            {"B2A0", lToInk(true)},
                            {"wtpt", xyzBlock(0.96422 * 0.8, 0.8, 0.82521 * 0.8)}}));
  csICCProfileConverter relP(paper.get(), 0, 1, 0), absP(paper.get(), 0, 1, 1);
  ASSERT_EQ(relP.prepare(), 0);
  ASSERT_EQ(absP.prepare(), 0);
  uint16_t i1[4] = {}, i2[4] = {}, r[3], a[3];
  relP.convert(i1, r, 1, 0, 0);
  absP.convert(i2, a, 1, 0, 0);
  EXPECT_LT(a[0] + 2000, r[0]);
}

TEST_F(Converter, RefusalsAreLoggedAndLeaveOutputUntouched) {
  Bytes shortLut = lToInk(true);
  shortLut.resize(shortLut.size() - 1);
  Bytes nmcl = makeProfile({{"A2B0", constA2B(true, 0.5, 0.5, 0.5)}}, "nmcl");
  struct Case {
    const char* name;
    Bytes profile;
    int dir;
    const char* title;
  } cases[] = {
      {"named colour", nmcl, 0, "wrong profile class"},
      {"named colour B2A", nmcl, 1, "wrong profile class"},
      {"B2A with three outputs on CMYK",
       makeProfile({{"A2B0", constA2B(true, 0.5, 0.5, 0.5)}, {"B2A0", lToInk(true, 3)}}), 1,
       "table mismatch"},
      {"A2B with four outputs",
       makeProfile({{"A2B0", lutBlock(true, 4, 4, 2,
                                      [](const std::vector<double>&, unsigned) { return 0.5; })}}),
       0, "table mismatch"},
      {"truncated B2A", makeProfile({{"A2B0", constA2B(true, 0.5, 0.5, 0.5)}, {"B2A0", shortLut}}),
       1, nullptr},
      {"no table at all", makeProfile({{"desc", block("desc", 20)}}), 0, "missing tags"},
      {"gamut without gamt", makeProfile({{"A2B0", constA2B(true, 0.5, 0.5, 0.5)}}), 2,
       "missing tags"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    Loaded p(c.profile);
    csICCProfileConverter conv(p.get(), c.dir, 0, 0);
    EXPECT_NE(conv.prepare(), 0);
    EXPECT_FALSE(conv.isReady());
    EXPECT_GE(countAtLeast(LOG_ERROR), 1u) << logAsText();
    if (c.title) {
      EXPECT_TRUE(hasLog(LOG_ERROR, c.title)) << logAsText();
    }
    uint16_t in[4] = {100, 200, 300, 400}, out[4] = {7, 7, 7, 7};
    EXPECT_EQ(conv.convert(in, out, 1, 0, 0), 0);
    for (uint16_t v : out) EXPECT_EQ(v, 7);
    double din[4] = {1, 2, 3, 4}, dout[4] = {7, 7, 7, 7};
    conv.convert(din, dout, 1, 0, 0);
    for (double v : dout) EXPECT_EQ(v, 7.0);
  }
}

TEST_F(Converter, GamutDirectionUsesTheGamtTable) {
  Bytes gamt = lutBlock(true, 3, 1, 2, [](const std::vector<double>& x, unsigned) {
    return x[1] > 0.6 ? 1.0 : 0.0;  // "out of gamut" for large a*
  });
  Loaded p(makeProfile({{"A2B0", constA2B(true, 0.5, 0.5, 0.5)}, {"gamt", gamt}}));
  csICCProfileConverter conv(p.get(), 2, 0, 0);
  ASSERT_EQ(conv.prepare(), 0) << logAsText();
  EXPECT_EQ(conv.numOutputChannels(), 1);
  EXPECT_EQ(*conv.outputSpace(), makeSig("gamt"));
  uint16_t lab[6] = {30000, 0, 32896, 30000, 65535, 32896}, flag[2] = {9, 9};
  conv.convert(lab, flag, 2, 0, 0);
  EXPECT_LT(flag[0], flag[1]);
}

// The gamut direction takes its input through the absolute white scaling as
// B2A does: with a media white far from D50 (in chromaticity, so that mode 2
// moves a* as well), the absolute gamut flags differ from the relative ones
// and equal what B2A gives through the same table, which answers a*.
TEST_F(Converter, GamutDirectionHonoursTheAbsoluteWhiteModes) {
  auto aStar = [](const std::vector<double>& x, unsigned) { return x[1]; };
  Loaded p(makeProfile({{"A2B0", constA2B(true, 0.5, 0.5, 0.5)},
                        {"B2A0", lutBlock(true, 3, 4, 2, aStar)},
                        {"gamt", lutBlock(true, 3, 1, 2, aStar)},
                        {"wtpt", xyzBlock(0.60, 0.55, 0.30)}}));
  const uint16_t lab[] = {10000, 32896, 32896, 30000, 20000, 45000, 50000, 40000, 30000};
  const unsigned count = 3;
  for (int wmode : {0, 1, 2}) {
    SCOPED_TRACE(wmode);
    csICCProfileConverter gamut(p.get(), 2, 1, wmode), b2a(p.get(), 1, 1, wmode);
    ASSERT_EQ(gamut.prepare(), 0) << logAsText();
    ASSERT_EQ(b2a.prepare(), 0) << logAsText();
    uint16_t in1[9], in2[9], flag[count], ink[4 * count];
    std::memcpy(in1, lab, sizeof lab);
    std::memcpy(in2, lab, sizeof lab);
    gamut.convert(in1, flag, count, 0, 0);
    b2a.convert(in2, ink, count, 0, 0);
    double din1[9], din2[9], dflag[count], dink[4 * count];
    for (int i = 0; i < 9; ++i) din1[i] = din2[i] = lab[i];
    gamut.convert(din1, dflag, count, 0, 0);
    b2a.convert(din2, dink, count, 0, 0);
    for (unsigned px = 0; px < count; ++px) {
      EXPECT_EQ(flag[px], ink[4 * px]) << px;
      EXPECT_DOUBLE_EQ(dflag[px], dink[4 * px]) << px;
      // The relative flag is the table's answer for the input a* itself.
      const double relative = lab16v4ToV2Value(double(lab[3 * px + 1]));
      if (wmode == 0)
        EXPECT_NEAR(dflag[px], relative, 2) << px;
      else
        EXPECT_GT(std::abs(dflag[px] - relative), 500) << px;
    }
  }
}

TEST_F(Converter, PlanarFormsAreRefused) {
  Loaded p(makeProfile({{"A2B0", constA2B(true, 0.5, 0.5, 0.5)}}));
  csICCProfileConverter conv(p.get(), 0, 0, 0);
  ASSERT_EQ(conv.prepare(), 0);
  EXPECT_EQ(conv.convert(static_cast<uint16_t**>(nullptr), nullptr, 1), 1);
  EXPECT_TRUE(hasLog(LOG_FATAL, "not implemented", "convert/uint16/planar not implemented"));
  EXPECT_EQ(conv.convert(static_cast<double**>(nullptr), nullptr, 1), 1);
  EXPECT_TRUE(hasLog(LOG_FATAL, "not implemented", "convert/rfloat/planar not implemented"));
}

// RGB display profile with an XYZ PCS and no tables: colorant matrix and tone curves.
// With `red`, that block is the red tone curve.
Bytes matrixProfile(double gx, bool singular = false, const Bytes& red = {},
                    const Bytes& wtpt = xyzBlock(0.9642, 1.0, 0.8249)) {
  return makeProfile(
      {{"rXYZ", xyzBlock(0.4361, 0.2225, 0.0139)},
       {"gXYZ", singular ? xyzBlock(0.4361, 0.2225, 0.0139) : xyzBlock(0.3851, 0.7169, 0.0971)},
       {"bXYZ", xyzBlock(0.1431, 0.0606, 0.7141)},
       {"rTRC", red.empty() ? curvBlock(gx) : red},
       {"gTRC", curvBlock(gx)},
       {"bTRC", curvBlock(gx)},
       {"wtpt", wtpt}},
      "mntr", "RGB ", "XYZ ");
}

TEST_F(Converter, MatrixAndToneCurvesForRgbWithXyzPcs) {
  Loaded p(matrixProfile(2.2));
  csICCProfileConverter a2b(p.get(), 0, 0, 0), b2a(p.get(), 1, 0, 0);
  ASSERT_EQ(a2b.prepare(), 0) << logAsText();
  ASSERT_EQ(b2a.prepare(), 0) << logAsText();
  EXPECT_EQ(a2b.table(), static_cast<csICCmftTag*>(nullptr));

  uint16_t white[3] = {65535, 65535, 65535}, xyz[3];
  a2b.convert(white, xyz, 1, 0, 0);
  EXPECT_NEAR(xyz[0], 0.9643 * 32768, 3);
  EXPECT_NEAR(xyz[1], 1.0000 * 32768, 3);
  EXPECT_NEAR(xyz[2], 0.8251 * 32768, 3);

  // Round trip through the inverse matrix and inverse curves.
  for (uint16_t v : {uint16_t(8000), uint16_t(30000), uint16_t(50000)}) {
    uint16_t rgb[3] = {v, uint16_t(v / 2), uint16_t(65535 - v)}, orig[3], xyzv[3], back[3];
    std::memcpy(orig, rgb, sizeof rgb);
    a2b.convert(rgb, xyzv, 1, 0, 0);
    b2a.convert(xyzv, back, 1, 0, 0);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[c], orig[c], 400) << v << " channel " << c;
  }
  double drgb[3] = {65535, 65535, 65535}, dxyz[3];
  a2b.convert(drgb, dxyz, 1, 0, 0);
  EXPECT_NEAR(dxyz[1], 32768, 2);

  Loaded singular(matrixProfile(2.2, true));
  csICCProfileConverter bad(singular.get(), 1, 0, 0);
  EXPECT_NE(bad.prepare(), 0);
  EXPECT_TRUE(hasLog(LOG_ERROR, "B2A matrix failed", "could not invert RGB-to-XYZ matrix"));
  csICCProfileConverter fwd(singular.get(), 0, 0, 0);
  EXPECT_EQ(fwd.prepare(), 0) << "the forward matrix needs no inverse";

  Bytes notCurve(20, 0);
  putText(notCurve, 0, "XYZ ");
  Loaded xyzRed(matrixProfile(2.2, false, notCurve));
  csICCProfileConverter noCurve(xyzRed.get(), 0, 0, 0);
  EXPECT_NE(noCurve.prepare(), 0);
  EXPECT_TRUE(
      hasLog(LOG_ERROR, "missing tags", "not all three of the rTRC, gTRC, bTRC tags are present"));
}

// Tone curves may be parametric ('para', as every colord display profile
// has them): the same gamma as a 'para' and as a 'curv' gives the same
// conversion both ways; a 'para' that its tag refused refuses the path.
TEST_F(Converter, MatrixPathTakesParametricToneCurves) {
  Loaded curv(matrixProfile(2.2));
  Loaded para(matrixProfile(2.2, false, paraBlock(0, {2.2})));
  for (int dir : {0, 1}) {
    SCOPED_TRACE(dir == 0 ? "A2B" : "B2A");
    csICCProfileConverter byCurv(curv.get(), dir, 0, 0), byPara(para.get(), dir, 0, 0);
    ASSERT_EQ(byCurv.prepare(), 0) << logAsText();
    ASSERT_EQ(byPara.prepare(), 0) << logAsText();
    EXPECT_TRUE(byPara.usesMatrixTRC());
    for (uint16_t v = 0; v < 65535 - 997; v += 997) {
      const uint16_t in[3] = {v, uint16_t(65535 - v), uint16_t(v / 3 + 20000)};
      uint16_t a[3], b[3], oa[3], ob[3];
      std::memcpy(a, in, sizeof a);
      std::memcpy(b, in, sizeof b);
      byCurv.convert(a, oa, 1, 0, 0);
      byPara.convert(b, ob, 1, 0, 0);
      // u8Fixed8 2.19921875 against s15Fixed16 2.2: at most a few codes.
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(oa[c], ob[c], dir == 0 ? 8 : 40) << v << " " << c;
      double da[3] = {double(in[0]), double(in[1]), double(in[2])}, db[3], dout[3];
      std::memcpy(db, da, sizeof db);
      byPara.convert(db, dout, 1, 0, 0);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(dout[c], ob[c], 1.0) << v << " " << c;
    }
  }
  Loaded broken(matrixProfile(2.2, false, paraBlock(0, {0.0})));
  csICCProfileConverter refused(broken.get(), 1, 0, 0);
  EXPECT_NE(refused.prepare(), 0);
  EXPECT_TRUE(hasLog(LOG_ERROR, "bad tone curve", "one of the rTRC, gTRC, bTRC tags is malformed"));
}

// White mode 2 takes the media white's chromaticity and leaves luminance
// alone: X by (Xw / Yw) / 0.96422, Y by 1, Z by (Zw / Yw) / 0.82521. So Y
// (and L*) is the relative mode's, on an XYZ and on a Lab PCS, both ways.
TEST_F(Converter, WhiteModeY100ScalesChromaticityOnly) {
  const double xw = 0.80, yw = 0.85, zw = 0.55;  // far from D50, and not Y = 1
  Loaded matrix(matrixProfile(2.2, false, {}, xyzBlock(xw, yw, zw)));
  Loaded lut(makeProfile({{"A2B0", constA2B(true, 0.6, 0.55, 0.45)},
                          {"B2A0", lToInk(true)},
                          {"wtpt", xyzBlock(xw, yw, zw)}}));
  for (Loaded* p : {&matrix, &lut}) {
    const bool lab = p == &lut;
    SCOPED_TRACE(lab ? "lut16, Lab PCS" : "matrix/TRC, XYZ PCS");
    csICCProfileConverter rel(p->get(), 0, 1, 0), y100(p->get(), 0, 1, 2);
    csICCProfileConverter relBack(p->get(), 1, 1, 0), y100Back(p->get(), 1, 1, 2);
    for (csICCProfileConverter* c : {&rel, &y100, &relBack, &y100Back})
      ASSERT_EQ(c->prepare(), 0) << logAsText();
    double wx, wy, wz;
    y100.whitePoint(&wx, &wy, &wz);
    const double fx = wx / wy / 0.96422, fz = wz / wy / 0.82521;
    ASSERT_NEAR(fx, xw / yw / 0.96422, 1e-4);

    // What the relative PCS becomes with X and Z scaled (double arithmetic).
    auto scaled = [&](const double* pcs, double* expect) {
      double xyz[3];
      if (lab)
        lab16v4ToXYZ16(pcs, xyz, 1);
      else
        std::memcpy(xyz, pcs, sizeof xyz);
      xyz[0] *= fx;
      xyz[2] *= fz;
      if (lab)
        xyz16ToLab16v4(xyz, expect, 1);
      else
        std::memcpy(expect, xyz, sizeof xyz);
    };

    // 16-bit: a mid grey (16384 in every device channel).
    uint16_t g0[4] = {16384, 16384, 16384, 16384}, g2[4], o0[3], o2[3];
    std::memcpy(g2, g0, sizeof g0);
    rel.convert(g0, o0, 1, 0, 0);
    y100.convert(g2, o2, 1, 0, 0);
    const double o0d[3] = {double(o0[0]), double(o0[1]), double(o0[2])};
    double e[3];
    scaled(o0d, e);
    if (lab)
      EXPECT_NEAR(o2[0], o0[0], 2) << "L*";  // the fast Lab <-> XYZ round trip
    else
      EXPECT_EQ(o2[1], o0[1]) << "Y";
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(o2[c], e[c], lab ? 2 : 1) << c;

    // Double: the same without quantisation.
    double d0[4] = {16384, 16384, 16384, 16384}, d2[4], r0[3], r2[3];
    std::memcpy(d2, d0, sizeof d0);
    rel.convert(d0, r0, 1, 0, 0);
    y100.convert(d2, r2, 1, 0, 0);
    scaled(r0, e);
    EXPECT_DOUBLE_EQ(r2[lab ? 0 : 1], r0[lab ? 0 : 1]);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(r2[c], e[c], 1e-6) << c;

    // PCS to device undoes it: the absolute PCS of mode 2 gives the device
    // values the relative PCS gives in mode 0.
    uint16_t back0[4], back2[4];
    relBack.convert(o0, back0, 1, 0, 0);
    y100Back.convert(o2, back2, 1, 0, 0);
    for (int c = 0; c < relBack.numOutputChannels(); ++c) EXPECT_NEAR(back2[c], back0[c], 4) << c;
  }
}

TEST_F(Converter, StridesSkipPaddingChannels) {
  Loaded p(makeProfile({{"A2B0", constA2B(true, 0.25, 0.5, 0.75)}, {"B2A0", lToInk(true)}}));
  csICCProfileConverter a2b(p.get(), 0, 0, 0);
  ASSERT_EQ(a2b.prepare(), 0);
  std::vector<uint16_t> in(2 * 5, 0), out(2 * 4, 0xBEEF);
  a2b.convert(in.data(), out.data(), 2, 5, 4);
  for (int px = 0; px < 2; ++px) {
    EXPECT_NEAR(out[4 * px], 0.25 * 65535 * 65535 / 65280.0, 2);
    EXPECT_EQ(out[4 * px + 3], 0xBEEF) << "padding untouched";
  }
}

// Gray devices: one channel through kTRC. A2B gives the achromatic PCS value
// with the white's chromaticity (XYZ: Y times the D50 white; Lab: L*, 0, 0),
// B2A takes Y (or L*) back through the inverted curve and ignores the rest.
TEST_F(Converter, GrayProfilesConvertThroughTheirToneCurve) {
  Loaded xyz(makeProfile({{"kTRC", curvBlock(2.0)}}, "mntr", "GRAY", "XYZ "));
  Loaded lab(makeProfile({{"kTRC", paraBlock(0, {1.0})}}, "prtr", "GRAY", "Lab "));
  csICCProfileConverter toXyz(xyz.get(), 0, 1, 0), fromXyz(xyz.get(), 1, 1, 0);
  csICCProfileConverter toLab(lab.get(), 0, 0, 0), fromLab(lab.get(), 1, 0, 0);
  for (csICCProfileConverter* c : {&toXyz, &fromXyz, &toLab, &fromLab}) {
    ASSERT_EQ(c->prepare(), 0) << logAsText();
    EXPECT_TRUE(c->usesGrayTRC());
    EXPECT_EQ(c->tableTag(), nullptr);
  }
  EXPECT_EQ(toXyz.numInputChannels(), 1);
  EXPECT_EQ(toXyz.numOutputChannels(), 3);
  EXPECT_EQ(fromXyz.numInputChannels(), 3);
  EXPECT_EQ(fromXyz.numOutputChannels(), 1);
  EXPECT_EQ(*toXyz.outputSpace(), makeSig("XYZ "));
  EXPECT_EQ(*fromLab.outputSpace(), makeSig("GRAY"));

  // Device 0 is black, 65535 white; half way a gamma of 2 gives Y = 0.25.
  uint16_t gray[3] = {0, 32768, 65535}, pcs[9];
  toXyz.convert(gray, pcs, 3, 0, 0);
  const double white[3] = {31595, 32768, 27030.5};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(pcs[c], 0) << c;
    EXPECT_NEAR(pcs[3 + c], 0.25 * white[c], 1) << c;
    EXPECT_NEAR(pcs[6 + c], white[c], 0.5) << c;
  }
  double grayD[2] = {32768, 65535}, pcsD[6];
  toXyz.convert(grayD, pcsD, 2, 0, 0);
  EXPECT_NEAR(pcsD[1], 0.25 * 32768, 1);
  EXPECT_NEAR(pcsD[5], 27030.5, 0.01);

  // Back from Y alone: X and Z do not matter.
  uint16_t quarter[6] = {0, 8192, 0, 65535, 8192, 65535}, device[2];
  fromXyz.convert(quarter, device, 2, 0, 0);
  EXPECT_NEAR(device[0], 32768, 1);
  EXPECT_EQ(device[1], device[0]);
  uint16_t beyondWhite[3] = {40000, 40000, 40000};
  fromXyz.convert(beyondWhite, device, 1, 0, 0);
  EXPECT_EQ(device[0], 65535);
  double quarterD[3] = {0, 8192, 0}, deviceD;
  fromXyz.convert(quarterD, &deviceD, 1, 0, 0);
  EXPECT_NEAR(deviceD, 32767.5, 1);

  uint16_t mid = 40000, labOut[3];
  toLab.convert(&mid, labOut, 1, 0, 0);
  EXPECT_EQ(labOut[0], 40000);
  EXPECT_EQ(labOut[1], 32896);
  EXPECT_EQ(labOut[2], 32896);
  uint16_t labIn[3] = {40000, 0, 65535}, back;
  fromLab.convert(labIn, &back, 1, 0, 0);
  EXPECT_EQ(back, 40000);

  // Tables take precedence over the curve; no curve and no table fails.
  Loaded tables(makeProfile({{"kTRC", curvBlock(2.0)},
                             {"A2B0", lutBlock(true, 1, 3, 2,
                                               [](const std::vector<double>& x, unsigned k) {
                                                 return k == 0 ? x[0] : 0.5;
                                               })}},
                            "prtr", "GRAY", "Lab "));
  csICCProfileConverter byTable(tables.get(), 0, 0, 0);
  ASSERT_EQ(byTable.prepare(), 0) << logAsText();
  EXPECT_FALSE(byTable.usesGrayTRC());
  EXPECT_NE(byTable.table(), nullptr);
  Loaded bare(makeProfile({{"wtpt", xyzBlock(0.9642, 1.0, 0.8249)}}, "mntr", "GRAY", "XYZ "));
  csICCProfileConverter none(bare.get(), 0, 0, 0);
  EXPECT_NE(none.prepare(), 0);
  EXPECT_TRUE(hasLog(LOG_ERROR, "missing tags", "cannot find 'A2B0' tag for requested conversion"));
  Loaded broken(makeProfile({{"kTRC", paraBlock(1, {1.0, 0.0, 0.0})}}, "mntr", "GRAY", "XYZ "));
  csICCProfileConverter refused(broken.get(), 0, 0, 0);
  EXPECT_NE(refused.prepare(), 0);
  EXPECT_TRUE(hasLog(LOG_ERROR, "bad tone curve", "the kTRC tag is malformed"));
}

// Absolute colorimetry on a gray profile scales its three PCS channels by the
// media white, as for any other profile: the paper becomes the media white.
TEST_F(Converter, GrayProfileAbsoluteColorimetry) {
  Loaded p(makeProfile({{"kTRC", curvBlock(1.0)}, {"wtpt", xyzBlock(0.8, 0.85, 0.6)}}, "prtr",
                       "GRAY", "XYZ "));
  csICCProfileConverter abs(p.get(), 0, 1, 1);
  ASSERT_EQ(abs.prepare(), 0) << logAsText();
  uint16_t paper = 65535, xyz[3];
  abs.convert(&paper, xyz, 1, 0, 0);
  // The PCS white (31595, 32768, 27030.5) times media white / the absolute
  // modes' reference white (0.96422, 1, 0.82521).
  EXPECT_NEAR(xyz[0], 31595 * 0.8 / 0.96422, 2);
  EXPECT_NEAR(xyz[1], 32768 * 0.85, 2);
  EXPECT_NEAR(xyz[2], 27030.5 * 0.6 / 0.82521, 2);
  csICCProfileConverter back(p.get(), 1, 1, 1);
  ASSERT_EQ(back.prepare(), 0);
  uint16_t device;
  back.convert(xyz, &device, 1, 0, 0);
  EXPECT_NEAR(device, 65535, 3);
}

// Large buffers are converted in parts on every core: the result (and what
// is left in the scratch input) equals the calling thread's alone, bit for
// bit, for lut8, lut16 and matrix/TRC conversions, both directions, the
// absolute white mode, both number formats and the buffer layouts that split
// (packed, padded strides, in place). Each split conversion is the first on
// a freshly loaded profile, so its curve tables, the lut16 byte order and
// the PCS tables are built while it runs.
TEST_F(Converter, LargeBuffersSplitOverCoresGiveTheSingleThreadResult) {
  csICCThreadPool* pool = csICCThreadPool::instance();
  ASSERT_NE(pool, nullptr);
  // 3-input lut8 with a matrix (the block path) and a 4-input lut8 grid that
  // varies with every input.
  Bytes lut8Matrix = lutBlock(false, 3, 4, 9, [](const std::vector<double>& x, unsigned o) {
    return std::fmod(x[0] * (o + 1) + x[1] * 0.3 + x[2] * 0.7, 1.0);
  });
  const int32_t matrix[9] = {60000, 3000, -2000, 1000, 70000, 4000, -5000, 2000, 65536};
  for (int i = 0; i < 9; ++i) putU32(lut8Matrix, 12 + 4 * i, uint32_t(matrix[i]));
  const Bytes lut8Tables = makeProfile(
      {{"A2B0", lutBlock(false, 4, 3, 9,
                         [](const std::vector<double>& x, unsigned o) {
                           return std::fmod(x[0] + x[1] * 0.5 + x[2] * 0.25 + x[3] * (o + 1), 1.0);
                         })},
       {"B2A0", lut8Matrix}});
  struct Case {
    std::string name;
    Bytes profile;
    int dir, wmode;
  };
  std::vector<Case> cases = {
      {"lut8 A2B", lut8Tables, 0, 0},
      {"lut8 B2A with matrix", lut8Tables, 1, 0},
      {"matrix/TRC A2B", matrixProfile(2.2), 0, 0},
      {"matrix/TRC B2A", matrixProfile(2.2), 1, 0},
      {"matrix/TRC B2A absolute", matrixProfile(2.2), 1, 1},
  };
  const std::string gs = systemProfile("ghostscript/default_cmyk.icc");
  const std::string argyll = std::string(GAMUTRY_TEST_DATA_DIR) + "/argyll-cmyk.icc";
  for (int dir : {0, 1}) {
    // Ghostscript: lut16 A2B, lut8 B2A; ArgyllCMS: lut16 both ways.
    if (!gs.empty()) {
      cases.push_back({"Ghostscript dir " + std::to_string(dir), readFile(gs), dir, 0});
      cases.push_back({"Ghostscript absolute dir " + std::to_string(dir), readFile(gs), dir, 1});
    }
    if (fileExists(argyll))
      cases.push_back({"ArgyllCMS dir " + std::to_string(dir), readFile(argyll), dir, 0});
  }

  constexpr unsigned COUNT = 3 * 65536 + 1234;  // several parts, the last one short
  // Converts `in` with the given thread limit on a freshly loaded profile;
  // returns the output and what the scratch input holds afterwards.
  auto convertWith = [&](unsigned limit, const Case& c, auto sample, unsigned layout,
                         std::vector<decltype(sample)>* scratch) {
    using T = decltype(sample);
    Loaded p(c.profile);
    csICCProfileConverter conv(p.get(), c.dir, 1, c.wmode);
    EXPECT_EQ(conv.prepare(), 0) << logAsText();
    const unsigned nIn = unsigned(conv.numInputChannels()),
                   nOut = unsigned(conv.numOutputChannels());
    unsigned is = 0, os = 0;  // packed
    if (layout == 1) is = nIn + 1, os = nOut + 2;
    if (layout == 2) is = os = std::max(nIn, nOut) + 1;  // in place
    std::vector<T> in(size_t(COUNT) * (is ? is : nIn));
    std::mt19937 rng(7);  // the same pixels for both runs
    std::uniform_int_distribution<int> any(0, 65535);
    for (T& v : in) v = T(any(rng));
    std::vector<T> out(layout == 2 ? 0 : size_t(COUNT) * (os ? os : nOut), T(0x5A5A));
    pool->setThreadLimit(limit);
    EXPECT_EQ(conv.convert(in.data(), layout == 2 ? in.data() : out.data(), COUNT, is, os), 0);
    pool->setThreadLimit(0);
    *scratch = in;
    return layout == 2 ? in : out;
  };
  auto compare = [&](const Case& c, auto sample) {
    using T = decltype(sample);
    for (unsigned layout : {0u, 1u, 2u}) {
      SCOPED_TRACE(c.name + (sizeof(T) == 2 ? ", 16-bit" : ", double") +
                   (layout == 0   ? ", packed"
                    : layout == 1 ? ", padded strides"
                                  : ", in place"));
      std::vector<T> splitIn, aloneIn;
      const std::vector<T> split = convertWith(0, c, sample, layout, &splitIn);
      const std::vector<T> alone = convertWith(1, c, sample, layout, &aloneIn);
      ASSERT_EQ(split.size(), alone.size());
      const auto d = std::mismatch(split.begin(), split.end(), alone.begin());
      ASSERT_TRUE(d.first == split.end()) << "element " << (d.first - split.begin()) << ": split "
                                          << double(*d.first) << ", alone " << double(*d.second);
      EXPECT_TRUE(splitIn == aloneIn) << "scratch input";
    }
  };
  for (const Case& c : cases) {
    compare(c, uint16_t(0));
    compare(c, 0.0);
    if (HasFatalFailure()) return;
  }
}

// A converter evaluates its table's curves value by value for small buffers
// and builds the curve tables once enough pixels went through (or before a
// buffer large enough to be split over the cores). Every 16-bit input of
// every channel, converted three ways on real tables, gives the same numbers
// bit for bit: in pieces that cross the count mid-way on one thread, as one
// buffer split over the cores, and through tables built on first use.
TEST_F(Converter, CurvesEvaluatedDirectlyGiveTheTabulatedResult) {
  csICCThreadPool* pool = csICCThreadPool::instance();
  ASSERT_NE(pool, nullptr);
  std::vector<std::pair<std::string, Bytes>> profiles;
  const std::string gs = systemProfile("ghostscript/default_cmyk.icc");
  const std::string argyll = std::string(GAMUTRY_TEST_DATA_DIR) + "/argyll-cmyk.icc";
  if (!gs.empty()) profiles.push_back({"Ghostscript", readFile(gs)});  // lut16 A2B, lut8 B2A
  if (fileExists(argyll)) profiles.push_back({"ArgyllCMS", readFile(argyll)});  // lut16
  if (profiles.empty()) GTEST_SKIP() << "no packaged or generated CMYK profile";
  constexpr unsigned N = 65536;
  for (const auto& named : profiles)
    for (int dir : {0, 1}) {
      SCOPED_TRACE(named.first + (dir ? " B2A" : " A2B"));
      auto convert = [&](int how, std::vector<uint16_t>* out, unsigned* tablesEarly) {
        Loaded p(named.second);
        csICCProfileConverter conv(p.get(), dir, 1, 0);
        EXPECT_EQ(conv.prepare(), 0) << logAsText();
        ASSERT_NE(conv.interpolator(), nullptr);
        const unsigned nIn = unsigned(conv.numInputChannels()),
                       nOut = unsigned(conv.numOutputChannels());
        std::vector<uint16_t> in(size_t(N) * nIn);
        for (size_t q = 0; q < N; ++q)
          for (unsigned k = 0; k < nIn; ++k) in[q * nIn + k] = uint16_t(q * (2 * k + 1) + 501 * k);
        out->assign(size_t(N) * nOut, 0);
        if (how == 0) {  // pieces on one thread, the count crossed by the third
          pool->setThreadLimit(1);
          const unsigned pieces[] = {700, 9000, 20000, N - 29700};
          unsigned done = 0;
          for (unsigned k = 0; k < 4; ++k) {
            EXPECT_EQ(conv.convert(in.data() + size_t(done) * nIn,
                                   out->data() + size_t(done) * nOut, pieces[k], 0, 0),
                      0);
            done += pieces[k];
            if (k == 1) *tablesEarly = conv.interpolator()->numExpandedTables();
          }
        } else {
          // 1: one buffer over every core; 2: tables on first use, one thread.
          if (how == 2) conv.interpolator()->setExpandAfter(0);
          pool->setThreadLimit(how == 1 ? 0 : 1);
          EXPECT_EQ(conv.convert(in.data(), out->data(), N, 0, 0), 0);
        }
        pool->setThreadLimit(0);
      };
      std::vector<uint16_t> pieces, split, tabulated;
      unsigned tablesEarly = 99;
      convert(0, &pieces, &tablesEarly);
      convert(1, &split, nullptr);
      convert(2, &tabulated, nullptr);
      EXPECT_EQ(tablesEarly, 0u) << "the first pieces evaluate the curves directly";
      for (const auto* r : {&pieces, &split}) {
        const auto d = std::mismatch(r->begin(), r->end(), tabulated.begin());
        EXPECT_TRUE(d.first == r->end())
            << (r == &pieces ? "pieces" : "split") << ", element " << (d.first - r->begin()) << ": "
            << *d.first << " against " << *d.second;
      }
    }
}

// The tone-curve paths likewise: the forward curves go value by value until
// EXPAND_AFTER pixels went through, then through tables. Every 16-bit input
// of every channel gives the same numbers bit for bit in pieces that cross
// the count mid-way as in one buffer split over the cores, and as the curve
// tags' own 16-bit tables give them; curves of every kind: 'para' (sRGB),
// 'curv' gamma, 'curv' table, and a gray 'para' curve.
TEST_F(Converter, ToneCurvesEvaluatedDirectlyGiveTheTabulatedResult) {
  csICCThreadPool* pool = csICCThreadPool::instance();
  ASSERT_NE(pool, nullptr);
  std::vector<uint16_t> table;
  for (int i = 0; i < 16; ++i)
    table.push_back(uint16_t(std::lround(65535 * std::pow(i / 15.0, 1.8))));
  const struct {
    const char* name;
    Bytes profile;
    std::vector<const char*> curves;
  } cases[] = {
      {"matrix and curves",
       makeProfile({{"rXYZ", xyzBlock(0.4361, 0.2225, 0.0139)},
                    {"gXYZ", xyzBlock(0.3851, 0.7169, 0.0971)},
                    {"bXYZ", xyzBlock(0.1431, 0.0606, 0.7141)},
                    {"rTRC", paraBlock(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045})},
                    {"gTRC", curvBlock(2.2)},
                    {"bTRC", curvBlock(0, table)}},
                   "mntr", "RGB ", "XYZ "),
       {"rTRC", "gTRC", "bTRC"}},
      {"gray",
       makeProfile({{"kTRC", paraBlock(1, {2.2, 1.05, -0.05})}}, "mntr", "GRAY", "Lab "),
       {"kTRC"}},
  };
  constexpr unsigned N = 65536;
  constexpr unsigned EXPAND = csICCmftInterpolator::EXPAND_AFTER;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded p(c.profile);
    const unsigned nIn = unsigned(c.curves.size());
    std::vector<uint16_t> in(size_t(N) * nIn);
    for (size_t q = 0; q < N; ++q)
      for (unsigned k = 0; k < nIn; ++k) in[q * nIn + k] = uint16_t(q * (2 * k + 1) + 501 * k);
    auto convert = [&](bool pieces, std::vector<uint16_t>* out) {
      csICCProfileConverter conv(p.get(), 0, 0, 0);
      ASSERT_EQ(conv.prepare(), 0) << logAsText();
      ASSERT_TRUE(conv.usesMatrixTRC() || conv.usesGrayTRC());
      std::vector<uint16_t> scratch = in;
      out->assign(size_t(N) * 3, 0);
      if (!pieces) {
        EXPECT_EQ(conv.convert(scratch.data(), out->data(), N, 0, 0), 0);
        return;
      }
      const unsigned sizes[] = {700, EXPAND - 700 - 1, 20000, N - EXPAND + 1 - 20000};
      unsigned done = 0;
      for (unsigned size : sizes) {
        EXPECT_EQ(conv.convert(scratch.data() + size_t(done) * nIn, out->data() + size_t(done) * 3,
                               size, 0, 0),
                  0);
        done += size;
      }
    };
    std::vector<uint16_t> inPieces, whole;
    convert(true, &inPieces);
    convert(false, &whole);
    const auto d = std::mismatch(inPieces.begin(), inPieces.end(), whole.begin());
    EXPECT_TRUE(d.first == inPieces.end()) << "element " << (d.first - inPieces.begin()) << ": "
                                           << *d.first << " against " << *d.second;
    // The curves alone: the values the conversion took are the tags' own.
    csICCProfileConverter conv(p.get(), 0, 0, 0);
    ASSERT_EQ(conv.prepare(), 0);
    for (unsigned k = 0; k < nIn; ++k) {
      csICCToneCurve curve;
      ASSERT_TRUE(curve.borrow(
          p.get()->tagTable().findTag(readSig(reinterpret_cast<const uint8_t*>(c.curves[k])))));
      std::vector<uint16_t> every(N), own(N), direct(N);
      for (unsigned v = 0; v < N; ++v) every[v] = uint16_t(v);
      ASSERT_EQ(curve.evaluate(every.data(), own.data(), N), 0);
      ASSERT_EQ(curve.evaluateDirect(every.data(), direct.data(), N), 0);
      EXPECT_EQ(direct, own) << c.curves[k];
    }
  }
}

}  // namespace
