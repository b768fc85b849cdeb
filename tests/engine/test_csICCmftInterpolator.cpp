#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "LutFixtures.h"
#include "cs1DInterpolate.h"
#include "csICCLog.h"
#include "csICCmft1Interpolator.h"
#include "csICCmft1Tag.h"
#include "csICCmft2Interpolator.h"
#include "csICCmft2Tag.h"

namespace {

const icSig A2B0 = makeSig("A2B0");

// A lut tag of either type plus its interpolator.
struct Lut {
  std::unique_ptr<csICCmftTag> tag;
  std::unique_ptr<csICCmftInterpolator> interp;

  Lut(bool sixteen, unsigned nIn, unsigned nOut, unsigned gridByte, unsigned n = 2, unsigned m = 2)
      : Lut(lutfixture::block(sixteen, nIn, nOut, gridByte, n, m)) {}
  explicit Lut(const std::vector<uint8_t>& b) {
    if (b.size() >= 4 && readSig(b.data()) == makeSig("mft2"))
      tag.reset(new csICCmft2Tag(A2B0, uint32_t(b.size()), b.data()));
    else
      tag.reset(new csICCmft1Tag(A2B0, uint32_t(b.size()), b.data()));
  }
  // After the grid and curves are filled.
  csICCmftInterpolator& ready() {
    interp.reset(csICCmftInterpolator::create(tag.get()));
    EXPECT_NE(interp, nullptr);
    return *interp;
  }
  unsigned g() const { return unsigned(tag->numGridPoints(0)); }
  void setPoint(std::initializer_list<uint16_t> c, std::initializer_list<uint16_t> v) {
    tag->setGridPoint(std::vector<uint16_t>(c).data(), std::vector<uint16_t>(v).data());
  }
};

// Grid sizes that keep every table small in 1..8 dimensions.
unsigned gridFor(unsigned nIn) { return nIn <= 3 ? 9 : nIn == 4 ? 5 : 3; }

// A grid holding a linear function: output k at grid point i is
// sum_d a(k,d) * i_d (in entry units), so every simplex reproduces it.
// Returns the coefficient per unit of input (on the 16-bit scale).
std::vector<std::vector<double>> fillLinear(Lut& lut, unsigned nIn, unsigned nOut, bool sixteen) {
  const unsigned g = lut.g();
  const double top = sixteen ? 65535.0 : 255.0;
  std::vector<std::vector<unsigned>> a(nOut, std::vector<unsigned>(nIn));
  std::vector<std::vector<double>> perUnit(nOut, std::vector<double>(nIn));
  for (unsigned k = 0; k < nOut; ++k) {
    // Largest integer step per grid cell that keeps the sum within the scale.
    const unsigned step = unsigned(top / ((g - 1) * nIn));
    for (unsigned d = 0; d < nIn; ++d) {
      a[k][d] = step - (k * 7 + d * 3) % (step / 2 + 1);
      perUnit[k][d] = a[k][d] * (sixteen ? 1.0 : 257.0) * (g - 1) / 65535.0;
    }
  }
  std::vector<uint16_t> v(nOut);
  lutfixture::forEachGridPoint(nIn, g, [&](const uint16_t* c) {
    for (unsigned k = 0; k < nOut; ++k) {
      unsigned s = 0;
      for (unsigned d = 0; d < nIn; ++d) s += a[k][d] * c[d];
      v[k] = uint16_t(sixteen ? s : s * 257);
    }
    lut.tag->setGridPoint(c, v.data());
  });
  return perUnit;
}

void fillRandom(Lut& lut, unsigned nIn, unsigned nOut, std::mt19937& rng) {
  std::uniform_int_distribution<int> any(0, 65535);
  std::vector<uint16_t> v(nOut);
  lutfixture::forEachGridPoint(nIn, lut.g(), [&](const uint16_t* c) {
    for (auto& x : v) x = uint16_t(any(rng));
    lut.tag->setGridPoint(c, v.data());
  });
}

TEST(LutInterpolator, LinearGridsAreReproducedInOneToEightDimensions) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> any(0, 65535);
  const unsigned nOut = 3;
  for (bool sixteen : {false, true}) {
    for (unsigned nIn = 1; nIn <= 8; ++nIn) {
      SCOPED_TRACE((sixteen ? "lut16, inputs " : "lut8, inputs ") + std::to_string(nIn));
      Lut lut(sixteen, nIn, nOut, gridFor(nIn));
      const auto coef = fillLinear(lut, nIn, nOut, sixteen);
      csICCmftInterpolator& interp = lut.ready();
      double worst16 = 0, worstD = 0;
      for (int trial = 0; trial < 300; ++trial) {
        std::vector<uint16_t> in16(nIn), out16(nOut);
        std::vector<double> inD(nIn), outD(nOut);
        for (unsigned d = 0; d < nIn; ++d) {
          // Include the corners of the cube now and then.
          const int r = any(rng);
          in16[d] = uint16_t(trial % 10 == 0 ? 0 : trial % 10 == 1 ? 65535 : r);
          inD[d] = in16[d];
        }
        std::vector<double> expect(nOut, 0.0);
        for (unsigned k = 0; k < nOut; ++k)
          for (unsigned d = 0; d < nIn; ++d) expect[k] += coef[k][d] * in16[d];
        ASSERT_EQ(interp.convert(in16.data(), out16.data(), 1), 0);
        ASSERT_EQ(interp.convert(inD.data(), outD.data(), 1), 0);
        for (unsigned k = 0; k < nOut; ++k) {
          worst16 = std::max(worst16, std::fabs(out16[k] - expect[k]));
          worstD = std::max(worstD, std::fabs(outD[k] - expect[k]));
        }
      }
      // Identity curves expand exactly; what is left is the rounding of the
      // result (lut8: rounded once from the double step) and, for lut16, the
      // 16.16 grid position and the two-step rounding of the kernels.
      EXPECT_LE(worst16, sixteen ? 1.0 : 0.5);
      EXPECT_LT(worstD, 1e-6);
    }
  }
}

TEST(LutInterpolator, SixteenBitGridStepAgreesWithTheDoubleStep) {
  std::mt19937 rng(777);
  std::uniform_int_distribution<int> any(0, 65535);
  for (bool sixteen : {false, true}) {
    double worstAll = 0, roundedAll = 0;
    for (unsigned nIn = 1; nIn <= 8; ++nIn) {
      const unsigned nOut = nIn % 2 ? 4 : 3;
      Lut lut(sixteen, nIn, nOut, gridFor(nIn));
      fillRandom(lut, nIn, nOut, rng);
      csICCmftInterpolator& interp = lut.ready();
      const size_t count = 2000;
      std::vector<uint16_t> in16(count * nIn), out16(count * nOut);
      std::vector<double> inD(count * nIn), outD(count * nOut);
      for (size_t i = 0; i < in16.size(); ++i) inD[i] = in16[i] = uint16_t(any(rng));
      interp.interpolateGrid(in16.data(), out16.data(), count);
      interp.interpolateGrid(inD.data(), outD.data(), count);
      double worst = 0;
      for (size_t i = 0; i < out16.size(); ++i)
        worst = std::max(worst, std::fabs(out16[i] - outD[i]));
      EXPECT_LE(worst, 1.5) << nIn << " inputs";
      worstAll = std::max(worstAll, worst);
      double rounded = 0;
      for (size_t i = 0; i < out16.size(); ++i)
        rounded = std::max(rounded, std::fabs(out16[i] - std::floor(outD[i] + 0.5)));
      // lut8 rounds the double step itself; lut16 stays within one code.
      EXPECT_LE(rounded, sixteen ? 1.0 : 0.0) << nIn << " inputs";
      roundedAll = std::max(roundedAll, rounded);
    }
    std::printf(
        "[ measured ] %s, 1-8 inputs, random tables and inputs: grid step |16-bit - double| "
        "<= %.4f, |16-bit - rounded double| <= %.0f\n",
        sixteen ? "lut16" : "lut8", worstAll, roundedAll);
  }
}

// The 16-bit grid step on hand-checked positions.
TEST(LutInterpolator, SixteenBitGridEdgeCases) {
  {
    // Top corner: index 15 with fraction 65535 in every dimension.
    Lut lut(true, 3, 1, 17);
    lut.setPoint({15, 15, 15}, {1000});
    lut.setPoint({16, 16, 16}, {60000});
    lut.setPoint({0, 0, 0}, {4321});
    csICCmftInterpolator& interp = lut.ready();
    uint16_t in[3] = {65535, 65535, 65535}, out[1];
    interp.interpolateGrid(in, out, 1);
    const uint32_t acc = (1000u * 1 + 60000u * 65535 + 128) >> 8;
    EXPECT_EQ(out[0], (acc + 128) >> 8);
    EXPECT_EQ(out[0], 59999);  // the top corner up to one unit
    uint16_t zero[3] = {0, 0, 0};
    interp.interpolateGrid(zero, out, 1);
    EXPECT_EQ(out[0], 4321);  // the origin exactly
  }
  {
    // v = 4096 on a 17-point axis is cell 1 with fraction 1, not a grid point.
    struct Case {
      unsigned nIn;
      std::vector<uint16_t> in;
      uint16_t expect;
    } cases[] = {{1, {4096}, 1}, {1, {0}, 0}, {3, {4096, 0, 0}, 1}, {4, {4096, 0, 0, 0}, 1}};
    for (const Case& c : cases) {
      Lut lut(true, c.nIn, 1, 17);
      std::vector<uint16_t> p(c.nIn, 0);
      p[0] = 2;
      lut.tag->setGridPoint(p.data(), std::vector<uint16_t>{65535}.data());
      csICCmftInterpolator& interp = lut.ready();
      uint16_t out[1];
      interp.interpolateGrid(c.in.data(), out, 1);
      EXPECT_EQ(out[0], c.expect) << c.nIn << " inputs, v = " << c.in[0];
    }
  }
}

// One and two inputs round every corner on its own; three and four inputs
// round the sum. On 300 -> 301 at fraction 32544/65536 the exact value is
// 300.4966: per-corner rounding gives 301, summed rounding 300.
TEST(LutInterpolator, RoundingOfTheGeneralAndTheDedicatedKernels) {
  struct Case {
    unsigned nIn;
    uint16_t expect;
  } cases[] = {{1, 301}, {2, 301}, {3, 300}, {4, 300}};
  for (const Case& c : cases) {
    Lut lut(true, c.nIn, 1, 2);
    std::vector<uint16_t> origin(c.nIn, 0), far(c.nIn, 0), in(c.nIn, 0);
    far[0] = 1;
    in[0] = 32544;
    lutfixture::forEachGridPoint(c.nIn, 2, [&](const uint16_t* p) {
      lut.tag->setGridPoint(p, std::vector<uint16_t>{uint16_t(p[0] ? 301 : 300)}.data());
    });
    csICCmftInterpolator& interp = lut.ready();
    uint16_t out[1];
    interp.interpolateGrid(in.data(), out, 1);
    EXPECT_EQ(out[0], c.expect) << c.nIn << " inputs";
  }
}

TEST(LutInterpolator, DoubleGridStepExtrapolates) {
  Lut lut(true, 1, 2, 2);
  lut.setPoint({0}, {1000, 50000});
  lut.setPoint({1}, {2000, 40000});
  csICCmftInterpolator& interp = lut.ready();
  struct {
    double x, out0, out1;
  } cases[] = {{-655.35, 1000 - 10.0, 50000 + 100.0},
               {0, 1000, 50000},
               {65535, 2000, 40000},
               {65535 * 1.5, 2500, 35000},
               {32767.5, 1500, 45000}};
  for (const auto& c : cases) {
    double out[2];
    interp.interpolateGrid(&c.x, out, 1);
    EXPECT_NEAR(out[0], c.out0, 1e-9) << c.x;
    EXPECT_NEAR(out[1], c.out1, 1e-9) << c.x;
  }
  double nan = std::nan(""), out[2];
  interp.interpolateGrid(&nan, out, 1);  // no crash, no read outside the grid
  EXPECT_TRUE(std::isnan(out[0]));
}

// Matrix of s15Fixed16 raw values, row order.
std::vector<uint8_t> withMatrix(std::vector<uint8_t> b, std::initializer_list<int32_t> m) {
  int i = 0;
  for (int32_t e : m) writeS15Fixed16Raw(b.data() + 12 + 4 * i++, e);
  return b;
}

TEST(LutInterpolator, MatrixStep) {
  {
    Lut lut(true, 3, 3, 2);
    csICCmftInterpolator& interp = lut.ready();
    EXPECT_TRUE(interp.matrixIsIdentity());
    uint16_t px[12] = {0, 1, 32768, 65535, 0, 1, 32768, 65535, 0, 1, 2, 3};
    const std::vector<uint16_t> before(px, px + 12);
    interp.applyMatrixStep(px, 4);
    EXPECT_EQ(std::vector<uint16_t>(px, px + 12), before);
  }
  {
    const int32_t one = 65536;
    Lut lut(withMatrix(lutfixture::block(true, 3, 3, 2, 2, 2),
                       {2 * one, 0, 0, -one, one, 0, one / 2, one / 2, one / 4}));
    csICCmftInterpolator& interp = lut.ready();
    EXPECT_FALSE(interp.matrixIsIdentity());
    uint16_t px[6] = {40000, 30000, 100, 20000, 65535, 65535};
    interp.applyMatrixStep(px, 2);
    EXPECT_EQ(px[0], 65535);  // 80000 clamps
    EXPECT_EQ(px[1], 0);      // -10000 clamps
    EXPECT_EQ(px[2], 35025);  // 20000 + 15000 + 25
    EXPECT_EQ(px[3], 40000);
    EXPECT_EQ(px[4], 45535);
    EXPECT_EQ(px[5], 59151);  // 10000 + 32767.5 + 16383.75, truncated
    double pd[3] = {40000, 30000, 100};
    interp.applyMatrixStep(pd, 1);
    EXPECT_DOUBLE_EQ(pd[0], 80000);  // the double form does not clamp
    EXPECT_DOUBLE_EQ(pd[1], -10000);
    EXPECT_DOUBLE_EQ(pd[2], 35025);
    // Planar forms agree with the interleaved ones.
    uint16_t r[2] = {40000, 20000}, g[2] = {30000, 65535}, b[2] = {100, 65535};
    uint16_t* planes[3] = {r, g, b};
    interp.applyMatrixStep(planes, 2);
    EXPECT_EQ(r[0], 65535);
    EXPECT_EQ(b[1], 59151);
  }
  {
    // Fewer than three inputs: a pixel has no three values to mix.
    Lut lut(withMatrix(lutfixture::block(true, 2, 1, 2, 2, 2),
                       {2 * 65536, 0, 0, 0, 2 * 65536, 0, 0, 0, 0}));
    csICCmftInterpolator& interp = lut.ready();
    uint16_t px[2] = {1000, 2000};
    interp.applyMatrixStep(px, 1);
    EXPECT_EQ(px[0], 1000);
    EXPECT_EQ(px[1], 2000);
  }
}

// Channels whose curves are byte for byte the same share one expanded table;
// a curve that differs in a single entry must keep its own. Each channel is
// checked against its own entries, in both byte orders of a lut16 (the first
// 16-bit evaluation turns the tag to host order) and for lut8.
TEST(LutInterpolator, ChannelsShareATableOnlyWhenTheirCurvesAreTheSame) {
  for (bool sixteen : {true, false}) {
    SCOPED_TRACE(sixteen ? "lut16" : "lut8");
    const unsigned n = sixteen ? 5 : 256;
    Lut lut(sixteen, 3, 3, 2, n, 2);
    // Channels 0 and 2: a bent curve; channel 1: the same but for its last entry.
    std::vector<uint16_t> curve(n);
    for (unsigned e = 0; e < n; ++e)
      curve[e] = uint16_t((e * e * 65535.0) / ((n - 1.0) * (n - 1.0)));
    for (uint16_t e = 0; e < n; ++e) {
      const uint16_t idx[3] = {e, e, e};
      const uint16_t top = sixteen ? 60000 : 60000 / 257 * 257;
      const uint16_t val[3] = {
          uint16_t(sixteen ? curve[e] : curve[e] / 257 * 257),
          uint16_t(e + 1u == n ? top : (sixteen ? curve[e] : curve[e] / 257 * 257)),
          uint16_t(sixteen ? curve[e] : curve[e] / 257 * 257)};
      lut.tag->setInputEntries(idx, val);
    }
    std::vector<uint16_t> entries[3];
    for (unsigned c = 0; c < 3; ++c)
      for (uint16_t e = 0; e < n; ++e) {
        uint16_t idx[3] = {e, e, e}, val[3];
        lut.tag->getInputEntries(idx, val);
        entries[c].push_back(val[c]);
      }
    ASSERT_NE(entries[1].back(), entries[0].back());
    csICCmftInterpolator& interp = lut.ready();
    for (int pass = 0; pass < 2; ++pass) {
      for (uint16_t v : {0, 1, 16384, 32768, 50000, 65534, 65535}) {
        uint16_t in[3] = {v, v, v}, out[3];
        interp.inputCurves(in, out, 1);
        for (unsigned c = 0; c < 3; ++c)
          EXPECT_EQ(out[c], uint16_t(std::floor(interpolate1D(v, entries[c].data(), n) + 0.5)))
              << "channel " << c << ", input " << v << ", pass " << pass;
      }
      uint16_t px[3] = {65535, 65535, 65535}, res[3];
      interp.convert(px, res, 1);  // the 16-bit pipeline, in host order from here on
    }
    EXPECT_EQ(interp.numExpandedTables(), 6u);
  }
}

TEST(LutInterpolator, CurveStepsExpandOnceAndMatchTheTables) {
  // lut16 with 3-entry curves (0, 65535, 65535) on the inputs and a falling
  // 2-entry curve on the outputs; lut8 with a squared input curve.
  std::vector<uint8_t> b16 = lutfixture::block(true, 3, 2, 2, 3, 2);
  Lut lut16(b16);
  for (uint16_t i : {1, 2}) {
    const uint16_t idx[3] = {i, i, i}, val[3] = {65535, 65535, 65535};
    lut16.tag->setInputEntries(idx, val);
  }
  const uint16_t o0[2] = {0, 0}, o1[2] = {1, 1}, hi[2] = {65535, 65535}, lo[2] = {0, 0};
  lut16.tag->setOutputEntries(o0, hi);
  lut16.tag->setOutputEntries(o1, lo);
  csICCmftInterpolator& i16 = lut16.ready();
  EXPECT_EQ(i16.numExpandedTables(), 0u);

  uint16_t in[6] = {0, 32767, 32768, 65535, 16384, 1}, out[6];
  i16.inputCurves(in, out, 2);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 65534);
  EXPECT_EQ(out[2], 65535);
  EXPECT_EQ(out[3], 65535);
  EXPECT_EQ(out[4], 32768);
  EXPECT_EQ(out[5], 2);
  EXPECT_EQ(i16.numExpandedTables(), 3u);
  uint16_t oin[4] = {0, 65535, 1000, 30000}, oout[4];
  i16.outputCurves(oin, oout, 2);
  EXPECT_EQ(oout[0], 65535);
  EXPECT_EQ(oout[1], 0);
  EXPECT_EQ(oout[2], 64535);
  EXPECT_EQ(oout[3], 35535);
  EXPECT_EQ(i16.numExpandedTables(), 5u);

  // Double curves interpolate the entries and extrapolate outside the scale.
  double din[3] = {-6553.5, 16383.75, 70000}, dout[3];
  i16.inputCurves(din, dout, 1);
  EXPECT_DOUBLE_EQ(dout[0], -13107);
  EXPECT_DOUBLE_EQ(dout[1], 32767.5);
  EXPECT_DOUBLE_EQ(dout[2], 65535);
  // The same numbers in host order after a 16-bit step.
  auto* t2 = dynamic_cast<csICCmft2Tag*>(lut16.tag.get());
  EXPECT_TRUE(t2->nativeOrder());
  double dout2[3];
  i16.inputCurves(din, dout2, 1);
  EXPECT_DOUBLE_EQ(dout2[1], dout[1]);

  std::vector<uint8_t> b8 = lutfixture::block(false, 1, 1, 2);
  Lut lut8(b8);
  for (uint16_t i = 0; i < 256; ++i) {
    const uint16_t v = uint16_t((i * i / 255) * 257);
    lut8.tag->setInputEntries(&i, &v);
  }
  csICCmftInterpolator& i8 = lut8.ready();
  std::vector<uint16_t> expect(65536);
  expandTable8(lut8.tag->inputTable(0), 256, expect.data());
  std::vector<uint16_t> all(65536), res(65536);
  for (uint32_t v = 0; v < 65536; ++v) all[v] = uint16_t(v);
  i8.inputCurves(all.data(), res.data(), 65536);
  EXPECT_EQ(res, expect);
  // Planar and in place give the same.
  uint16_t* plane[1] = {all.data()};
  i8.inputCurves(plane, plane, 65536);
  EXPECT_EQ(all, expect);

  // Identity tables copy when the step runs out of place, gaps untouched.
  Lut flat(true, 2, 1, 2, 256, 2);
  csICCmftInterpolator& id = flat.ready();
  const uint16_t src[6] = {0, 1, 9, 65535, 32768, 9};
  uint16_t dst[6] = {5, 5, 5, 5, 5, 5};
  id.inputCurves(src, dst, 2, 3, 3);
  EXPECT_EQ(std::vector<uint16_t>(dst, dst + 6), (std::vector<uint16_t>{0, 1, 5, 65535, 32768, 5}));
}

TEST(LutInterpolator, ConvertBuildsEachCurveTableOnce) {
  Lut lut(true, 4, 3, 5, 17, 33);
  std::mt19937 rng(5);
  fillRandom(lut, 4, 3, rng);
  csICCmftInterpolator& interp = lut.ready();
  std::vector<uint16_t> in(40, 12345), out(30);
  ASSERT_EQ(interp.convert(in.data(), out.data(), 10), 0);
  EXPECT_EQ(interp.numExpandedTables(), 7u);
  std::vector<uint16_t> in2(40, 54321);
  ASSERT_EQ(interp.convert(in2.data(), out.data(), 10), 0);
  EXPECT_EQ(interp.numExpandedTables(), 7u);
  // The double path needs no tables.
  Lut other(true, 4, 3, 5, 17, 33);
  csICCmftInterpolator& d = other.ready();
  std::vector<double> din(4, 1000.0), dout(3);
  d.convert(din.data(), dout.data(), 1);
  EXPECT_EQ(d.numExpandedTables(), 0u);
}

// Curves evaluated value by value until a side has seen EXPAND_AFTER pixels,
// then through the tables that the step crossing the count builds: the same
// numbers, bit for bit, as an interpolator that builds them on first use, for
// every 16-bit input of every channel. Curves: random entries (lut8), 4096
// rising entries and 2 falling ones (lut16), 3 entries with a flat top
// (lut16, matrix step in front).
TEST(LutInterpolator, CurvesEvaluatedDirectlyMatchTheTablesBitForBit) {
  constexpr size_t N = 65536;
  constexpr size_t EXPAND = csICCmftInterpolator::EXPAND_AFTER;
  struct Case {
    const char* name;
    bool sixteen;
    unsigned n, m;
  };
  const Case cases[] = {{"lut8, random curves", false, 256, 256},
                        {"lut16, 4096 and 2 entries", true, 4096, 2},
                        {"lut16, 3 entries, matrix", true, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned nIn = 3, nOut = 3;
    Lut setup(c.sixteen, nIn, nOut, 9, c.n, c.m);
    std::mt19937 rng(11);
    fillRandom(setup, nIn, nOut, rng);
    std::uniform_int_distribution<int> any(0, 65535);
    for (uint16_t i = 0; i < (c.sixteen ? c.n : 256); ++i) {
      uint16_t idx[3] = {i, i, i}, val[3];
      if (c.n == 4096) {
        for (unsigned ch = 0; ch < 3; ++ch)
          val[ch] = uint16_t(65535.0 * std::pow(i / 4095.0, 0.45 + 0.3 * ch));
      } else if (c.n == 3) {
        val[0] = val[1] = uint16_t(i ? 65535 : 0);
        val[2] = uint16_t(i * 20000);
      } else {
        for (auto& v : val) v = uint16_t(any(rng));
      }
      setup.tag->setInputEntries(idx, val);
    }
    for (uint16_t i = 0; i < (c.sixteen ? c.m : 256); ++i) {
      uint16_t idx[3] = {i, i, i}, val[3];
      for (unsigned ch = 0; ch < 3; ++ch)
        val[ch] = c.m == 2 ? uint16_t(i ? 1000 * ch : 65535) : uint16_t(any(rng));
      setup.tag->setOutputEntries(idx, val);
    }
    // Every interpolator reads the same bytes, each from a tag of its own (a
    // lut16 tag's tables turn to host order under its interpolator).
    std::vector<uint8_t> withMatrix(setup.tag->data(), setup.tag->data() + setup.tag->size());
    if (c.n == 3) {
      const int32_t matrix[9] = {60000, 3000, -2000, 1000, 70000, 4000, -5000, 2000, 65536};
      for (int i = 0; i < 9; ++i) writeS15Fixed16Raw(withMatrix.data() + 12 + 4 * i, matrix[i]);
    }
    Lut eagerLut(withMatrix), lazyLut(withMatrix);
    csICCmftInterpolator& eager = eagerLut.ready();
    csICCmftInterpolator& lazy = lazyLut.ready();
    lazy.setExpandAfter(EXPAND);

    // Channel k runs through every 16-bit value, in a different order each.
    std::vector<uint16_t> in(N * nIn);
    for (size_t p = 0; p < N; ++p)
      for (unsigned k = 0; k < nIn; ++k) in[p * nIn + k] = uint16_t(p * (2 * k + 1) + 977 * k);

    // Each step alone, then the whole pipeline; the lazy side in pieces: two
    // below the count, then one that crosses it, then the rest.
    const size_t pieces[] = {1000, EXPAND - 1000 - 1, 20000, N - EXPAND + 1 - 20000};
    for (int form = 0; form < 3; ++form) {
      SCOPED_TRACE(form == 0 ? "input curves" : form == 1 ? "output curves" : "pipeline");
      Lut eagerOwn(withMatrix), lazyOwn(withMatrix);
      csICCmftInterpolator& e = eagerOwn.ready();
      csICCmftInterpolator& l = lazyOwn.ready();
      l.setExpandAfter(EXPAND);
      std::vector<uint16_t> eIn = in, lIn = in, eOut(N * nOut), lOut(N * nOut);
      auto run = [&](csICCmftInterpolator& i, uint16_t* src, uint16_t* dst, size_t count) {
        if (form == 0) i.inputCurves(src, dst, count);
        if (form == 1) i.outputCurves(src, dst, count);
        if (form == 2) {
          ASSERT_EQ(i.convert(src, dst, count), 0);
        }
      };
      run(e, eIn.data(), eOut.data(), N);
      size_t done = 0;
      for (size_t k = 0; k < 4; ++k) {
        run(l, lIn.data() + done * nIn, lOut.data() + done * nOut, pieces[k]);
        done += pieces[k];
        if (k < 2) {
          EXPECT_EQ(l.numExpandedTables(), 0u) << "after piece " << k;
        }
      }
      ASSERT_EQ(done, N);
      EXPECT_GT(l.numExpandedTables(), 0u);
      const auto d = std::mismatch(lOut.begin(), lOut.end(), eOut.begin());
      EXPECT_TRUE(d.first == lOut.end()) << "element " << (d.first - lOut.begin()) << ": lazy "
                                         << *d.first << ", tables " << *d.second;
    }

    // Planar curves count the same way and give the same numbers.
    std::vector<std::vector<uint16_t>> planes(nIn, std::vector<uint16_t>(N));
    for (size_t p = 0; p < N; ++p)
      for (unsigned k = 0; k < nIn; ++k) planes[k][p] = in[p * nIn + k];
    std::vector<std::vector<uint16_t>> ePlanes = planes, lPlanes = planes;
    uint16_t* eP[3] = {ePlanes[0].data(), ePlanes[1].data(), ePlanes[2].data()};
    eager.inputCurves(eP, eP, N);
    uint16_t* lP[3] = {lPlanes[0].data(), lPlanes[1].data(), lPlanes[2].data()};
    lazy.inputCurves(lP, lP, 100);
    EXPECT_EQ(lazy.numExpandedTables(), 0u);
    for (auto& p : lP) p += 100;
    lazy.inputCurves(lP, lP, N - 100);
    EXPECT_EQ(lPlanes, ePlanes);

    // Announcing a large conversion builds the tables before it starts.
    Lut announced(withMatrix);
    csICCmftInterpolator& a = announced.ready();
    a.setExpandAfter(EXPAND);
    a.expectPixels(100);
    EXPECT_EQ(a.numExpandedTables(), 0u);
    a.expectPixels(EXPAND);
    EXPECT_GT(a.numExpandedTables(), 0u);
  }
}

TEST(LutInterpolator, PipelineFormsAgree) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> any(0, 65535);
  for (bool sixteen : {false, true}) {
    const unsigned nIn = 3, nOut = 4, count = 500;
    Lut lut(sixteen, nIn, nOut, 9, 256, 256);
    fillRandom(lut, nIn, nOut, rng);
    csICCmftInterpolator& interp = lut.ready();
    std::vector<uint16_t> src(count * nIn);
    for (auto& v : src) v = uint16_t(any(rng));

    // Interleaved with strides: 5 elements per input pixel, 6 per output.
    std::vector<uint16_t> wide(count * 5, 0), wideOut(count * 6, 7);
    for (unsigned p = 0; p < count; ++p)
      for (unsigned c = 0; c < nIn; ++c) wide[p * 5 + c] = src[p * nIn + c];
    std::vector<uint16_t> packed = src, packedOut(count * nOut);
    ASSERT_EQ(interp.convert(packed.data(), packedOut.data(), count), 0);
    ASSERT_EQ(interp.convert(wide.data(), wideOut.data(), count, 5, 6), 0);

    std::vector<std::vector<uint16_t>> pin(nIn, std::vector<uint16_t>(count)),
        pout(nOut, std::vector<uint16_t>(count));
    std::vector<std::vector<double>> dpin(nIn, std::vector<double>(count)),
        dpout(nOut, std::vector<double>(count));
    for (unsigned p = 0; p < count; ++p)
      for (unsigned c = 0; c < nIn; ++c) dpin[c][p] = pin[c][p] = src[p * nIn + c];
    uint16_t* inP[3] = {pin[0].data(), pin[1].data(), pin[2].data()};
    uint16_t* outP[4] = {pout[0].data(), pout[1].data(), pout[2].data(), pout[3].data()};
    double* dinP[3] = {dpin[0].data(), dpin[1].data(), dpin[2].data()};
    double* doutP[4] = {dpout[0].data(), dpout[1].data(), dpout[2].data(), dpout[3].data()};
    ASSERT_EQ(interp.convert(inP, outP, count), 0);
    ASSERT_EQ(interp.convert(dinP, doutP, count), 0);

    std::vector<double> dsrc(src.begin(), src.end()), dout(count * nOut);
    ASSERT_EQ(interp.convert(dsrc.data(), dout.data(), count), 0);
    int worstPlanar = 0;
    for (unsigned p = 0; p < count; ++p) {
      for (unsigned k = 0; k < nOut; ++k) {
        EXPECT_EQ(wideOut[p * 6 + k], packedOut[p * nOut + k]);
        EXPECT_DOUBLE_EQ(dpout[k][p], dout[p * nOut + k]);
        worstPlanar =
            std::max(worstPlanar, std::abs(int(pout[k][p]) - int(packedOut[p * nOut + k])));
      }
      for (unsigned k = nOut; k < 6; ++k) EXPECT_EQ(wideOut[p * 6 + k], 7);  // gaps untouched
    }
    // lut8: the same per-pixel double path; lut16: the planar form goes
    // through the double step, the interleaved one through the integer kernel.
    if (sixteen)
      EXPECT_LE(worstPlanar, 2);
    else
      EXPECT_EQ(worstPlanar, 0);
  }
}

TEST(LutInterpolator, InvertInputCurves) {
  Lut lut(true, 3, 1, 2, 4, 2);
  const uint16_t e[4][3] = {
      {0, 65535, 5000}, {20000, 40000, 5000}, {40000, 20000, 30000}, {65535, 0, 65535}};
  for (uint16_t i = 0; i < 4; ++i)
    lut.tag->setInputEntries(std::vector<uint16_t>{i, i, i}.data(), e[i]);
  csICCmftInterpolator& interp = lut.ready();
  // Channel 0 rising, channel 1 falling, channel 2 flat at 5000 up to index
  // 21845 (one third of the scale), then rising.
  uint16_t in[9] = {0, 65535, 5000, 30000, 30000, 5000, 65535, 0, 65535}, out[9];
  interp.invertInputCurves(in, out, 3);
  EXPECT_EQ(out[0], 0);      // v == E[0]: end of the (single-entry) run
  EXPECT_EQ(out[1], 0);      // v == E[0] on the falling channel
  EXPECT_EQ(out[2], 21845);  // the last index of the flat start
  EXPECT_EQ(out[3], 32767);  // first index reaching 30000 (E[32767] rounds to 30000)
  EXPECT_EQ(out[4], 32767);  // falling: first index at or below 30000
  EXPECT_EQ(out[5], 21845);
  EXPECT_EQ(out[6], 65535);
  EXPECT_EQ(out[7], 65535);  // nothing falls to 0 before the end
  EXPECT_EQ(out[8], 65535);
}

}  // namespace

// ---------------------------------------------------------------------------
// The tables of a packaged profile against Little CMS evaluating the same
// tables. cmsReadTag returns the pipeline exactly as stored (matrix when not
// the identity, input curves, CLUT, output curves): the v2-to-v4 Lab encoding
// stages are only added when Little CMS builds a transform, so both sides work
// in the table's own encoding here. The stage list is checked to make sure.

#include <lcms2.h>

#include "SystemProfiles.h"

namespace {

struct RealTable {
  std::unique_ptr<csICCmftTag> tag;
  std::unique_ptr<csICCmftInterpolator> interp;
  cmsPipeline* pipe = nullptr;  // owned by the profile handle
};

std::vector<cmsStageSignature> stageTypes(const cmsPipeline* pipe) {
  std::vector<cmsStageSignature> types;
  for (cmsStage* s = cmsPipelineGetPtrToFirstStage(pipe); s; s = cmsStageNext(s))
    types.push_back(cmsStageType(s));
  return types;
}

// Largest difference over a regular lattice of `steps` values per input.
struct Diff {
  int worst16 = 0;    // our 16-bit path against cmsPipelineEval16
  double worstD = 0;  // our double path against cmsPipelineEvalFloat, in codes
  int worstOwn = 0;   // our 16-bit path against our double path, rounded
};

Diff compare(RealTable& t, unsigned steps, const std::vector<int>& fixed = {}) {
  Diff d;
  const unsigned nIn = t.tag->numInputChannels(), nOut = t.tag->numOutputChannels();
  std::vector<unsigned> idx(nIn, 0);
  for (;;) {
    uint16_t in[16], ours[16], ref[16];
    double inD[16], oursD[16];
    cmsFloat32Number inF[16], refF[16];
    for (unsigned c = 0; c < nIn; ++c) {
      const int fixedValue = c < fixed.size() ? fixed[c] : -1;
      in[c] = uint16_t(fixedValue >= 0 ? fixedValue : (idx[c] * 65535u) / (steps - 1));
      inD[c] = in[c];
      inF[c] = cmsFloat32Number(in[c] / 65535.0);
    }
    uint16_t scratch[16];
    std::copy(in, in + nIn, scratch);
    t.interp->convert(scratch, ours, 1);
    t.interp->convert(inD, oursD, 1);
    cmsPipelineEval16(in, ref, t.pipe);
    cmsPipelineEvalFloat(inF, refF, t.pipe);
    for (unsigned k = 0; k < nOut; ++k) {
      d.worst16 = std::max(d.worst16, std::abs(int(ours[k]) - int(ref[k])));
      d.worstD = std::max(d.worstD, std::fabs(oursD[k] - refF[k] * 65535.0));
      d.worstOwn = std::max(d.worstOwn, std::abs(int(ours[k]) - int(std::floor(oursD[k] + 0.5))));
    }
    unsigned c = nIn;
    while (c > 0) {
      --c;
      if (++idx[c] < steps) break;
      idx[c] = 0;
      if (c == 0) return d;
    }
  }
}

class PackagedProfileTables : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = testsupport::systemProfile("ghostscript/default_cmyk.icc");
    if (path_.empty()) GTEST_SKIP() << "ghostscript/default_cmyk.icc not installed";
    h_ = cmsOpenProfileFromFile(path_.c_str(), "r");
    ASSERT_NE(h_, nullptr);
  }
  void TearDown() override {
    if (h_) cmsCloseProfile(h_);
  }
  void load(cmsTagSignature sig, RealTable& t) {
    const cmsInt32Number n = cmsReadRawTag(h_, sig, nullptr, 0);
    ASSERT_GT(n, 0);
    std::vector<uint8_t> raw(static_cast<size_t>(n));
    cmsReadRawTag(h_, sig, raw.data(), cmsUInt32Number(n));
    t.tag.reset(dynamic_cast<csICCmftTag*>(tagFactory(makeSig("A2B0"), uint32_t(n), raw.data())));
    ASSERT_TRUE(t.tag && t.tag->isValid());
    t.interp.reset(csICCmftInterpolator::create(t.tag.get()));
    ASSERT_NE(t.interp, nullptr);
    t.pipe = static_cast<cmsPipeline*>(cmsReadTag(h_, sig));
    ASSERT_NE(t.pipe, nullptr);
  }
  std::string path_;
  cmsHPROFILE h_ = nullptr;
};

TEST_F(PackagedProfileTables, A2B0Lut16AgainstLittleCms) {
  RealTable t;
  load(cmsSigAToB0Tag, t);
  ASSERT_EQ(t.tag->typeSignature(), makeSig("mft2"));
  // Input curves, CLUT, output curves: no encoding stage, no matrix (4 inputs).
  EXPECT_EQ(stageTypes(t.pipe),
            (std::vector<cmsStageSignature>{cmsSigCurveSetElemType, cmsSigCLutElemType,
                                            cmsSigCurveSetElemType}));
  // Little CMS interpolates a 4-input CLUT linearly along the first input
  // (here C) between two tetrahedral interpolations of the other three; we
  // use one of the 24 simplices of the 4-D cell. With C at 0 both reduce to
  // the same tetrahedra on the MYK cube.
  const Diff c0 = compare(t, 33, {0, -1, -1, -1});
  // Everywhere else the two are different interpolants (both exact on the
  // grid points), and their difference is a property of the table's
  // curvature, not an error of either.
  const Diff all = compare(t, 17);
  std::printf(
      "[ measured ] A2B0 (lut16, CMYK->Lab, 9^4): C=0 slice 33^3: |ours16 - lcms16| <= %d, "
      "|oursD - lcmsF| <= %.3f codes; full 17^4: |ours16 - lcms16| <= %d, |oursD - lcmsF| <= "
      "%.3f; ours 16-bit vs double <= %d\n",
      c0.worst16, c0.worstD, all.worst16, all.worstD, all.worstOwn);
  // Little CMS evaluates tabulated curves on 16-bit inputs even in its float
  // path, so the double forms differ by the curves' quantisation (~1 code).
  EXPECT_LE(c0.worst16, 1);
  EXPECT_LE(c0.worstD, 1.5);
  EXPECT_LE(all.worstOwn, 1);
}

TEST_F(PackagedProfileTables, B2A0Lut8AgainstLittleCms) {
  RealTable t;
  load(cmsSigBToA0Tag, t);
  ASSERT_EQ(t.tag->typeSignature(), makeSig("mft1"));
  const Diff all = compare(t, 65);
  std::printf(
      "[ measured ] B2A0 (lut8, Lab->CMYK, 33^3): 65^3 lattice: |ours16 - lcms16| <= %d, "
      "|oursD - lcmsF| <= %.3f codes; ours 16-bit vs double <= %d\n",
      all.worst16, all.worstD, all.worstOwn);
  // Both sides interpolate the 33^3 CLUT tetrahedrally. Our 16-bit lut8 path
  // quantises the input curves and the grid result before the 256-entry
  // output curves, Little CMS rounds once at the end; that is worth a code
  // value on the steep parts of the output curves.
  EXPECT_LE(all.worst16, 2);
  EXPECT_LE(all.worstD, 1.5);
  EXPECT_LE(all.worstOwn, 1);
}

}  // namespace
