// Display colours of Lab values, against Little CMS (its built-in sRGB
// profile, relative colorimetric from its D50 Lab profile): colours inside
// sRGB agree to a fraction of an 8-bit step; outside they are clipped.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <random>

#include "LabToSrgb.h"

TEST(LabToSrgb, KnownColours) {
  // -1: not checked (colours on or beyond the edge of sRGB).
  const struct {
    double lab[3];
    int r, g, b;
    int clipped;
  } cases[] = {
      {{100, 0, 0}, 255, 255, 255, 0},         // paper white is display white
      {{0, 0, 0}, 0, 0, 0, 0},                 // black
      {{50, 0, 0}, 119, 119, 119, 0},          // neutral stays neutral
      {{54.29, 80.81, 69.89}, 255, 0, 0, -1},  // sRGB red (D50 Lab, Bradford)
      {{50, 100, 0}, 255, 0, -1, 1},           // beyond sRGB: clipped
      {{110, 0, 0}, 255, 255, 255, 1},         // brighter than white
      {{50, 0, -200}, 0, -1, 255, 1},          // far beyond blue
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lab[0] << " " << c.lab[1] << " " << c.lab[2]);
    const SrgbColor s = labToSrgb8(c.lab[0], c.lab[1], c.lab[2]);
    const int got[3] = {s.r, s.g, s.b}, want[3] = {c.r, c.g, c.b};
    for (int k = 0; k < 3; ++k) {
      if (want[k] >= 0) {
        EXPECT_NEAR(got[k], want[k], 1) << "channel " << k;
      }
    }
    if (c.clipped >= 0) {
      EXPECT_EQ(s.clipped, c.clipped == 1);
    }
  }
}

TEST(LabToSrgb, AgreesWithLittleCmsInsideSrgb) {
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL,
                                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  ASSERT_NE(toLab, nullptr);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.02, 0.98);
  double worst = 0;
  for (int i = 0; i < 20000; ++i) {
    const double rgb[3] = {u(rng), u(rng), u(rng)};
    cmsCIELab l;
    cmsDoTransform(toLab, rgb, &l, 1);
    double back[3];
    EXPECT_FALSE(labToSrgb(l.L, l.a, l.b, back));
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(back[c] - rgb[c]));
  }
  EXPECT_LT(worst, 0.5 / 255);
  std::printf("[ figures  ] sRGB -> Lab (Little CMS) -> sRGB: worst %.2g of full scale\n", worst);
  cmsDeleteTransform(toLab);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
}
