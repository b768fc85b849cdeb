/*
 * Tests the parametric-curve tag end to end. paraBlock writes a 'para' block from a type and its
 * s15Fixed16 parameters, and makeTag turns it into a tag. forwardTable, inverseTable and inverseAt
 * read the curve back on the 16-bit scale. Each test checks values, flat intervals, refusal of bad
 * parameters, copies, strides and log messages, and one test compares against Little CMS. The
 * fixture clears the shared log before and after every test, and loops clear it per case, so log
 * counts only see the code under test.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LogProbe.h"
#include "csICCCodec.h"
#include "csICCLog.h"
#include "csICCparaTag.h"

namespace {

using testsupport::countLog;
using testsupport::logAsText;

// A 'para' block of the given type with its parameters (g, a, b, ...).
std::vector<uint8_t> paraBlock(uint16_t type, std::vector<float> params) {
  // Twelve header bytes come first: signature at 0, the 16-bit type at 8, the rest zero. Four
  // bytes per parameter follow. For example, type 3 with five parameters is 12 + 20 = 32 bytes,
  // the size the sRGB-like tests pass.
  std::vector<uint8_t> block(12 + 4 * params.size(), 0);
  writeSig(block.data(), makeSig("para"));
  writeU16(block.data() + 8, type);
  // Each float is stored as s15Fixed16 at offset 12 + 4 i, so the tag sees the value quantised to
  // steps of 1/65536.
  for (size_t i = 0; i < params.size(); ++i) writeS15Fixed16(block.data() + 12 + 4 * i, params[i]);
  return block;
}

// The block size is passed as the directory size, so a well-formed block logs no size mismatch.
std::unique_ptr<csICCparaTag> makeTag(uint16_t type, std::vector<float> params) {
  std::vector<uint8_t> block = paraBlock(type, params);
  return std::make_unique<csICCparaTag>(makeSig("rTRC"), static_cast<uint32_t>(block.size()),
                                        block.data());
}

// Feeds every code 0..65535 in order, so out[i] is the curve at input i. A return of 0 means the
// tag evaluated; an unusable tag returns -1.
std::vector<uint16_t> forwardTable(csICCparaTag& tag) {
  std::vector<uint16_t> in(65536), out(65536);
  for (uint32_t i = 0; i < 65536; ++i) in[i] = static_cast<uint16_t>(i);
  EXPECT_EQ(tag.evaluate(in.data(), out.data(), 65536), 0);
  return out;
}

// Same as forwardTable for the inverse. The first call also makes the tag build its inverse table,
// which IdentityGammaGivesIdentityTables checks.
std::vector<uint16_t> inverseTable(csICCparaTag& tag) {
  std::vector<uint16_t> in(65536), out(65536);
  for (uint32_t i = 0; i < 65536; ++i) in[i] = static_cast<uint16_t>(i);
  EXPECT_EQ(tag.evaluateInverse(in.data(), out.data(), 65536), 0);
  return out;
}

// Inverse at a value y on 0..1, through the double form (16-bit scale).
double inverseAt(csICCparaTag& tag, double y) {
  // The double form takes values on the 0..65535 scale, so y is scaled up and the answer scaled
  // back. out starts at -1, so a call that writes nothing shows up as a negative result.
  const double in = y * 65535.0;
  double out = -1;
  EXPECT_EQ(tag.evaluateInverse(&in, &out, 1), 0);
  return out / 65535.0;
}

class ParaTag : public ::testing::Test {
 protected:
  void SetUp() override { clearLog(); }
  void TearDown() override { clearLog(); }
};

// With type 0 and g = 1 the curve is y = x, so both tables must hold i at index i. The forward
// table exists right after construction, but the inverse table appears only after inverseTable
// runs.
TEST_F(ParaTag, IdentityGammaGivesIdentityTables) {
  auto tag = makeTag(0, {1.0f});
  EXPECT_EQ(tag->functionType(), 0);
  EXPECT_TRUE(tag->hasForwardTable());
  EXPECT_FALSE(tag->hasInverseTable()) << "the inverse is built on first use only";
  std::vector<uint16_t> fwd = forwardTable(*tag), inv = inverseTable(*tag);
  EXPECT_TRUE(tag->hasInverseTable());
  for (uint32_t i = 0; i < 65536; ++i) {
    ASSERT_EQ(fwd[i], i);
    ASSERT_EQ(inv[i], i);
  }
  EXPECT_EQ(logCount(), 0u);
}

TEST_F(ParaTag, SrgbLikeType3ParsesContinuousAndInvertsItsForwardValue) {
  std::vector<uint8_t> block = paraBlock(3, {2.4f, 0.9479f, 0.0521f, 0.0774f, 0.04045f});
  // The directory size 32 equals the type-3 size, so no mismatch is logged. Calling parse again on
  // the same bytes returns the 32 bytes consumed.
  csICCparaTag tag(makeSig("rTRC"), 32, block.data());
  EXPECT_EQ(tag.functionType(), 3);
  EXPECT_EQ(tag.parse(block.data(), 32, false, false), 32u);
  EXPECT_EQ(logCount(), 0u) << "continuity at d holds, nothing logged";

  const double half = 0.5 * 65535.0;
  double y = 0, x = 0;
  // 0.5 lies above d = 0.04045, so the power piece applies: (0.9479 · 0.5 + 0.0521)^2.4 =
  // 0.52605^2.4 ≈ 0.214.
  ASSERT_EQ(tag.evaluate(&half, &y, 1), 0);
  EXPECT_NEAR(y / 65535.0, std::pow((0.9479 * 0.5 + 0.0521), 2.4), 1.0 / 65535);
  ASSERT_EQ(tag.evaluateInverse(&y, &x, 1), 0);
  // Two codes of tolerance cover the rounding in the forward step and again in the inverse step.
  EXPECT_NEAR(x / 65535.0, 0.5, 2.0 / 65535) << "inverse of the forward value at 0.5";
  // Below d the line c x is inverted.
  EXPECT_NEAR(inverseAt(tag, 0.0774 * 0.02), 0.02, 1.0 / 65535);
}

// Where an interval of x gives one clamped value y, y inverts to its midpoint.
struct FlatCase {
  const char* name;
  uint16_t type;
  std::vector<float> params;
  double y;         // on 0..1
  double expected;  // x on 0..1
};

TEST_F(ParaTag, FlatIntervalsInvertToTheirMidpoints) {
  // In each case y is clamped on an interval of x, and the expected x is that interval's midpoint.
  // For example, in "type 1 flat end", 2 x reaches 1 at 0.5 and stays there up to 1, so y = 1
  // inverts to 0.75. In "type 3 constant power", a = 0 makes y = 0.5^1 on all of 0..1, so the
  // midpoint is 0.5.
  const FlatCase cases[] = {
      // (1.25 x - 0.25)^2 is 0 on 0..0.2.
      {"type 1 flat start", 1, {2.0f, 1.25f, -0.25f}, 0.0, 0.1},
      // 2 x reaches 1 at 0.5 and stays clamped there up to 1.
      {"type 1 flat end", 1, {1.0f, 2.0f, 0.0f}, 1.0, 0.75},
      // Type 2 with c = 0.1: every y up to c is the flat start 0..0.2.
      {"type 2 y = 0", 2, {1.0f, 1.0f, -0.2f, 0.1f}, 0.0, 0.1},
      {"type 2 y = 0.05", 2, {1.0f, 1.0f, -0.2f, 0.1f}, 0.05, 0.1},
      {"type 2 y = c", 2, {1.0f, 1.0f, -0.2f, 0.1f}, 6553.0 / 65535, 0.1},
      // c < 0: clamped to 0 until x - 0.2 reaches 0.1, at 0.3.
      {"type 2 negative c", 2, {1.0f, 1.0f, -0.2f, -0.1f}, 0.0, 0.15},
      {"type 2 flat end", 2, {1.0f, 2.0f, 0.0f, 0.2f}, 1.0, 0.7},
      // The line 2 x alone (d > 1) is clamped at 1 from 0.5.
      {"type 3 line only", 3, {1.0f, 1.0f, 0.0f, 2.0f, 1.5f}, 1.0, 0.75},
      {"type 3 constant power", 3, {1.0f, 0.0f, 0.5f, 0.0f, 0.0f}, 0.5, 0.5},
      // 2 x + 0 from d = 0 reaches 1 at 0.5.
      {"type 3 power clipped at 1", 3, {1.0f, 2.0f, 0.0f, 0.0f, 0.0f}, 1.0, 0.75},
      // Falling 1.25 - x is clamped to 1 on 0..0.25.
      {"type 3 falling clipped at 1", 3, {1.0f, -1.0f, 1.25f, 0.0f, 0.0f}, 1.0, 0.125},
      // Line 4 x clamped at 1 from 0.25 up to d = 0.5, power piece flat at 1.
      {"type 3 joint plateau", 3, {1.0f, 0.0f, 1.0f, 4.0f, 0.5f}, 1.0, 0.625},
      // No line (d = 0): x - 0.1 is clamped to 0 on 0..0.1.
      {"type 4 power clipped at 0", 4, {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, -0.1f, 0.0f}, 0.0, 0.05},
      // No line: x + 0.5 reaches 1 at 0.5.
      {"type 4 power clipped at 1", 4, {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f}, 1.0, 0.75},
      // Line x - 0.2 on 0..0.5 (0 up to 0.2), continuing as the power piece.
      {"type 4 line clipped at 0", 4, {1.0f, 1.0f, -0.2f, 1.0f, 0.5f, 0.0f, -0.2f}, 0.0, 0.1},
      // Constant line 0 on 0..0.4, then x - 0.4 rising from 0.
      {"type 4 flat line", 4, {1.0f, 1.0f, -0.4f, 0.0f, 0.4f, 0.0f, 0.0f}, 0.0, 0.2},
      // Line at 1 up to 0.4, then x + 0.6: flat at 1 everywhere.
      {"type 4 flat at 1", 4, {1.0f, 1.0f, 0.6f, 0.0f, 0.4f, 0.0f, 1.0f}, 1.0, 0.5},
  };
  // Each case checks the inverse twice, through the double form and through the 16-bit form. The
  // 16-bit result may be one code away from expected · 65535.
  for (const FlatCase& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    auto tag = makeTag(c.type, c.params);
    ASSERT_TRUE(tag->isUsable());
    EXPECT_NEAR(inverseAt(*tag, c.y), c.expected, 1.0 / 65535);
    // The table holds the same quantised value.
    uint16_t code = static_cast<uint16_t>(std::lround(c.y * 65535)), out = 0;
    ASSERT_EQ(tag->evaluateInverse(&code, &out, 1), 0);
    EXPECT_NEAR(out, c.expected * 65535, 1.0);
    // Only errors fail the case; warnings are not counted here.
    EXPECT_FALSE((testsupport::countAtLeast(LOG_ERROR) > 0));
  }
}

TEST_F(ParaTag, RisingThenFallingCurveWarnsOncePerInversion) {
  // Line 1.248 x up to 0.4 (0.4992), then 0.7 - 0.5 x falling from 0.5 to 0.2;
  // the small step at the joint is within the allowed jump.
  auto tag = makeTag(3, {1.0f, -0.5f, 0.7f, 1.248f, 0.4f});
  ASSERT_TRUE(tag->isUsable());
  std::vector<uint16_t> inv = inverseTable(*tag);
  // Building the whole inverse table logs the non-injective warning once, not once per code.
  EXPECT_EQ(countLog(LOG_WARNING, "function is not injective"), 1u);
  // y = 0.25 is below the line's top, so it inverts on the line: 16384 / 1.248 ≈ 13128.
  EXPECT_NEAR(inv[16384], 16384 / 1.248, 1) << "rising line inverted below the joint";
  // y = 1 is above every value the curve reaches, so it maps to the x of the maximum: 0.4 · 65535
  // ≈ 26214.
  EXPECT_EQ(inv[65535], 26214) << "above the falling piece's top: the joint";

  clearLog();
  // These three values lie between the line's top (0.4992) and 0.5, so only the falling piece
  // reaches them. xs[0] should be (0.7 − 0.4995) / 0.5 = 0.401.
  const double ys[3] = {0.4995 * 65535, 0.4997 * 65535, 0.4999 * 65535};
  double xs[3];
  ASSERT_EQ(tag->evaluateInverse(ys, xs, 3), 0);
  // One call with three values also warns only once.
  EXPECT_EQ(countLog(LOG_WARNING, "function is not injective"), 1u);
  EXPECT_NEAR(xs[0] / 65535, (0.7 - 0.4995) / 0.5, 1.0 / 65535);
}

TEST_F(ParaTag, DirectorySizeMismatchWarnsAndKeepsTheTag) {
  std::vector<uint8_t> block = paraBlock(3, {2.4f, 0.9479f, 0.0521f, 0.0774f, 0.04045f});
  // Zero padding makes the directory size 44 while a type-3 curve needs 32. The tag warns, stays
  // usable and keeps all 44 bytes.
  block.resize(44, 0);
  csICCparaTag tag(makeSig("gTRC"), 44, block.data());
  ASSERT_EQ(logCount(), 1u);
  EXPECT_EQ(logLevel(0), LOG_WARNING);
  EXPECT_STREQ(logTitle(0), "tag size mismatch");
  EXPECT_STREQ(logText(0), "parametricCurveType: specified tag size (44) != actual tag size (32)");
  EXPECT_TRUE(tag.isUsable());
  EXPECT_EQ(tag.size(), 44u) << "bytes kept as read";
}

TEST_F(ParaTag, UnsupportedTypeIsLoggedTwiceAndNeverEvaluated) {
  // Type 5 is outside 0..4. The tag logs an error first, then a size warning that gives the
  // recognised size as 0, and functionType reports -1.
  std::vector<uint8_t> block = paraBlock(5, {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  csICCparaTag tag(makeSig("bTRC"), 40, block.data());
  ASSERT_EQ(logCount(), 2u);
  EXPECT_EQ(logLevel(0), LOG_ERROR);
  EXPECT_STREQ(logTitle(0), "unsupported function type");
  EXPECT_STREQ(logText(0), "function type '5' is not supported for parametricCurveType");
  EXPECT_EQ(logLevel(1), LOG_WARNING);
  EXPECT_STREQ(logTitle(1), "tag size mismatch");
  EXPECT_STREQ(logText(1), "parametricCurveType: specified tag size (40) != actual tag size (0)");
  EXPECT_EQ(tag.functionType(), -1);
  EXPECT_FALSE(tag.hasForwardTable());
}

struct BadCase {
  const char* name;
  std::vector<uint8_t> block;
};

TEST_F(ParaTag, InvalidBlocksAreRefusedAndNeverEvaluated) {
  std::vector<uint8_t> shortType3 = paraBlock(3, {2.4f, 0.9479f, 0.0521f, 0.0774f, 0.04045f});
  shortType3.resize(28);
  std::vector<uint8_t> headerOnly = paraBlock(0, {});
  headerOnly.resize(10);
  // "type 3 jump at d": c · d = 0.5 · 0.04045 ≈ 0.0202, but the power piece gives (0.9479 ·
  // 0.04045 + 0.0521)^2.4 ≈ 0.0031, so the jump is too large. "type 4 jump at d": the line gives
  // 0.5 + 0.1 = 0.6 and the power piece gives 0.5.
  const BadCase cases[] = {
      {"shorter than the type field", headerOnly},
      {"type 0 without its gamma", paraBlock(0, {})},
      {"type 3 cut after c", shortType3},
      {"g = 0", paraBlock(0, {0.0f})},
      {"g < 0", paraBlock(1, {-2.2f, 1.0f, 0.0f})},
      {"type 1 with a = 0", paraBlock(1, {2.2f, 0.0f, 0.5f})},
      {"type 2 with a < 0", paraBlock(2, {2.2f, -1.0f, 1.0f, 0.0f})},
      {"type 3 negative base after d", paraBlock(3, {2.2f, 1.0f, -0.5f, 0.0f, 0.2f})},
      {"type 3 falling to a negative base", paraBlock(3, {2.2f, -1.0f, 0.5f, 0.0f, 0.0f})},
      {"type 4 negative base", paraBlock(4, {2.2f, 2.0f, -1.0f, 0.0f, -0.5f, 0.0f, 0.0f})},
      {"type 3 jump at d", paraBlock(3, {2.4f, 0.9479f, 0.0521f, 0.5f, 0.04045f})},
      {"type 4 jump at d", paraBlock(4, {1.0f, 1.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.1f})},
  };
  // Every refused block must log an error as its first entry, report type -1, have no forward
  // table and keep its bytes. parse on the same bytes must return 0 consumed.
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    csICCparaTag tag(makeSig("rTRC"), static_cast<uint32_t>(c.block.size()), c.block.data());
    ASSERT_GE(logCount(), 1u);
    EXPECT_EQ(logLevel(0), LOG_ERROR) << logAsText();
    EXPECT_EQ(tag.functionType(), -1);
    EXPECT_FALSE(tag.hasForwardTable());
    EXPECT_EQ(tag.size(), c.block.size()) << "the bytes are kept for writing back";
    EXPECT_EQ(tag.parse(c.block.data(), static_cast<uint32_t>(c.block.size()), true, true), 0u);

    // All four evaluate forms return -1 and leave the outputs at 4321. Each call logs one
    // "unusable curve" error, which makes four. eval_clamped answers 0.0, and no table is built.
    clearLog();
    uint16_t in = 1000, out = 4321;
    double din = 1000, dout = 4321;
    EXPECT_EQ(tag.evaluate(&in, &out, 1), -1);
    EXPECT_EQ(tag.evaluateInverse(&in, &out, 1), -1);
    EXPECT_EQ(tag.evaluate(&din, &dout, 1), -1);
    EXPECT_EQ(tag.evaluateInverse(&din, &dout, 1), -1);
    EXPECT_EQ(out, 4321);
    EXPECT_EQ(dout, 4321);
    EXPECT_EQ(tag.eval_clamped(0.5), 0.0);
    EXPECT_EQ(countLog(LOG_ERROR, "unusable curve"), 4u);
    EXPECT_FALSE(tag.hasForwardTable());
    EXPECT_FALSE(tag.hasInverseTable());
  }
}

TEST_F(ParaTag, ConstructionFromMemoryCopiesTheRecognisedBytes) {
  std::vector<uint8_t> block = paraBlock(1, {2.2f, 1.0f, 0.0f});
  // Only the 24 bytes of a type-1 curve (12 + 3 · 4) are recognised, so the 0xEE bytes after them
  // are not part of the tag.
  block.resize(64, 0xEE);
  csICCparaTag tag(block.data(), 64);
  EXPECT_EQ(tag.size(), 24u);
  EXPECT_EQ(tag.signature(), makeSig("para"));
  EXPECT_EQ(std::memcmp(tag.data(), block.data(), 24), 0);
  ASSERT_EQ(logCount(), 1u);
  EXPECT_EQ(logLevel(0), LOG_INFO);
  EXPECT_STREQ(logTitle(0), "parametricCurveType constructed");
  EXPECT_STREQ(logText(0),
               "constructed parametricCurveType (actual size 24) from memory (size limit 64)");

  clearLog();
  // 20 bytes are fewer than the 24 that type 1 needs, so nothing is recognised: the size is 0, the
  // tag is unusable, and a corrupt warning is logged.
  csICCparaTag cut(block.data(), 20);
  EXPECT_EQ(cut.size(), 0u);
  EXPECT_FALSE(cut.isUsable());
  EXPECT_EQ(countLog(LOG_WARNING, "parametricCurveType corrupt"), 1u);
  EXPECT_STREQ(logText(logLastIndex()),
               "trying to construct parametricCurveType from memory (size limit 20, recognized 0 "
               "bytes)");

  clearLog();
  std::vector<uint8_t> curv = block;
  // The same bytes with a 'curv' signature are refused as the wrong tag type.
  writeSig(curv.data(), makeSig("curv"));
  csICCparaTag wrong(curv.data(), 64);
  ASSERT_EQ(logCount(), 1u);
  EXPECT_STREQ(logTitle(0), "wrong tag type");
  EXPECT_STREQ(logText(0), "tag type is not 'para' but'curv'");
  EXPECT_FALSE(wrong.isUsable());
}

TEST_F(ParaTag, CopiesEvaluateLikeTheOriginal) {
  auto tag = makeTag(4, {2.0f, 0.9f, 0.1f, 0.5f, 0.2f, 0.05f, 0.0284f});
  ASSERT_TRUE(tag->isUsable());
  csICCparaTag copy(*tag);
  // The target of the assignment starts as an identity curve, so the equal inverse tables show
  // that the assignment replaced it.
  csICCparaTag assigned(*makeTag(0, {1.0f}));
  assigned = *tag;
  EXPECT_EQ(forwardTable(copy), forwardTable(*tag));
  EXPECT_EQ(inverseTable(assigned), inverseTable(*tag));
  EXPECT_EQ(copy.size(), tag->size());
  EXPECT_EQ(logCount(), 0u);

  // A new block replaces the curve and its tables; a refused one leaves none.
  std::vector<uint8_t> gamma = paraBlock(0, {2.0f});
  copy.setData(static_cast<uint32_t>(gamma.size()), gamma.data());
  EXPECT_EQ(copy.functionType(), 0);
  // With g = 2, code 32768 is x ≈ 0.5000076, and x² · 65535 ≈ 16384.25 rounds to 16384.
  EXPECT_EQ(forwardTable(copy)[32768], 16384);
  std::vector<uint8_t> bad = paraBlock(0, {0.0f});
  csICCTag& base = copy;
  // setData is called through a csICCTag reference. The expectations below require the para tag to
  // re-parse the block, refuse g = 0 and drop its table.
  base.setData(static_cast<uint32_t>(bad.size()), bad.data());
  EXPECT_FALSE(copy.isUsable());
  EXPECT_FALSE(copy.hasForwardTable());
  EXPECT_EQ(countLog(LOG_ERROR, "bad parameters"), 1u);
}

TEST_F(ParaTag, StridesAndDoubleFormsAgreeWithTheTables) {
  auto tag = makeTag(3, {2.4f, 0.9479f, 0.0521f, 0.0774f, 0.04045f});
  std::vector<uint16_t> fwd = forwardTable(*tag), inv = inverseTable(*tag);
  const uint16_t in[6] = {0, 99, 32768, 99, 65535, 99};
  uint16_t out[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  // Three values are read with input stride 2 (in[0], in[2], in[4]) and written with output stride
  // 3 (out[0], out[3], out[6]). The 99s are never read, and the other 7s stay as they were.
  ASSERT_EQ(tag->evaluate(in, out, 3, 2, 3), 0);
  EXPECT_EQ(out[0], fwd[0]);
  EXPECT_EQ(out[3], fwd[32768]);
  EXPECT_EQ(out[6], fwd[65535]);
  EXPECT_EQ(out[1], 7);
  // At every 251st code, the double forms give exactly the table entries, so they return whole
  // codes on the 0..65535 scale.
  for (uint32_t i = 0; i < 65536; i += 251) {
    const double x = i;
    double y = -1, xi = -1;
    tag->evaluate(&x, &y, 1);
    tag->evaluateInverse(&x, &xi, 1);
    ASSERT_EQ(y, fwd[i]) << i;
    ASSERT_EQ(xi, inv[i]) << i;
  }
  // Out of range and NaN inputs clamp to the ends.
  const double odd[3] = {-500.0, 1e9, std::nan("")};
  double res[3];
  ASSERT_EQ(tag->evaluate(odd, res, 3), 0);
  EXPECT_EQ(res[0], fwd[0]);
  EXPECT_EQ(res[1], fwd[65535]);
  // NaN clamps to the low end, the same as −500.
  EXPECT_EQ(res[2], fwd[0]);
  EXPECT_EQ(tag->eval_clamped(2.0), 1.0);
}

// ---------------------------------------------------------------------------
// Little CMS as the oracle: its parametric types 1..5 are ours 0..4.

struct OracleSet {
  uint16_t type;
  std::vector<float> params;
  bool strictlyRising;  // compare the inverse too
};

// The sets cover types 0..4. Sets with flat ends, a falling piece or a jump are marked false, so
// only their forward curve is compared.
const std::vector<OracleSet>& oracleSets() {
  static const std::vector<OracleSet> sets = {
      {0, {1.0f}, true},
      {0, {2.2f}, true},
      {0, {0.45f}, true},
      {0, {3.0f}, true},
      {1, {2.2f, 1.0f, 0.0f}, true},
      {1, {2.0f, 1.25f, -0.25f}, true},
      {1, {0.5f, 0.8f, 0.1f}, true},
      {1, {2.4f, 2.0f, 0.0f}, false},
      {2, {2.0f, 1.0f, -0.2f, 0.1f}, true},
      {2, {1.5f, 0.9f, 0.1f, -0.05f}, false},
      {2, {2.2f, 1.2f, 0.0f, 0.2f}, false},
      {3, {2.4f, 0.9479f, 0.0521f, 0.0774f, 0.04045f}, true},
      {3, {2.2222f, 0.90992f, 0.09008f, 0.2222f, 0.081f}, true},
      {3, {2.2f, 1.0f, 0.0f, 0.0f, 0.0f}, true},
      {3, {1.0f, 1.0f, 0.0f, 0.8f, 1.5f}, false},
      {3, {1.8f, -1.0f, 1.0f, 0.0f, 0.0f}, false},
      {4, {2.4f, 0.9479f, 0.0521f, 0.0774f, 0.04045f, 0.0f, 0.0f}, true},
      {4, {2.0f, 0.9f, 0.1f, 0.5f, 0.2f, 0.05f, 0.0284f}, true},
      {4, {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, -0.1f, 0.0f}, false},
      {4, {3.0f, 0.5f, 0.2f, 0.1f, 0.3f, 0.01f, 0.022875f}, false},
  };
  return sets;
}

uint16_t lcmsCode(const cmsToneCurve* curve, double x) {
  double y = cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(x));
  // The negated test also sends NaN to 0. The value is then clamped to 1 and rounded half up: y =
  // 0.5 gives floor(32767.5 + 0.5) = 32768.
  if (!(y >= 0)) y = 0;
  if (y > 1) y = 1;
  return static_cast<uint16_t>(std::floor(y * 65535.0 + 0.5));
}

cmsToneCurve* lcmsCurve(const csICCparaTag& tag) {
  // Little CMS reads up to ten parameters, so the unnamed entries are zero-filled. The type is
  // shifted by one because its types are numbered 1..5.
  const cmsFloat64Number p[10] = {tag.gamma(), tag.a(), tag.b(), tag.c(),
                                  tag.d(),     tag.e(), tag.f()};
  return cmsBuildParametricToneCurve(nullptr, tag.functionType() + 1, p);
}

TEST_F(ParaTag, ForwardAndInverseMatchLittleCms) {
  int worstForward = 0, worstInverse = 0;
  long compared = 0, differing = 0, comparedInverse = 0, differingInverse = 0;
  for (const OracleSet& set : oracleSets()) {
    SCOPED_TRACE(::testing::Message() << "type " << set.type << " g " << set.params[0]);
    auto tag = makeTag(set.type, set.params);
    ASSERT_TRUE(tag->isUsable()) << logAsText();
    cmsToneCurve* curve = lcmsCurve(*tag);
    ASSERT_NE(curve, nullptr);
    std::vector<uint16_t> fwd = forwardTable(*tag);
    int maxForward = 0;
    // Every input code is compared, and each set may differ from Little CMS by at most one code.
    for (uint32_t i = 0; i < 65536; ++i) {
      const double x = i / 65535.0;
      // Little CMS gives 0 instead of c where a type 2 power base is exactly 0.
      if (set.type == 2 && x >= -tag->b() / tag->a() && tag->a() * x + tag->b() <= 0) continue;
      const int diff = std::abs(int(fwd[i]) - int(lcmsCode(curve, x)));
      maxForward = std::max(maxForward, diff);
      ++compared;
      differing += diff != 0;
    }
    EXPECT_LE(maxForward, 1);
    worstForward = std::max(worstForward, maxForward);

    if (set.strictlyRising) {
      cmsToneCurve* reversed = cmsReverseToneCurve(curve);
      ASSERT_NE(reversed, nullptr);
      std::vector<uint16_t> inv = inverseTable(*tag);
      // Values between the line's end and the power piece's start (a step
      // within the allowed jump at d) have two preimages or none; either
      // answer is right, so they are left out.
      double gapLow = 2, gapHigh = -1;
      // Types 3 and 4 with d in (0, 1] have two values at d: the line's, c · d + f, and the power
      // piece's, (a d + b)^g + e. Codes between them, plus one code of margin, are skipped.
      if (set.type >= 3 && tag->d() > 0 && tag->d() <= 1) {
        const double line = double(tag->c()) * tag->d() + tag->f();
        const double base = double(tag->a()) * tag->d() + tag->b();
        const double power = std::pow(base, double(tag->gamma())) + tag->e();
        gapLow = std::min(line, power);
        gapHigh = std::max(line, power);
      }
      int maxInverse = 0;
      // Inside the curve's range; its ends are flat-interval cases of their own.
      for (uint32_t y = fwd[0] + 1u; y < fwd[65535]; ++y) {
        const double v = y / 65535.0;
        if (v >= gapLow - 1.0 / 65535 && v <= gapHigh + 1.0 / 65535) continue;
        const int diff = std::abs(int(inv[y]) - int(lcmsCode(reversed, v)));
        maxInverse = std::max(maxInverse, diff);
        ++comparedInverse;
        differingInverse += diff != 0;
      }
      EXPECT_LE(maxInverse, 1);
      worstInverse = std::max(worstInverse, maxInverse);
      cmsFreeToneCurve(reversed);
    }
    cmsFreeToneCurve(curve);
  }
  std::printf(
      "[ lcms2 ] para: largest forward difference %d (%ld of %ld codes differ), inverse "
      "%d (%ld of %ld)\n",
      worstForward, differing, compared, worstInverse, differingInverse, comparedInverse);
  // Only strictly rising sets are inverted here, so none of them should log the non-injective
  // warning.
  EXPECT_EQ(countLog(LOG_WARNING, "function is not injective"), 0u);
}

}  // namespace

namespace {

// Random parameter sets over the whole s15Fixed16 range and near the usual
// values: whatever parse accepts evaluates to codes on the 16-bit scale and
// logs nothing above a warning; whatever it refuses is refused with an error.
TEST_F(ParaTag, RandomParametersEvaluateOnTheScaleOrAreRefused) {
  // A fixed seed makes every run draw the same thousand parameter sets.
  uint32_t state = 12345;
  auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    return state;
  };
  const float usual[] = {0.0f,         1.0f,     -1.0f,     0.5f,  -0.5f,   2.2f,    0.04045f,
                         1.0f / 65536, 32767.0f, -32768.0f, 1e-3f, 0.9479f, 0.0521f, 1.5f};
  int accepted = 0;
  for (int n = 0; n < 1000; ++n) {
    const uint16_t type = static_cast<uint16_t>(next() % 5);
    // sizeForType gives the block size, so the parameter count is size / 4 − 3. For example, type
    // 3 is 32 / 4 − 3 = 5.
    std::vector<float> params(csICCparaTag::sizeForType(type) / 4 - 3);
    for (float& p : params) {
      const uint32_t r = next();
      // An odd draw picks a typical value. An even draw uses a second draw as a raw signed 32-bit
      // number over 65536, which covers the whole s15Fixed16 range.
      p = (r & 1) ? usual[(r >> 1) % (sizeof(usual) / sizeof(usual[0]))]
                  : static_cast<float>(static_cast<int32_t>(next())) / 65536.0f;
    }
    clearLog();
    std::vector<uint8_t> block = paraBlock(type, params);
    csICCparaTag tag(block.data(), static_cast<uint32_t>(block.size()));
    if (!tag.isUsable()) {
      ASSERT_TRUE((testsupport::countAtLeast(LOG_ERROR) > 0));
      continue;
    }
    ++accepted;
    for (int i = 0; i <= 64; ++i) {
      // 64 · 1023.984375 = 65535 exactly, so the 65 points run from 0 to the top code.
      const double x = i * 1023.984375;
      double y = -1, xi = -1;
      ASSERT_EQ(tag.evaluate(&x, &y, 1), 0);
      ASSERT_EQ(tag.evaluateInverse(&x, &xi, 1), 0);
      ASSERT_TRUE(y >= 0 && y <= 65535 && y == std::floor(y)) << y;
      ASSERT_TRUE(xi >= 0 && xi <= 65535 && xi == std::floor(xi)) << xi;
    }
    ASSERT_FALSE((testsupport::countAtLeast(LOG_ERROR) > 0));
  }
  // More than 100 of the 1000 sets must be accepted, so the evaluation checks actually run.
  EXPECT_GT(accepted, 100);
}

}  // namespace
