#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "csICCPCS.h"

namespace {

constexpr double kWhiteX = 96.4202880859375;   // float nearest to 96.42029
constexpr double kWhiteZ = 82.49053955078125;  // float nearest to 82.49054

// ---------------------------------------------------------------------------
// Floating-point conversions

TEST(PCS, XyzToLabOfWhiteAndBlack) {
  double white[3] = {kWhiteX, 100.0, kWhiteZ};
  double lab[3];
  xyzToLab(white, lab, 1);
  EXPECT_NEAR(lab[0], 100.0, 1e-12);
  EXPECT_NEAR(lab[1], 0.0, 1e-12);
  EXPECT_NEAR(lab[2], 0.0, 1e-12);
  // The rounded decimal whites are within a few millionths of the white.
  double decimal[3] = {96.42029, 100.0, 82.49054};
  xyzToLab(decimal, lab, 1);
  EXPECT_NEAR(lab[0], 100.0, 1e-9);
  EXPECT_NEAR(lab[1], 0.0, 1e-4);
  EXPECT_NEAR(lab[2], 0.0, 1e-4);

  double black[3] = {0, 0, 0};
  xyzToLab(black, lab, 1);
  EXPECT_NEAR(lab[0], 0.0, 1e-12);
  EXPECT_NEAR(lab[1], 0.0, 1e-12);
  EXPECT_NEAR(lab[2], 0.0, 1e-12);
}

TEST(PCS, LabToXyzMidGrayAndBelowTheLinearThreshold) {
  double lab[3] = {50, 0, 0};
  double xyz[3];
  labToXYZ(lab, xyz, 1);
  EXPECT_NEAR(xyz[1], 18.418651851244416, 1e-9);
  EXPECT_NEAR(xyz[0], 0.18418651851244416 * kWhiteX, 1e-9);
  EXPECT_NEAR(xyz[2], 0.18418651851244416 * kWhiteZ, 1e-9);

  double dark[3] = {8, 0, 0};  // fy = 0.2069, its cube below the threshold
  labToXYZ(dark, xyz, 1);
  EXPECT_NEAR(xyz[1], 0.8856451679035631, 1e-12);
  EXPECT_NEAR(xyz[1], 8.0 / 903.2962962962963 * 100.0, 1e-12);
}

TEST(PCS, CieFunctionsTestTheCubeNotF) {
  EXPECT_DOUBLE_EQ(csCIEF(1.0), 1.0);
  EXPECT_DOUBLE_EQ(csCIEF(0.0), 0.13793103448275862);
  EXPECT_DOUBLE_EQ(csCIEF(0.008856451679035631),
                   7.787037037037037 * 0.008856451679035631 + 0.13793103448275862);
  EXPECT_DOUBLE_EQ(csCIEG(1.0), 1.0);
  // f = 0.2: f^3 = 0.008 is below the threshold, so the linear branch.
  EXPECT_DOUBLE_EQ(csCIEG(0.2), (0.2 - 0.13793103448275862) / 7.787037037037037);
  // f = 0.21: f^3 = 0.009261 is above.
  EXPECT_DOUBLE_EQ(csCIEG(0.21), 0.21 * 0.21 * 0.21);
}

// Little CMS computes the same CIE functions; given our white it must agree.
TEST(PCS, AgreesWithLittleCmsForOurWhite) {
  const cmsCIEXYZ white = {kWhiteX / 100.0, 1.0, kWhiteZ / 100.0};
  double maxLab = 0, maxXyz = 0;
  for (double X = 0; X <= 120; X += 7.3)
    for (double Y = 0; Y <= 110; Y += 3.1)
      for (double Z = 0; Z <= 110; Z += 6.7) {
        double xyz[3] = {X, Y, Z}, lab[3];
        xyzToLab(xyz, lab, 1);
        cmsCIEXYZ in = {X / 100, Y / 100, Z / 100};
        cmsCIELab ref;
        cmsXYZ2Lab(&white, &ref, &in);
        maxLab = std::max({maxLab, std::fabs(lab[0] - ref.L), std::fabs(lab[1] - ref.a),
                           std::fabs(lab[2] - ref.b)});
      }
  for (double L = 0; L <= 100; L += 2.5)
    for (double a = -128; a <= 127; a += 8.5)
      for (double b = -128; b <= 127; b += 8.5) {
        double lab[3] = {L, a, b}, xyz[3];
        labToXYZ(lab, xyz, 1);
        cmsCIELab in = {L, a, b};
        cmsCIEXYZ ref;
        cmsLab2XYZ(&white, &ref, &in);
        maxXyz = std::max({maxXyz, std::fabs(xyz[0] - 100 * ref.X), std::fabs(xyz[1] - 100 * ref.Y),
                           std::fabs(xyz[2] - 100 * ref.Z)});
      }
  EXPECT_LT(maxLab, 1e-9);
  EXPECT_LT(maxXyz, 1e-9);
}

TEST(PCS, SixteenBitDoubleEncodings) {
  // Lab (50, 20, -30) in both encodings gives the same XYZ16.
  const double L = 50, a = 20, b = -30;
  double v4[3] = {L * 655.35, (a + 128) * 257, (b + 128) * 257};
  double v2[3] = {L * 652.8, (a + 128) * 256, (b + 128) * 256};
  double x4[3], x2[3];
  lab16v4ToXYZ16(v4, x4, 1);
  lab16v2ToXYZ16(v2, x2, 1);
  double lab[3] = {L, a, b}, xyz[3];
  labToXYZ(lab, xyz, 1);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(x4[c], x2[c], 1e-9);
  }
  // XYZ16 is XYZ (Y = 100) times 327.68, with the XYZ16 white.
  EXPECT_NEAR(x4[1], xyz[1] * 327.68, 1e-9);
  EXPECT_NEAR(x4[0], xyz[0] / kWhiteX * 31595, 1e-9);
  EXPECT_NEAR(x4[2], xyz[2] / kWhiteZ * 27030.5, 1e-9);

  // And back.
  double r4[3], r2[3];
  xyz16ToLab16v4(x4, r4, 1);
  xyz16ToLab16v2(x4, r2, 1);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(r4[c], v4[c], 1e-7);
    EXPECT_NEAR(r2[c], v2[c], 1e-7);
  }

  // White in XYZ16 is L16 65535 / 65280 and neutral a, b.
  double w[3] = {31595, 32768, 27030.5};
  xyz16ToLab16v4(w, r4, 1);
  xyz16ToLab16v2(w, r2, 1);
  EXPECT_NEAR(r4[0], 65535, 1e-9);
  EXPECT_NEAR(r4[1], 32896, 1e-9);
  EXPECT_NEAR(r4[2], 32896, 1e-9);
  EXPECT_NEAR(r2[0], 65280, 1e-9);
  EXPECT_NEAR(r2[1], 32768, 1e-9);
  EXPECT_NEAR(r2[2], 32768, 1e-9);
  // No clamping: beyond-range values pass through.
  double over[3] = {70000, 70000, 70000};
  xyz16ToLab16v4(over, r4, 1);
  EXPECT_GT(r4[0], 65535);
}

TEST(PCS, InterleavedStridesInPlaceAndPlanarAgree) {
  // Five pixels with stride 4 (a fourth, untouched element each).
  std::vector<double> buf = {10, 30, 40, -1, 20, 50, 60, -2, 30, 70,
                             80, -3, 40, 90, 20, -4, 50, 10, 5,  -5};
  std::vector<double> expected(15);
  std::vector<double> dense;
  for (int i = 0; i < 5; ++i)
    for (int c = 0; c < 3; ++c) dense.push_back(buf[4 * i + c] * 700);
  std::vector<double> planarIn[3], planarOut[3];
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 5; ++i) planarIn[c].push_back(dense[3 * i + c]);
    planarOut[c].resize(5);
  }
  xyz16ToLab16v4(dense.data(), expected.data(), 5);  // stride 0 means 3
  xyz16ToLab16v4(planarIn[0].data(), planarIn[1].data(), planarIn[2].data(), planarOut[0].data(),
                 planarOut[1].data(), planarOut[2].data(), 5);
  for (int i = 0; i < 5; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(planarOut[c][i], expected[3 * i + c]);

  std::vector<double> strided(20);
  for (int i = 0; i < 5; ++i) {
    for (int c = 0; c < 3; ++c) strided[4 * i + c] = dense[3 * i + c];
    strided[4 * i + 3] = -(i + 1);
  }
  xyz16ToLab16v4(strided.data(), strided.data(), 5, 4, 4);  // in place
  for (int i = 0; i < 5; ++i) {
    for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(strided[4 * i + c], expected[3 * i + c]);
    EXPECT_EQ(strided[4 * i + 3], -(i + 1));
  }
  // Count 0 and null buffers do nothing.
  xyz16ToLab16v4(strided.data(), strided.data(), 0);
  xyz16ToLab16v4(nullptr, strided.data(), 3);
  labToXYZ(static_cast<const double*>(nullptr), nullptr, 3);
}

TEST(PCS, PlanarForms) {
  double L[2] = {65535, 30000}, A[2] = {32896, 20000}, B[2] = {32896, 50000};
  double X[2], Y[2], Z[2];
  lab16v4ToXYZ16(L, A, B, X, Y, Z, 2);
  EXPECT_NEAR(X[0], 31595, 1e-9);
  EXPECT_NEAR(Y[0], 32768, 1e-9);
  EXPECT_NEAR(Z[0], 27030.5, 1e-9);
  double in[3] = {30000, 20000, 50000}, out[3];
  lab16v4ToXYZ16(in, out, 1);
  EXPECT_DOUBLE_EQ(X[1], out[0]);
  EXPECT_DOUBLE_EQ(Y[1], out[1]);
  EXPECT_DOUBLE_EQ(Z[1], out[2]);

  double L2[1] = {65280}, A2[1] = {32768}, B2[1] = {32768};
  lab16v2ToXYZ16(L2, A2, B2, X, Y, Z, 1);
  EXPECT_NEAR(X[0], 31595, 1e-9);
  double Lo[1], Ao[1], Bo[1];
  double Xi[1] = {31595}, Yi[1] = {32768}, Zi[1] = {27030.5};
  xyz16ToLab16v2(Xi, Yi, Zi, Lo, Ao, Bo, 1);
  EXPECT_NEAR(Lo[0], 65280, 1e-9);
  EXPECT_NEAR(Ao[0], 32768, 1e-9);
  xyz16ToLab16v4(Xi, Yi, Zi, Lo, Ao, Bo, 1);
  EXPECT_NEAR(Lo[0], 65535, 1e-9);
  EXPECT_NEAR(Bo[0], 32896, 1e-9);
}

// ---------------------------------------------------------------------------
// Re-encoding and scaling

TEST(PCS, Lab16ReEncodingEdgeCases) {
  uint16_t v2[9] = {0xFF00, 0x8000, 0x0000, 0xFF01, 0xFFFF, 0xFF80, 0x0100, 0x7FFF, 0x4000};
  uint16_t v4[9];
  lab16v2ToV4(v2, v4, 3);
  EXPECT_EQ(v4[0], 0xFFFF);
  EXPECT_EQ(v4[1], 0x8080);
  EXPECT_EQ(v4[2], 0x0000);
  EXPECT_EQ(v4[3], 0xFFFF);
  EXPECT_EQ(v4[4], 0xFFFF);
  EXPECT_EQ(v4[5], 0xFFFF);
  EXPECT_EQ(v4[6], 0x0101);
  EXPECT_EQ(v4[7], (0x7FFFu * 65792u + 32768u) >> 16);
  EXPECT_EQ(v4[8], (0x4000u * 65792u + 32768u) >> 16);

  uint16_t back[3] = {0xFFFF, 0x8080, 0x0000};
  lab16v4ToV2(back, back, 1);  // in place
  EXPECT_EQ(back[0], 0xFF00);
  EXPECT_EQ(back[1], 0x8000);
  EXPECT_EQ(back[2], 0x0000);

  // v2 -> v4 -> v2 moves no code by more than one (the two roundings of
  // the specified formulas do not always cancel: 32640 -> 32768 -> 32641).
  for (uint32_t v = 0; v <= 0xFF00; ++v) {
    uint16_t p[3] = {uint16_t(v), uint16_t(v), uint16_t(v)}, q[3], r[3];
    lab16v2ToV4(p, q, 1);
    lab16v4ToV2(q, r, 1);
    ASSERT_LE(std::abs(int(r[0]) - int(v)), 1) << v;
  }
  uint16_t mid[3] = {32640, 32640, 32640}, midV4[3], midBack[3];
  lab16v2ToV4(mid, midV4, 1);
  lab16v4ToV2(midV4, midBack, 1);
  EXPECT_EQ(midV4[0], 32768);
  EXPECT_EQ(midBack[0], 32641);

  double d[3] = {65535, 32896, 0}, e[3];
  lab16v4ToV2(d, e, 1);
  EXPECT_DOUBLE_EQ(e[0], 65280);
  EXPECT_NEAR(e[1], 32896.0 * 65280 / 65535, 1e-9);
  lab16v2ToV4(e, d, 1);
  EXPECT_NEAR(d[0], 65535, 1e-9);
  EXPECT_NEAR(d[1], 32896, 1e-9);
  EXPECT_DOUBLE_EQ(d[2], 0);
}

TEST(PCS, ScaleXYZ16Saturates) {
  uint16_t in[6] = {1000, 65535, 40000, 0, 1, 32768};
  uint16_t out[6];
  scaleXYZ16(in, out, 2, 0, 0, 0x8000, 0x8000, 0x8000);
  EXPECT_EQ(out[0], 500);
  EXPECT_EQ(out[1], 32768);  // a factor <= 1.0 scales 65535 like any other value
  EXPECT_EQ(out[2], 20000);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 1);  // (32768 + 32768) >> 16
  EXPECT_EQ(out[5], 16384);

  scaleXYZ16(in, out, 2, 0, 0, 0x20000, 0x20000, 0x20000);
  EXPECT_EQ(out[0], 2000);
  EXPECT_EQ(out[1], 65535);
  EXPECT_EQ(out[2], 65535);  // 40000 is above 0xFFFFFFFF / 0x20000 = 32767
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 2);
  EXPECT_EQ(out[5], 65535);

  // Different factors per channel; 1.0 leaves everything unchanged.
  uint16_t px[3] = {30000, 30000, 30000};
  scaleXYZ16(px, px, 1, 0, 0, 65536, 0x18000, 0);
  EXPECT_EQ(px[0], 30000);
  EXPECT_EQ(px[1], 45000);
  EXPECT_EQ(px[2], 0);
  // A factor just above 1.0 uses the quotient limit.
  uint16_t big[3] = {65534, 65535, 65535};
  scaleXYZ16(big, big, 1, 0, 0, 65537, 65537, 65536);
  EXPECT_EQ(big[0], 65535);
  EXPECT_EQ(big[1], 65535);
  EXPECT_EQ(big[2], 65535);
}

// Every value scales alike, 65535 included, so a saturated component is
// scaled with its neighbours and the pixel keeps its proportions; only a
// product beyond 65535 saturates.
TEST(PCS, ScaleXYZ16ScalesEveryValue) {
  struct Case {
    const char* name;
    uint16_t in[3];
    uint32_t k[3];
    uint16_t expect[3];
  } cases[] = {
      {"halved with its neighbour; 1.0 keeps 65535",
       {65535, 65534, 65535},
       {0x8000, 0x8000, 65536},
       {32768, 32767, 65535}},
      {"just below 1.0, the smallest and 0", {65535, 65535, 65535}, {0xFFFF, 1, 0}, {65534, 1, 0}},
      {"2.0 saturates only beyond 65535",
       {32767, 32768, 32767},
       {0x20000, 0x20000, 0x20000},
       {65534, 65535, 65534}},
  };
  for (const Case& c : cases) {
    uint16_t px[3] = {c.in[0], c.in[1], c.in[2]};
    scaleXYZ16(px, px, 1, 0, 0, c.k[0], c.k[1], c.k[2]);
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(px[ch], c.expect[ch]) << c.name << ", channel " << ch;
  }
}

TEST(PCS, ScaleXYZDouble) {
  double p[6] = {1, 2, 3, 4, 5, 6};
  scaleXYZ(p, p, 2, 0, 0, 2.0, 0.5, -1.0);
  EXPECT_DOUBLE_EQ(p[0], 2);
  EXPECT_DOUBLE_EQ(p[1], 1);
  EXPECT_DOUBLE_EQ(p[2], -3);
  EXPECT_DOUBLE_EQ(p[3], 8);
  double x[1] = {10}, y[1] = {20}, z[1] = {30}, ox[1], oy[1], oz[1];
  scaleXYZ(x, y, z, ox, oy, oz, 1, 0.1, 0.2, 0.3);
  EXPECT_DOUBLE_EQ(ox[0], 1);
  EXPECT_DOUBLE_EQ(oy[0], 4);
  EXPECT_NEAR(oz[0], 9, 1e-12);
}

TEST(PCS, ScaleBlackPoint) {
  const double ys = 1000, yd = 200;
  // The source black (ys times the white, per channel) goes to the destination
  // black, and the white stays.
  double p[6] = {ys * 31595 / 32768, ys, ys * 27030.5 / 32768, 31595, 32768, 27030.5};
  double q[6];
  scaleBlackPoint(p, q, 2, 0, 0, ys, yd);
  EXPECT_NEAR(q[0], yd * 31595 / 32768, 1e-9);
  EXPECT_NEAR(q[1], yd, 1e-9);
  EXPECT_NEAR(q[2], yd * 27030.5 / 32768, 1e-9);
  EXPECT_NEAR(q[3], 31595, 1e-9);
  EXPECT_NEAR(q[4], 32768, 1e-9);
  EXPECT_NEAR(q[5], 27030.5, 1e-9);

  double X[1] = {p[0]}, Y[1] = {p[1]}, Z[1] = {p[2]}, oX[1], oY[1], oZ[1];
  scaleBlackPoint(X, Y, Z, oX, oY, oZ, 1, ys, yd);
  EXPECT_DOUBLE_EQ(oX[0], q[0]);
  EXPECT_DOUBLE_EQ(oY[0], q[1]);
  EXPECT_DOUBLE_EQ(oZ[0], q[2]);

  // uint16: clamped to 0..65535, converted toward zero.
  uint16_t u[9] = {0, 0, 0, 65535, 65535, 65535, 16384, 16384, 16384};
  uint16_t v[9];
  scaleBlackPoint(u, v, 3, 0, 0, uint16_t(1000), uint16_t(0));
  // 0 lies below the source black: mapped below zero, clamped to 0.
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 0);
  EXPECT_EQ(v[3], 65535);
  double d[3] = {16384, 16384, 16384}, e[3];
  scaleBlackPoint(d, e, 1, 0, 0, 1000, 0);
  EXPECT_EQ(v[6], uint16_t(e[0]));
  EXPECT_EQ(v[7], uint16_t(e[1]));
  EXPECT_EQ(v[8], uint16_t(e[2]));
  // Raising the black lifts 0 to the destination black.
  scaleBlackPoint(u, v, 1, 0, 0, uint16_t(0), uint16_t(2000));
  EXPECT_EQ(v[1], 2000);
  EXPECT_EQ(v[0], uint16_t(2000.0 * 31595 / 32768));
}

// ---------------------------------------------------------------------------
// Table-driven conversions

TEST(PCSFast, XyzToLabWhiteAndBlack) {
  uint16_t in[6] = {31595, 32768, 27030, 0, 0, 0};
  uint16_t out[6];
  xyz16ToLab16v4Fast(in, out, 2);
  EXPECT_TRUE(pcsFastTablesBuilt());
  EXPECT_EQ(out[0], 65535);
  EXPECT_EQ(out[1], 32896);
  EXPECT_EQ(out[2], 32896);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 32896);
  EXPECT_EQ(out[5], 32896);

  xyz16ToLab16v2Fast(in, out, 2);
  EXPECT_EQ(out[0], 65280);
  EXPECT_EQ(out[1], 32768);
  EXPECT_EQ(out[2], 32768);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 32768);
  EXPECT_EQ(out[5], 32768);

  // Far beyond the white everything saturates.
  uint16_t hot[3] = {65535, 65535, 65535};
  xyz16ToLab16v4Fast(hot, hot, 1);
  EXPECT_EQ(hot[0], 65535);
}

TEST(PCSFast, LabToXyzWhiteAndUnderflow) {
  uint16_t in[3] = {65535, 32896, 32896};
  uint16_t out[3];
  lab16v4ToXYZ16Fast(in, out, 1);
  EXPECT_NEAR(out[0], 31595, 1);
  EXPECT_EQ(out[1], 32768);
  EXPECT_NEAR(out[2], 27031, 1);

  uint16_t v2white[3] = {65280, 32768, 32768};
  lab16v2ToXYZ16Fast(v2white, out, 1);
  EXPECT_NEAR(out[0], 31595, 1);
  EXPECT_NEAR(out[1], 32768, 1);
  EXPECT_NEAR(out[2], 27031, 1);

  // L 0 and a, b -128: the index of x runs below 0 and is set to 0. Without
  // that rule it would wrap to 60852, whose table value is far above white.
  uint16_t zero[3] = {0, 0, 0};
  lab16v2ToXYZ16Fast(zero, out, 1);
  EXPECT_EQ(out[0], 0);
  lab16v4ToXYZ16Fast(zero, out, 1);
  EXPECT_EQ(out[0], 0);

  // Strongly positive b at L 0: z runs below 0 and is set to 0.
  uint16_t blue[3] = {0, 32896, 65535};
  lab16v4ToXYZ16Fast(blue, out, 1);
  EXPECT_EQ(out[2], 0);
}

uint16_t clampRound(double v) {
  if (!(v > 0)) return 0;
  if (v >= 65535) return 65535;
  return uint16_t(std::floor(v + 0.5));
}

struct DiffStats {
  int maxDiff[3] = {0, 0, 0};
  uint16_t worst[3][3] = {};
  long samples = 0;
  void add(const uint16_t* in, const uint16_t* fast, const double* exact) {
    ++samples;
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(int(fast[c]) - int(clampRound(exact[c])));
      if (d > maxDiff[c]) {
        maxDiff[c] = d;
        for (int k = 0; k < 3; ++k) worst[c][k] = in[k];
      }
    }
  }
  int overall() const { return std::max({maxDiff[0], maxDiff[1], maxDiff[2]}); }
  std::string text(const char* name, const char* ch) const {
    char buf[400];
    std::snprintf(buf, sizeof buf,
                  "%s over %ld samples: largest difference in code values %c %d (at %u %u %u), "
                  "%c %d (at %u %u %u), %c %d (at %u %u %u)",
                  name, samples, ch[0], maxDiff[0], worst[0][0], worst[0][1], worst[0][2], ch[1],
                  maxDiff[1], worst[1][0], worst[1][1], worst[1][2], ch[2], maxDiff[2], worst[2][0],
                  worst[2][1], worst[2][2]);
    return buf;
  }
};

constexpr int kSteps = 128;       // 129^3 grid points of the 16-bit cube, both ends included
constexpr int kRandom = 1000000;  // and a million random points (fixed seed)

uint16_t gridValue(int k) { return uint16_t((65535L * k + kSteps / 2) / kSteps); }

// The sample of the cube: the grid, then the random points.
const std::vector<uint16_t>& cubeSample() {
  static std::vector<uint16_t> points;
  if (points.empty()) {
    for (int i = 0; i <= kSteps; ++i)
      for (int j = 0; j <= kSteps; ++j)
        for (int k = 0; k <= kSteps; ++k) {
          points.push_back(gridValue(i));
          points.push_back(gridValue(j));
          points.push_back(gridValue(k));
        }
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<int> code(0, 65535);
    for (int n = 0; n < 3 * kRandom; ++n) points.push_back(uint16_t(code(random)));
  }
  return points;
}

// Runs the fast form and the double form over the sample (restricted by
// `keep`) and collects the differences of the fast result from the rounded,
// clamped double result.
template <typename Fast, typename Exact, typename Keep>
DiffStats compareOverCube(Fast fast, Exact exact, Keep keep) {
  DiffStats stats;
  const std::vector<uint16_t>& points = cubeSample();
  std::vector<uint16_t> in, out;
  in.reserve(points.size());
  for (size_t p = 0; p < points.size(); p += 3)
    if (keep(&points[p])) in.insert(in.end(), &points[p], &points[p] + 3);
  const int n = int(in.size() / 3);
  out.assign(in.size(), 0);
  std::vector<double> din(in.begin(), in.end());
  std::vector<double> dout(in.size(), 0.0);
  fast(in.data(), out.data(), n);
  exact(din.data(), dout.data(), n);
  for (int p = 0; p < n; ++p) stats.add(&in[3 * p], &out[3 * p], &dout[3 * p]);
  return stats;
}

void report(const std::string& key, const DiffStats& s, const char* name, const char* ch) {
  const std::string text = s.text(name, ch);
  std::printf("[ PCS fast ] %s\n", text.c_str());
  ::testing::Test::RecordProperty(key, s.overall());
}

auto all = [](const uint16_t*) { return true; };
// XYZ16 inputs that the fast path does not clip on entry (X and Z within the
// scaled table range).
auto xyzDomain = [](const uint16_t* p) { return p[0] <= 63189 && p[2] <= 54060; };

TEST(PCSFast, XyzToLab16v4AgainstDouble) {
  auto fast = [](const uint16_t* i, uint16_t* o, int n) { xyz16ToLab16v4Fast(i, o, n); };
  auto exact = [](const double* i, double* o, int n) { xyz16ToLab16v4(i, o, n); };
  const DiffStats inDomain = compareOverCube(fast, exact, xyzDomain);
  report("maxDiffXyzToLab16v4", inDomain, "xyz16ToLab16v4Fast, X <= 63189, Z <= 54060", "Lab");
  const DiffStats whole = compareOverCube(fast, exact, all);
  report("maxDiffXyzToLab16v4Whole", whole, "xyz16ToLab16v4Fast, whole cube", "Lab");
  // Measured: L 2, a 16, b 7. The a and b errors come from the integer index
  // of the scaled X and Z near black, where F is linear and one index step is
  // about 30 code values of a (0.12 in a*).
  EXPECT_LE(inDomain.maxDiff[0], 2);
  EXPECT_LE(inDomain.maxDiff[1], 16);
  EXPECT_LE(inDomain.maxDiff[2], 8);
}

TEST(PCSFast, XyzToLab16v2AgainstDouble) {
  auto fast = [](const uint16_t* i, uint16_t* o, int n) { xyz16ToLab16v2Fast(i, o, n); };
  auto exact = [](const double* i, double* o, int n) { xyz16ToLab16v2(i, o, n); };
  const DiffStats inDomain = compareOverCube(fast, exact, xyzDomain);
  report("maxDiffXyzToLab16v2", inDomain, "xyz16ToLab16v2Fast, X <= 63189, Z <= 54060", "Lab");
  const DiffStats whole = compareOverCube(fast, exact, all);
  report("maxDiffXyzToLab16v2Whole", whole, "xyz16ToLab16v2Fast, whole cube", "Lab");
  // Measured: L 2, a 16, b 7. The a and b errors come from the integer index
  // of the scaled X and Z near black, where F is linear and one index step is
  // about 30 code values of a (0.12 in a*).
  EXPECT_LE(inDomain.maxDiff[0], 2);
  EXPECT_LE(inDomain.maxDiff[1], 16);
  EXPECT_LE(inDomain.maxDiff[2], 8);
}

TEST(PCSFast, Lab16v4ToXyzAgainstDouble) {
  auto fast = [](const uint16_t* i, uint16_t* o, int n) { lab16v4ToXYZ16Fast(i, o, n); };
  auto exact = [](const double* i, double* o, int n) { lab16v4ToXYZ16(i, o, n); };
  const DiffStats whole = compareOverCube(fast, exact, all);
  report("maxDiffLab16v4ToXyz", whole, "lab16v4ToXYZ16Fast, whole cube", "XYZ");
  // Measured: at most 6 code values (of 32768 for 1.0) on any channel.
  EXPECT_LE(whole.overall(), 6);
}

TEST(PCSFast, Lab16v2ToXyzAgainstDouble) {
  auto fast = [](const uint16_t* i, uint16_t* o, int n) { lab16v2ToXYZ16Fast(i, o, n); };
  auto exact = [](const double* i, double* o, int n) { lab16v2ToXYZ16(i, o, n); };
  const DiffStats whole = compareOverCube(fast, exact, all);
  report("maxDiffLab16v2ToXyz", whole, "lab16v2ToXYZ16Fast, whole cube", "XYZ");
  // Measured: at most 6 code values (of 32768 for 1.0) on any channel.
  EXPECT_LE(whole.overall(), 6);
}

}  // namespace
