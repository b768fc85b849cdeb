#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AnalysisModels.h"
#include "InkLimits.h"
#include "LutBlocks.h"
#include "csICCLog.h"
#include "csICCmABTag.h"
#include "csICCmft1Tag.h"
#include "csICCmft2Tag.h"
#include "csICCmftInterpolator.h"

namespace {

using namespace analysistest;
using testsupport::Bytes;

std::unique_ptr<csICCmftTag> tagOf(const Bytes& b) {
  if (b.size() >= 4 && b[3] == '1')
    return std::unique_ptr<csICCmftTag>(
        new csICCmft1Tag(makeSig("B2A0"), uint32_t(b.size()), b.data()));
  return std::unique_ptr<csICCmftTag>(
      new csICCmft2Tag(makeSig("B2A0"), uint32_t(b.size()), b.data()));
}

PrintModel model(double cmy, double kMax, unsigned startNode = 10) {
  PrintModel m;
  m.cmy = cmy;
  m.kMax = kMax;
  m.blackStartNode = startNode;
  return m;
}

TEST(InkLimits, TotalInkAndBlackMaxOfModelTables) {
  struct Case {
    const char* name;
    Bytes table;
    double total, black;
  };
  // Output curve halving every channel; input curve keeping L* above ~50.
  Bytes halved = printB2A(model(0.8, 0.6));
  for (unsigned c = 0; c < 4; ++c)
    setOutputCurve(halved, 3, 4, 17, 256, c, [](double v) { return v / 2; });
  Bytes lightOnly = printB2A(model(0.8, 0.6, 12));
  // Input L between 0.5 and 1: grid L indices 8..16, darkness at most 1 - 0.5 * 1.0039.
  setInputCurve(lightOnly, 0, 256, [](double t) { return 0.5 + t / 2; });
  const double dLight = 1 - 0.5 * 65535.0 / 65280.0;
  const double ksLight = model(0.8, 0.6, 12).blackStartDarkness();
  const Case cases[] = {
      {"lut16 300 %", printB2A(model(0.8, 0.6)), 300.0, 60.0},
      {"lut16 300 % heavy black", printB2A(model(0.7, 0.9)), 300.0, 90.0},
      {"lut16 230 %", printB2A(model(0.6, 0.5)), 230.0, 50.0},
      {"lut8 300 %", printB2A(model(0.8, 0.6), false), 300.0, 60.0},
      {"output curves halve", halved, 150.0, 30.0},
      {"unreachable dark nodes", lightOnly,
       100 * (3 * dLight * 0.8 + std::max(0.0, 0.6 * (dLight - ksLight) / (1 - ksLight))),
       100 * std::max(0.0, 0.6 * (dLight - ksLight) / (1 - ksLight))},
      {"three outputs (RGB)",
       testsupport::lutBlock(true, 3, 3, 5,
                             [](const std::vector<double>& x, unsigned o) {
                               return o == 0 ? x[0] : o == 1 ? 1 - x[1] : 0.5;
                             }),
       250.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tag = tagOf(c.table);
    ASSERT_TRUE(tag->isValid());
    double total = -1, black = -1;
    ASSERT_EQ(computeInkLimits(tag.get(), &total, &black), 0);
    // Grid values are 16-bit (8-bit for lut8) codes: within one code per channel.
    EXPECT_NEAR(total, c.total, 4 / 655.35 + 0.01);
    EXPECT_NEAR(black, c.black, 1 / 655.35 + 0.01);
  }
}

// Every reachable node is visited, the last one of each input axis included:
// a table whose ink maximum sits on the last node of one input (the other
// two at their middle node), of each input in turn, and on the far corner.
TEST(InkLimits, MaximumOnTheLastNodeOfEachInput) {
  constexpr unsigned G = 5;  // nodes at 0, .25, .5, .75, 1
  const struct {
    const char* name;
    int axis;  // -1: the far corner
  } cases[] = {{"first input", 0}, {"second input", 1}, {"third input", 2}, {"far corner", -1}};
  for (bool lut16 : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (lut16 ? ", lut16" : ", lut8"));
      const auto peak = [&c](const std::vector<double>& x) {
        for (int d = 0; d < 3; ++d)
          if (x[d] != (c.axis < 0 || d == c.axis ? 1.0 : 0.5)) return false;
        return true;
      };
      // 0.8 and 0.2 are exact in 8 and 16 bits: 320 % and 80 % black at the peak.
      auto tag = tagOf(testsupport::lutBlock(
          lut16, 3, 4, G,
          [&peak](const std::vector<double>& x, unsigned) { return peak(x) ? 0.8 : 0.2; }));
      InkLimits ink;
      ASSERT_EQ(computeInkLimits(tag.get(), &ink), 0);
      EXPECT_NEAR(ink.totalInk, 320.0, 1e-6);
      EXPECT_NEAR(ink.blackMax, 80.0, 1e-6);
    }
  }
}

TEST(InkLimits, RefusesTablesItCannotRead) {
  clearLog();
  struct Case {
    const char* name;
    Bytes table;
  };
  const auto f = [](const std::vector<double>&, unsigned) { return 0.5; };
  Bytes truncated = printB2A(model(0.8, 0.6));
  truncated.resize(truncated.size() / 2);  // layout outside the block: refused by the parse
  const Case cases[] = {
      {"four inputs", testsupport::lutBlock(true, 4, 4, 3, f)},
      {"one input", testsupport::lutBlock(true, 1, 4, 3, f)},
      {"truncated", truncated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tag = tagOf(c.table);
    double total = 123, black = 456;
    EXPECT_EQ(computeInkLimits(tag.get(), &total, &black), -1);
    EXPECT_EQ(total, 123);
    EXPECT_EQ(black, 456);
  }
  double total = 0, black = 0;
  EXPECT_EQ(computeInkLimits(nullptr, &total, &black), -1);
  auto tag = tagOf(printB2A(model(0.8, 0.6)));
  EXPECT_EQ(computeInkLimits(tag.get(), nullptr, &black), -1);
  EXPECT_EQ(computeInkLimits(tag.get(), static_cast<InkLimits*>(nullptr)), -1);
  clearLog();
}

std::unique_ptr<csICCmABTag> version4Of(const Bytes& b) {
  return std::make_unique<csICCmABTag>(makeSig("B2A0"), uint32_t(b.size()), b.data());
}

// One or two outputs (a gray device's table): the sum of what there is, and
// its least value, the lightest node of a device whose 65535 is paper.
TEST(InkLimits, TablesOfOneAndTwoOutputs) {
  for (bool version4 : {false, true}) {
    SCOPED_TRACE(version4 ? "lutBtoA" : "lut16");
    // Gray: 1 - L, from 0.25 (the darkest L* the table is asked for) to 0.9.
    const Bytes gray = testsupport::lutBlock(
        true, 3, 1, 5, [](const std::vector<double>& x, unsigned) { return 0.9 - 0.65 * x[0]; });
    const Bytes two = testsupport::lutBlock(
        true, 3, 2, 5, [](const std::vector<double>& x, unsigned o) { return o ? x[1] : 0.5; });
    InkLimits g, t;
    if (version4) {
      ASSERT_EQ(computeInkLimits(version4Of(testsupport::mabFromLut16(gray, false)).get(), &g), 0);
      ASSERT_EQ(computeInkLimits(version4Of(testsupport::mabFromLut16(two, false)).get(), &t), 0);
    } else {
      ASSERT_EQ(computeInkLimits(tagOf(gray).get(), &g), 0);
      ASSERT_EQ(computeInkLimits(tagOf(two).get(), &t), 0);
    }
    EXPECT_NEAR(g.totalInk, 90.0, 0.01);
    EXPECT_NEAR(g.lowestSum, 25.0, 0.01);
    EXPECT_EQ(g.blackMax, 0.0);
    EXPECT_NEAR(t.totalInk, 150.0, 0.01);
    EXPECT_NEAR(t.lowestSum, 50.0, 0.01);
    // What the tab shows: the gray device's ink is the complement.
    const DeviceKind* device = DeviceKind::forSpace(makeSig("GRAY"));
    EXPECT_NEAR(shownTotalInk(g, *device), 75.0, 0.01);
    EXPECT_EQ(shownTotalInk(g, *DeviceKind::forSpace(makeSig("RGB "))), g.totalInk);
  }
}

// A lutBtoA table holding a lut16 table's curves and grid gives its figures:
// the reachable range through the evaluator's input side, the nodes through
// its A curves.
TEST(InkLimits, Version4TablesGiveTheFiguresOfTheirLut16Twin) {
  Bytes halved = printB2A(model(0.8, 0.6));
  for (unsigned c = 0; c < 4; ++c)
    setOutputCurve(halved, 3, 4, 17, 256, c, [](double v) { return v / 2; });
  Bytes lightOnly = printB2A(model(0.8, 0.6, 12));
  setInputCurve(lightOnly, 0, 256, [](double t) { return 0.5 + t / 2; });
  const Bytes tables[] = {printB2A(model(0.8, 0.6)), printB2A(model(0.6, 0.5)), halved, lightOnly};
  for (const Bytes& table : tables) {
    InkLimits v2, v4;
    ASSERT_EQ(computeInkLimits(tagOf(table).get(), &v2), 0);
    auto tag = version4Of(testsupport::mabFromLut16(table, false));
    ASSERT_TRUE(tag->isValid());
    ASSERT_EQ(computeInkLimits(tag.get(), &v4), 0);
    EXPECT_NEAR(v4.totalInk, v2.totalInk, 0.01);
    EXPECT_NEAR(v4.blackMax, v2.blackMax, 0.01);
    EXPECT_NEAR(v4.lowestSum, v2.lowestSum, 0.01);
  }
}

// A matrix before the grid mixes the inputs: the reachable range is what the
// matrix can produce (here L* 0.25..0.75 of the first input), not the
// diagonal. Without a CLUT the table itself is sampled.
TEST(InkLimits, Version4MatrixAndTablesWithoutGrid) {
  using testsupport::curvBlock;
  testsupport::MabSpec s;
  s.aToB = false;
  s.nIn = 3;
  s.nOut = 4;
  s.b = s.m = {curvBlock(0), curvBlock(0), curvBlock(0)};
  s.matrix = {0.5, 0, 0, 0, 1, 0, 0, 0, 1, 0.25, 0, 0};
  s.grid = {5, 5, 5};
  s.a = {curvBlock(0), curvBlock(0), curvBlock(0), curvBlock(0)};
  // 80 % on every channel where the first input is 0, 20 % elsewhere.
  for (unsigned i = 0; i < 5; ++i)
    for (unsigned n = 0; n < 25 * 4; ++n) s.clut.push_back(i == 0 ? 52428 : 13107);
  auto mixed = version4Of(testsupport::mabBlock(s));
  ASSERT_TRUE(mixed->isValid());
  InkLimits ink;
  ASSERT_EQ(computeInkLimits(mixed.get(), &ink), 0);
  EXPECT_NEAR(ink.totalInk, 80.0, 0.01);  // the first input's node 0 is out of reach

  testsupport::MabSpec curves;
  curves.aToB = false;
  curves.nIn = curves.nOut = 3;
  curves.b = {testsupport::paraBlock(0, {1.0}), curvBlock(0, {0, 32768}), curvBlock(2.0)};
  auto noGrid = version4Of(testsupport::mabBlock(curves));
  ASSERT_TRUE(noGrid->isValid());
  ASSERT_EQ(computeInkLimits(noGrid.get(), &ink), 0);
  EXPECT_NEAR(ink.totalInk, 250.0, 0.01);  // 100 + 50 + 100
  EXPECT_NEAR(ink.lowestSum, 0.0, 0.01);
  EXPECT_EQ(ink.blackMax, 0.0);
}

TEST(InkLimits, EvaluatedLut16TableGivesTheSameAnswer) {
  // The first 16-bit evaluation turns a lut16 table to host byte order; the
  // routine must read the grid the same way before and after.
  auto tag = tagOf(printB2A(model(0.8, 0.6)));
  InkLimits before, after;
  ASSERT_EQ(computeInkLimits(tag.get(), &before), 0);
  ASSERT_EQ(computeInkLimits(tag.get(), &after), 0);
  EXPECT_EQ(before.totalInk, after.totalInk);
  EXPECT_EQ(before.blackMax, after.blackMax);

  // Through an interpolator of the tag (as a converter hands out its own):
  // the same figures. An interpolator brings its own table, so one of
  // another tag gives that table's figures, never a mix of the two.
  std::unique_ptr<csICCmftInterpolator> same(csICCmftInterpolator::create(tag.get()));
  auto other = tagOf(printB2A(model(0.6, 0.5)));
  std::unique_ptr<csICCmftInterpolator> foreign(csICCmftInterpolator::create(other.get()));
  InkLimits viaSame, viaForeign, otherTable;
  ASSERT_EQ(computeInkLimits(same.get(), &viaSame), 0);
  ASSERT_EQ(computeInkLimits(foreign.get(), &viaForeign), 0);
  ASSERT_EQ(computeInkLimits(other.get(), &otherTable), 0);
  EXPECT_EQ(viaSame.totalInk, before.totalInk);
  EXPECT_EQ(viaSame.blackMax, before.blackMax);
  EXPECT_EQ(viaForeign.totalInk, otherTable.totalInk);
  EXPECT_EQ(viaForeign.blackMax, otherTable.blackMax);
  EXPECT_NE(viaForeign.totalInk, before.totalInk);
  EXPECT_EQ(computeInkLimits(static_cast<csICCmftInterpolator*>(nullptr), &viaSame), -1);
  EXPECT_EQ(computeInkLimits(same.get(), nullptr), -1);
}

}  // namespace

namespace {

// Random lut headers and blocks, cut short or not: the routine answers for
// exactly the valid three-input tables with at least three outputs and
// refuses everything else, without reading outside any block (run it under
// the sanitizers).
TEST(InkLimits, RandomTablesAreReadOnlyWhenValid) {
  clearLog();
  uint32_t state = 12345;
  auto next = [&state](uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  for (int round = 0; round < 400; ++round) {
    const bool lut16 = next(2) == 1;
    const unsigned nIn = 1 + next(4), nOut = 1 + next(5), g = 2 + next(6);
    Bytes b = testsupport::lutBlock(lut16, nIn, nOut, g, [&](const std::vector<double>&, unsigned) {
      return double(next(1000)) / 999;
    });
    if (next(3) == 0) b.resize(next(uint32_t(b.size())) + 1);       // cut short
    if (next(4) == 0 && b.size() > 10) b[10] = uint8_t(next(256));  // another grid size
    auto tag = tagOf(b);
    InkLimits ink;
    const int rc = computeInkLimits(tag.get(), &ink);
    const bool readable =
        tag->isValid() && tag->numInputChannels() == 3 && tag->numOutputChannels() >= 1;
    EXPECT_EQ(rc, readable ? 0 : -1) << round;
    if (rc == 0) {
      EXPECT_GE(ink.totalInk, 0.0);
      EXPECT_LE(ink.totalInk, 400.0 + 1e-9);
      EXPECT_LE(ink.blackMax, 100.0 + 1e-9);
    }
    clearLog();
  }
}

}  // namespace
