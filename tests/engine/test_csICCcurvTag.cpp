#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "SystemProfiles.h"
#include "csICCLog.h"
#include "csICCcurvTag.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 'curv' block with the given count and 16-bit words from offset 12.
Bytes curvBlock(uint32_t count, const std::vector<uint16_t>& words) {
  Bytes b(12 + 2 * words.size(), 0);
  std::memcpy(b.data(), "curv", 4);
  writeU32(b.data() + 8, count);
  for (size_t i = 0; i < words.size(); ++i) writeU16(b.data() + 12 + 2 * i, words[i]);
  return b;
}

Bytes tableCurve(const std::vector<uint16_t>& entries) {
  return curvBlock(static_cast<uint32_t>(entries.size()), entries);
}

std::unique_ptr<csICCcurvTag> curveFrom(const Bytes& b) {
  return std::make_unique<csICCcurvTag>(makeSig("rTRC"), static_cast<uint32_t>(b.size()), b.data());
}

class CurvTag : public ::testing::Test {
 protected:
  void SetUp() override { clearLog(); }
};

TEST_F(CurvTag, AcceptsOrRefusesBlocksAtConstruction) {
  Bytes longTable = curvBlock(65535, std::vector<uint16_t>(65535, 7));
  Bytes tooMany = curvBlock(65536, std::vector<uint16_t>(65536, 7));
  Bytes shortTable = curvBlock(3, {0, 100});
  Bytes shortGamma = curvBlock(1, {0x0233});
  shortGamma.pop_back();
  Bytes noCount = curvBlock(0, {});
  noCount.resize(11);
  Bytes para = curvBlock(0, {});
  std::memcpy(para.data(), "para", 4);
  Bytes paddedGamma = curvBlock(1, {0x0233, 0});
  Bytes hugeCount = curvBlock(0xFFFFFFFFu, {1, 2, 3});

  struct Case {
    const char* name;
    Bytes block;
    bool valid;
    bool identity;
    bool gamma;
    uint32_t entries;
    const char* logTitle;  // the one entry expected, or null for none
    int logLevel;
  } cases[] = {
      {"count 0 is the identity", curvBlock(0, {}), true, true, true, 0, nullptr, 0},
      {"count 0 with padding", curvBlock(0, {0, 0}), true, true, true, 0, nullptr, 0},
      {"gamma 1.0", curvBlock(1, {0x0100}), true, true, true, 1, nullptr, 0},
      {"gamma 2.2", curvBlock(1, {0x0233}), true, false, true, 1, nullptr, 0},
      {"gamma padded to 16 bytes", paddedGamma, true, false, true, 1, nullptr, 0},
      {"gamma 0", curvBlock(1, {0}), true, true, true, 1, "bad gamma", LOG_WARNING},
      {"two-entry table", tableCurve({0, 65535}), true, false, false, 2, nullptr, 0},
      {"65535 entries", longTable, true, false, false, 65535, nullptr, 0},
      {"65536 entries", tooMany, false, false, false, 65536, "corrupt tag data", LOG_ERROR},
      {"count 0xFFFFFFFF", hugeCount, false, false, false, 0xFFFFFFFFu, "corrupt tag data",
       LOG_ERROR},
      {"3 entries in 16 bytes", shortTable, false, false, false, 3, "corrupt tag data", LOG_ERROR},
      {"gamma in 13 bytes", shortGamma, false, false, false, 1, "corrupt tag data", LOG_ERROR},
      {"11 bytes", noCount, false, false, false, 0, "corrupt tag data", LOG_ERROR},
      {"para block", para, false, false, false, 0, "wrong tag type", LOG_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    auto curve = curveFrom(c.block);
    EXPECT_EQ(curve->isValid(), c.valid);
    EXPECT_EQ(curve->size(), c.block.size()) << "the bytes are kept either way";
    EXPECT_EQ(curve->numEntries(), c.entries);
    if (c.logTitle) {
      ASSERT_EQ(logCount(), 1u);
      EXPECT_STREQ(logTitle(0), c.logTitle);
      EXPECT_EQ(logLevel(0), c.logLevel);
    } else {
      EXPECT_EQ(logCount(), 0u) << logText(0);
    }
    if (!c.valid) {
      EXPECT_EQ(curve->forwardTable(), nullptr);
      EXPECT_EQ(curve->inverseTable(), nullptr);
      continue;
    }
    EXPECT_EQ(curve->isIdentity(), c.identity);
    EXPECT_EQ(curve->isGamma(), c.gamma);
    ASSERT_NE(curve->forwardTable(), nullptr);
    ASSERT_NE(curve->inverseTable(), nullptr);
    if (c.identity) {
      EXPECT_EQ(curve->gamma(), 1.0);
      for (uint32_t i = 0; i < 65536; i += 251) {
        EXPECT_EQ(curve->forwardTable()[i], i);
        EXPECT_EQ(curve->inverseTable()[i], i);
      }
    }
  }
}

TEST_F(CurvTag, RefusedCurveIsNeverEvaluated) {
  Bytes block = curvBlock(300, {1, 2, 3});
  auto curve = curveFrom(block);
  ASSERT_FALSE(curve->isValid());
  clearLog();
  uint16_t in[2] = {100, 200}, out[2] = {7, 7};
  double din[2] = {100, 200}, dout[2] = {7, 7};
  EXPECT_EQ(curve->evaluate(in, out, 2), -1);
  EXPECT_EQ(curve->evaluateInverse(in, out, 2), -1);
  EXPECT_EQ(curve->evaluate(din, dout, 2), -1);
  EXPECT_EQ(curve->evaluateInverse(din, dout, 2), -1);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 7);
  EXPECT_EQ(dout[0], 7);
  EXPECT_EQ(logCount(), 4u);
  EXPECT_STREQ(logTitle(0), "invalid tag");

  // A copy of a refused curve is refused as well.
  clearLog();
  csICCcurvTag copy(*curve);
  EXPECT_FALSE(copy.isValid());
  EXPECT_EQ(copy.size(), block.size());
}

TEST_F(CurvTag, GammaTablesFollowTheStoredValue) {
  auto curve = curveFrom(curvBlock(1, {0x0233}));
  const double g = 2.19921875;
  EXPECT_EQ(curve->gamma(), g);
  const uint16_t* fwd = curve->forwardTable();
  const uint16_t* inv = curve->inverseTable();
  EXPECT_EQ(fwd[32768], std::floor(std::pow(32768 / 65535.0, g) * 65535 + 0.5));
  for (uint32_t i : {0u, 1u, 255u, 4096u, 32768u, 60000u, 65535u}) {
    EXPECT_EQ(fwd[i], std::floor(std::pow(i / 65535.0, g) * 65535 + 0.5)) << i;
    EXPECT_EQ(inv[i], std::floor(std::pow(i / 65535.0, 1 / g) * 65535 + 0.5)) << i;
  }

  // The gamma constructor writes its own 14-byte block.
  clearLog();
  csICCcurvTag made(makeSig("gTRC"), 2.2);
  const uint8_t expected[14] = {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0, 1, 0x02, 0x33};
  ASSERT_EQ(made.size(), 14u);
  EXPECT_EQ(std::memcmp(made.data(), expected, 14), 0);
  EXPECT_EQ(made.signature(), makeSig("gTRC"));
  EXPECT_EQ(made.gamma(), g);
  EXPECT_EQ(std::memcmp(made.forwardTable(), fwd, 65536 * 2), 0);
  EXPECT_EQ(logCount(), 0u);

  struct Case {
    double gamma;
    uint16_t stored;
    bool identity;
    unsigned warnings;
  } cases[] = {
      {1.0, 0x0100, true, 0},     {0.0, 0x0000, true, 1},
      {-3.0, 0x0000, true, 1},    {std::numeric_limits<double>::quiet_NaN(), 0x0000, true, 1},
      {1000.0, 0xFFFF, false, 0}, {0.45, 0x0073, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gamma);
    clearLog();
    csICCcurvTag t(makeSig("kTRC"), c.gamma);
    EXPECT_EQ(readU16(t.data() + 12), c.stored);
    EXPECT_TRUE(t.isValid());
    EXPECT_EQ(t.isIdentity(), c.identity);
    EXPECT_EQ(logCount(), c.warnings);
    if (c.warnings) {
      EXPECT_STREQ(logTitle(0), "bad gamma");
      EXPECT_STREQ(logText(0), "gamma value in TRC is 0. continuing with 1.");
      EXPECT_EQ(t.gamma(), 1.0);
    }
  }
}

TEST_F(CurvTag, TableCurvesExpandAndInvert) {
  auto falling = curveFrom(tableCurve({65535, 0}));
  for (uint32_t i = 0; i < 65536; i += 97) {
    EXPECT_EQ(falling->forwardTable()[i], 65535 - i);
    EXPECT_EQ(falling->inverseTable()[i], 65535 - i);
  }
  auto knee = curveFrom(tableCurve({0, 65535, 65535}));
  EXPECT_EQ(knee->forwardTable()[32767], 65534);
  EXPECT_EQ(knee->forwardTable()[32768], 65535);
  EXPECT_EQ(knee->inverseTable()[65535], 32768) << "first input reaching the top";

  // Rising table that tops out at 60000: values above its top invert to 65535.
  auto capped = curveFrom(tableCurve({0, 60000}));
  const uint16_t* inv = capped->inverseTable();
  EXPECT_EQ(capped->forwardTable()[inv[60000]], 60000);
  EXPECT_LT(capped->forwardTable()[inv[60000] - 1], 60000);
  for (uint32_t k = 60001; k < 65536; k += 7) ASSERT_EQ(inv[k], 65535) << k;
}

TEST_F(CurvTag, SixteenBitEvaluationHonoursStrides) {
  auto curve = curveFrom(tableCurve({65535, 0}));
  // Three channels per pixel in, two per pixel out, as an interleaved caller
  // working on one channel would pass them.
  uint16_t in[9] = {0, 1, 2, 1000, 4, 5, 65535, 7, 8};
  uint16_t out[6] = {9, 9, 9, 9, 9, 9};
  ASSERT_EQ(curve->evaluate(in, out, 3, 3, 2), 0);
  const uint16_t expected[6] = {65535, 9, 64535, 9, 0, 9};
  EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);

  // Stride 0 means 1; in place works.
  uint16_t buf[3] = {0, 100, 65535};
  ASSERT_EQ(curve->evaluateInverse(buf, buf, 3, 0, 0), 0);
  EXPECT_EQ(buf[0], 65535);
  EXPECT_EQ(buf[1], 65435);
  EXPECT_EQ(buf[2], 0);

  // Null buffers are refused at the fatal level, an empty call is fine.
  clearLog();
  EXPECT_EQ(curve->evaluate(static_cast<const uint16_t*>(nullptr), out, 1), -1);
  EXPECT_EQ(logLevel(0), LOG_FATAL);
  EXPECT_EQ(curve->evaluate(static_cast<const uint16_t*>(nullptr), nullptr, 0), 0);
}

TEST_F(CurvTag, DoubleFormsBetweenAndBeyondCodes) {
  struct Case {
    const char* name;
    Bytes block;
    double x;
    double forward;  // evaluate
    double inverse;  // evaluateInverse; NaN: not checked
  };
  const double unchecked = std::numeric_limits<double>::quiet_NaN();
  const double g = 2.19921875;
  const Case cases[] = {
      // Table curves interpolate between the stored entries, not quantised,
      // and extrapolate along the end segments.
      {"table mid-cell", tableCurve({0, 1000, 65535}), 10000, 1000 * 20000 / 65535.0, unchecked},
      {"table below 0", tableCurve({0, 65535}), -6553.5, -6553.5, 0},
      {"table above 65535", tableCurve({0, 65535}), 70000, 70000, 65535},
      {"table at 65535", tableCurve({0, 65535}), 65535, 65535, 65535},
      {"table between inverse codes", tableCurve({0, 65535}), 100.25, 100.25, 100.25},
      {"falling inverse", tableCurve({65535, 0}), 100.25, 65434.75, 65434.75},
      // Gamma: forward rounds like the table and clamps; inverse is exact.
      {"gamma at 32768", curvBlock(1, {0x0233}), 32768,
       std::floor(std::pow(32768 / 65535.0, g) * 65535 + 0.5),
       std::pow(32768 / 65535.0, 1 / g) * 65535},
      {"gamma below 0", curvBlock(1, {0x0233}), -10, 0, 0},
      {"gamma above 65535", curvBlock(1, {0x0233}), 70000, 65535, 65535},
      // Identity copies, whatever the value.
      {"identity", curvBlock(0, {}), -12.5, -12.5, -12.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto curve = curveFrom(c.block);
    double out = 0;
    ASSERT_EQ(curve->evaluate(&c.x, &out, 1), 0);
    EXPECT_NEAR(out, c.forward, 1e-6);
    if (!std::isnan(c.inverse)) {
      ASSERT_EQ(curve->evaluateInverse(&c.x, &out, 1), 0);
      EXPECT_NEAR(out, c.inverse, 1e-6);
    }
  }

  // At integer inputs the double forward of a gamma curve matches its table,
  // and the double inverse of a table curve matches its inverse table.
  auto gamma = curveFrom(curvBlock(1, {0x01CD}));
  auto table = curveFrom(tableCurve({0, 300, 9000, 40000, 65535}));
  std::vector<double> xs, ys(65536), zs(65536);
  for (uint32_t i = 0; i < 65536; ++i) xs.push_back(i);
  ASSERT_EQ(gamma->evaluate(xs.data(), ys.data(), 65536), 0);
  ASSERT_EQ(table->evaluateInverse(xs.data(), zs.data(), 65536), 0);
  for (uint32_t i = 0; i < 65536; ++i) {
    ASSERT_EQ(ys[i], gamma->forwardTable()[i]) << i;
    ASSERT_EQ(zs[i], table->inverseTable()[i]) << i;
  }

  // Strides in the double form; NaN does not reach past the tables.
  double in[4] = {0, -1, std::numeric_limits<double>::quiet_NaN(), -1};
  double out[4] = {5, 5, 5, 5};
  ASSERT_EQ(table->evaluateInverse(in, out, 2, 2, 2), 0);
  EXPECT_EQ(out[0], table->inverseTable()[0]);
  EXPECT_EQ(out[1], 5);
  EXPECT_EQ(out[2], table->inverseTable()[0]);
  EXPECT_EQ(out[3], 5);
}

TEST_F(CurvTag, CopiesOwnTheirTables) {
  auto original = curveFrom(tableCurve({0, 20000, 65535}));
  csICCcurvTag copy(*original);
  ASSERT_TRUE(copy.isValid());
  EXPECT_NE(copy.forwardTable(), original->forwardTable());
  EXPECT_EQ(std::memcmp(copy.forwardTable(), original->forwardTable(), 131072), 0);
  EXPECT_EQ(std::memcmp(copy.inverseTable(), original->inverseTable(), 131072), 0);

  csICCcurvTag assigned(makeSig("bTRC"), 1.8);
  assigned = copy;
  EXPECT_FALSE(assigned.isGamma());
  EXPECT_EQ(assigned.numEntries(), 3u);
  EXPECT_EQ(std::memcmp(assigned.forwardTable(), original->forwardTable(), 131072), 0);
  original.reset();
  EXPECT_EQ(assigned.forwardTable()[65535], 65535);
}

TEST_F(CurvTag, DoubleTableEvaluationChecksTheBlockStillHoldsItsEntries) {
  auto curve = curveFrom(tableCurve({0, 20000, 65535}));
  // Replacing the block after construction does not rebuild the tables; the
  // double form, which reads the entries from the block, refuses a block
  // that lost them instead of reading past it.
  const uint8_t shorter[12] = {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0, 3};
  curve->setData(sizeof shorter, shorter);
  clearLog();
  double x = 100, y = -1;
  EXPECT_EQ(curve->evaluate(&x, &y, 1), -1);
  EXPECT_EQ(y, -1);
  EXPECT_EQ(logCount(), 1u);
}

// The tables are built when first needed, but always from the block the
// curve was read from: replacing the block before any evaluation builds them
// first (and the 16-bit forms go on working from them, within bounds).
TEST_F(CurvTag, TablesComeFromTheBlockTheCurveWasReadFrom) {
  const Bytes block = tableCurve({0, 20000, 65535});
  auto fresh = curveFrom(block);
  auto replaced = curveFrom(block);
  const uint8_t shorter[12] = {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0, 3};
  replaced->setData(sizeof shorter, shorter);
  ASSERT_TRUE(replaced->isValid());
  const uint16_t in[4] = {0, 16384, 32768, 65535};
  uint16_t a[4], b[4], ia[4], ib[4];
  ASSERT_EQ(fresh->evaluate(in, a, 4), 0);
  ASSERT_EQ(replaced->evaluate(in, b, 4), 0);
  ASSERT_EQ(fresh->evaluateInverse(in, ia, 4), 0);
  ASSERT_EQ(replaced->evaluateInverse(in, ib, 4), 0);
  EXPECT_EQ(std::vector<uint16_t>(a, a + 4), std::vector<uint16_t>(b, b + 4));
  EXPECT_EQ(std::vector<uint16_t>(ia, ia + 4), std::vector<uint16_t>(ib, ib + 4));
  EXPECT_EQ(a[2], 20001);  // 20000 + (32768 / 65535 * 2 - 1) * 45535, rounded
}

// Little CMS 2 reads the same tone curves of packaged RGB and gray profiles.
TEST_F(CurvTag, AgreesWithLittleCmsOnPackagedProfiles) {
  const char* profiles[] = {
      "sRGB.icc",
      "ghostscript/srgb.icc",
      "ghostscript/a98.icc",
      "ghostscript/rommrgb.icc",
      "ghostscript/esrgb.icc",
      "ghostscript/scrgb.icc",
      "ghostscript/ps_rgb.icc",
      "ghostscript/default_rgb.icc",
      "ghostscript/sgray.icc",
      "ghostscript/default_gray.icc",
      "colord/Rec709.icc",
      "colord/sRGB.icc",
      "compatibleWithAdobeRGB1998.icc",
      "LStar-RGB.icc",
      "CineonLog_M.icc",
      "CineonLog_M_Knee_20.icc",
      "Gray.icc",
      "Gray-CIE_L.icc",
  };
  const cmsTagSignature trcs[] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag,
                                  cmsSigGrayTRCTag};
  int curves = 0, worstForward = 0;
  double worstInverse = 0, worstBracket = 0;
  std::string worstInverseAt;
  for (const char* name : profiles) {
    const std::string path = testsupport::systemProfile(name);
    if (path.empty()) continue;
    cmsHPROFILE h = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(h, nullptr) << path;
    for (cmsTagSignature sig : trcs) {
      if (!cmsIsTag(h, sig)) continue;
      const cmsUInt32Number size = cmsReadRawTag(h, sig, nullptr, 0);
      Bytes raw(size);
      ASSERT_EQ(cmsReadRawTag(h, sig, raw.data(), size), size);
      if (size >= 4 && std::memcmp(raw.data(), "para", 4) == 0) continue;
      SCOPED_TRACE(std::string(name) + " tag " + std::to_string(sig));
      clearLog();
      auto ours = curveFrom(raw);
      ASSERT_TRUE(ours->isValid());
      const cmsToneCurve* lcms = static_cast<const cmsToneCurve*>(cmsReadTag(h, sig));
      ASSERT_NE(lcms, nullptr);
      cmsToneCurve* reversed = cmsReverseToneCurve(lcms);
      ASSERT_NE(reversed, nullptr);
      ++curves;

      const uint16_t* e = ours->forwardTable();
      const uint16_t* inv = ours->inverseTable();
      for (uint32_t i = 0; i < 65536; ++i) {
        const int d =
            std::abs(int(cmsEvalToneCurve16(lcms, static_cast<cmsUInt16Number>(i))) - int(e[i]));
        worstForward = std::max(worstForward, d);
        ASSERT_LE(d, 1) << "forward at " << i;
      }
      // Inverse on the monotone part. Little CMS reverses a table into 4096
      // samples (1 sample per 16 codes) and interpolates linearly between
      // them, so it blends in the far end of a flat start or end across its
      // first and last sample step, and bends off by a few codes where the
      // curve bends; those codes are left out or allowed for. Where the
      // forward curve is flat, one output code stands for a run of inputs:
      // its exact inverse lies between our inverse at the neighbouring codes.
      const uint32_t lo = e[0] < e[65535] ? e[0] : e[65535];
      const uint32_t hi = e[0] < e[65535] ? e[65535] : e[0];
      const double lcmsSlack = 6;
      for (uint32_t j = lo + 17; j + 17 < hi; ++j) {
        const double r = cmsEvalToneCurveFloat(reversed, j / 65535.0f) * 65535.0;
        const double diff = std::fabs(r - inv[j]);
        if (diff > worstInverse) {
          worstInverse = diff;
          worstInverseAt = std::string(name) + " at " + std::to_string(j);
        }
        const double below = std::min(inv[j - 1], inv[j + 1]) - 1.0 - lcmsSlack;
        const double above = std::max(inv[j - 1], inv[j + 1]) + 1.0 + lcmsSlack;
        ASSERT_GE(r, below) << "inverse at " << j;
        ASSERT_LE(r, above) << "inverse at " << j;
        // How far past the bracket without the slack.
        worstBracket = std::max({worstBracket, below + lcmsSlack - r, r - above + lcmsSlack});
      }
      cmsFreeToneCurve(reversed);
    }
    cmsCloseProfile(h);
  }
  if (curves == 0) GTEST_SKIP() << "no packaged profiles with curv tone curves installed";
  RecordProperty("curves", curves);
  RecordProperty("worstForward", worstForward);
  RecordProperty("worstInverse", std::to_string(worstInverse) + " (" + worstInverseAt + ")");
  std::printf(
      "compared %d curves: forward within %d code(s); inverse differs by up to %.1f "
      "codes (%s), at most %.1f beyond the neighbouring codes' inverses\n",
      curves, worstForward, worstInverse, worstInverseAt.c_str(), std::max(0.0, worstBracket));
}

}  // namespace
