// The accuracy sweep (B2A then A2B1 round trip of an 11-step device grid) on
// profiles written by gamutry-mkprofile, whose B2A tables are fitted to come
// back within about 2 delta E: known answers for the sample count, the ink
// limit that bounds it, the bound itself, the intents taken, a damaged node
// found among the worst colours, and the same figures on any number of threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "AccuracyAnalysis.h"
#include "AnalysisModels.h"
#include "GraySeparationAnalysis.h"
#include "LutBlocks.h"
#include "ProfileBytes.h"
#include "csICCProfile.h"
#include "csICCmftInterpolator.h"
#include "csICCmftTag.h"

namespace {

using namespace analysistest;

std::string samplePath(const std::string& name) {
  return std::string(GAMUTRY_SAMPLES_DIR) + "/" + name + ".icc";
}

std::string generate(const std::string& name, const std::string& args) {
  const std::string path = std::string(GAMUTRY_TEST_DATA_DIR) + "/accuracy-" + name + ".icc";
  const std::string cmd = std::string(MKPROFILE_EXE) + " -o " + path + " " + args;
  return std::system(cmd.c_str()) == 0 ? path : std::string();
}

DeviceKind deviceOfProfile(const csICCProfile& p) {
  return deviceOf(p.header().colorSpace(), p.numColorChannels());
}

// Grid values (11 steps per channel) whose percentages sum to at most `limit`.
size_t gridValuesWithin(int channels, double limit) {
  size_t total = 1, count = 0;
  for (int c = 0; c < channels; ++c) total *= 11;
  for (size_t i = 0; i < total; ++i) {
    int sum = 0;
    for (size_t rest = i, c = 0; c < size_t(channels); ++c, rest /= 11) sum += int(rest % 11) * 10;
    if (sum <= limit) ++count;
  }
  return count;
}

void printFigures(const std::string& name, const AccuracyAnalysis& a) {
  for (const IntentAccuracy& r : a.intents) {
    double gray = 0;
    for (double c : r.grayChroma) gray = std::max(gray, c);
    std::printf(
        "[ figures  ] %s intent %d: %zu samples%s, mean %.3f, median %.3f, p95 %.3f, max %.3f; "
        "gray balance up to C* %.2f\n",
        name.c_str(), r.intent, r.samples,
        r.hasInkLimit ? (" (ink " + std::to_string(r.inkLimit) + ")").c_str() : "", r.mean,
        r.median, r.p95, r.max, gray);
  }
}

}  // namespace

// Total ink of grid sample `index` (first channel slowest), in percent; for a
// device whose values are the complement of ink (RGB), of the complements.
double inkOf(size_t index, int channels, bool complement) {
  double sum = 0;
  for (int c = 0; c < channels; ++c, index /= 11) {
    const double v = double(index % 11) * 10.0;
    sum += complement ? 100.0 - v : v;
  }
  return sum;
}

// The generator's samples: every intent's table is their own, and relative
// colorimetric brings back every colour the device prints within the
// generator's bound (2 delta E with its lut16, 33-point B2A tables). The
// sweep samples only CMYK by its ink limit; the CMY and RGB printers' grids
// also hold device values above their ink limits (260 and 250 %), which no
// B2A table of theirs produces, so the bound is checked within the limit.
TEST(Accuracy, GeneratorSamplesComeBackWithinTheirBound) {
  const struct {
    const char* name;
    int channels;
    double inkLimit;  // the generator's; 0: none
    bool complement;
  } cases[] = {{"press-cmyk", 4, 300, false},
               {"printer-cmy", 3, 260, false},
               {"printer-rgb", 3, 250, true},
               {"display-rgb", 3, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto profile = load(testsupport::readFile(samplePath(c.name)));
    ASSERT_TRUE(profile);
    AccuracyAnalysis a;
    ASSERT_TRUE(computeAccuracy(profile.get(), deviceOfProfile(*profile), &a));
    printFigures(c.name, a);
    EXPECT_EQ(a.numChannels, c.channels);
    ASSERT_EQ(a.intents.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const IntentAccuracy& r = a.intents[size_t(i)];
      SCOPED_TRACE(i);
      EXPECT_EQ(r.intent, i);
      // CMYK: the grid values within the table's ink limit (plus 0.5).
      EXPECT_EQ(r.hasInkLimit, c.channels == 4);
      if (c.channels == 4) {
        EXPECT_NEAR(r.inkLimit, c.inkLimit, 0.5);
        EXPECT_EQ(r.samples, gridValuesWithin(4, r.inkLimit + 0.5));
      } else {
        EXPECT_EQ(r.samples, 1331u);
      }
      ASSERT_EQ(r.errors.size(), r.samples);

      // The figures: the median and the nearest-rank 95th percentile split
      // the errors as they should.
      const size_t rank = (95 * r.samples + 99) / 100;
      const auto atMost = [&](double v) {
        return size_t(
            std::count_if(r.errors.begin(), r.errors.end(), [v](double e) { return e <= v; }));
      };
      const auto below = [&](double v) {
        return size_t(
            std::count_if(r.errors.begin(), r.errors.end(), [v](double e) { return e < v; }));
      };
      EXPECT_GE(atMost(r.p95), rank);
      EXPECT_LT(below(r.p95), rank);
      EXPECT_GE(atMost(r.median), r.samples / 2);
      EXPECT_LE(below(r.median), r.samples / 2);
      EXPECT_EQ(r.max, *std::max_element(r.errors.begin(), r.errors.end()));
      EXPECT_LE(r.mean, r.max);

      // The ten worst, worst first, as the sweep found them.
      ASSERT_EQ(r.worst.size(), 10u);
      EXPECT_EQ(r.worst[0].dE, r.max);
      for (size_t k = 1; k < r.worst.size(); ++k) EXPECT_LE(r.worst[k].dE, r.worst[k - 1].dE);
      for (const AccuracySample& w : r.worst) {
        size_t index = 0;
        for (int ch = 0; ch < c.channels; ++ch) {
          EXPECT_EQ(w.device[ch], std::round(w.device[ch] / 10) * 10);
          index = index * 11 + size_t(std::lround(w.device[ch] / 10));
        }
        EXPECT_EQ(index, w.index);
      }

      // Gray balance along the gray tab's ramp.
      ASSERT_EQ(r.grayChroma.size(), size_t(GraySeparation::STEPS));
      ASSERT_EQ(r.grayLightness.size(), size_t(GraySeparation::STEPS));
      EXPECT_EQ(r.grayLightness.front(), 0.0);
      EXPECT_EQ(r.grayLightness.back(), 100.0);
    }

    // Relative colorimetric: within the bound wherever the device prints.
    const IntentAccuracy& rel = *a.forIntent(1);
    double worst = 0;
    for (size_t s = 0; s < rel.samples; ++s) {
      // Without an ink filter the samples are the whole grid in order.
      if (c.channels != 4 && c.inkLimit > 0 && inkOf(s, c.channels, c.complement) > c.inkLimit)
        continue;
      worst = std::max(worst, rel.errors[s]);
    }
    EXPECT_LT(worst, 2.0);
    if (c.channels == 4) {
      double gray = 0;
      for (double ch : rel.grayChroma) gray = std::max(gray, ch);
      EXPECT_LT(gray, 2.0);
    }
  }
}

// Workers share the sweep in fixed pieces: any number of threads gives
// the same numbers, to the last bit.
TEST(Accuracy, SameFiguresOnAnyNumberOfThreads) {
  auto profile = load(testsupport::readFile(samplePath("press-cmyk")));
  ASSERT_TRUE(profile);
  const DeviceKind device = deviceOfProfile(*profile);
  AccuracyAnalysis one;
  ASSERT_TRUE(computeAccuracy(profile.get(), device, &one, 1));
  for (unsigned threads : {2u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    AccuracyAnalysis many;
    ASSERT_TRUE(computeAccuracy(profile.get(), device, &many, threads));
    ASSERT_EQ(many.intents.size(), one.intents.size());
    for (size_t i = 0; i < one.intents.size(); ++i) {
      const IntentAccuracy &x = one.intents[i], &y = many.intents[i];
      EXPECT_EQ(x.errors, y.errors);
      EXPECT_EQ(x.mean, y.mean);
      EXPECT_EQ(x.p95, y.p95);
      EXPECT_EQ(x.grayChroma, y.grayChroma);
      ASSERT_EQ(x.worst.size(), y.worst.size());
      for (size_t k = 0; k < x.worst.size(); ++k) {
        EXPECT_EQ(x.worst[k].index, y.worst[k].index);
        EXPECT_EQ(x.worst[k].dE, y.worst[k].dE);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(x.worst[k].deviceBack[c], y.worst[k].deviceBack[c]);
      }
    }
  }
}

// A coarser grid (the fuzz driver's) samples a subset of the same device
// values: 6 steps a channel are every other value of the 11-step grid, with
// the same errors; grids outside 2..11 steps are refused.
TEST(Accuracy, CoarserGridSamplesTheSameValues) {
  auto profile = load(testsupport::readFile(samplePath("printer-rgb")));
  ASSERT_TRUE(profile);
  const DeviceKind device = deviceOfProfile(*profile);
  AccuracyAnalysis full, coarse;
  ASSERT_TRUE(computeAccuracy(profile.get(), device, &full, 1));
  ASSERT_TRUE(computeAccuracy(profile.get(), device, &coarse, 2, 6));
  ASSERT_FALSE(full.intents.empty());
  ASSERT_EQ(coarse.intents.size(), full.intents.size());
  for (size_t i = 0; i < full.intents.size(); ++i) {
    const IntentAccuracy &f = full.intents[i], &c = coarse.intents[i];
    ASSERT_EQ(f.errors.size(), 11u * 11 * 11);
    ASSERT_EQ(c.errors.size(), 6u * 6 * 6);
    for (size_t k = 0; k < c.errors.size(); ++k) {
      const size_t r = k / 36, g = k / 6 % 6, b = k % 6;
      EXPECT_EQ(c.errors[k], f.errors[(2 * r * 11 + 2 * g) * 11 + 2 * b]) << k;
    }
    EXPECT_EQ(c.grayChroma, f.grayChroma);
  }
  for (int steps : {1, 0, 12}) {
    SCOPED_TRACE(steps);
    AccuracyAnalysis refused = full;
    EXPECT_FALSE(computeAccuracy(profile.get(), device, &refused, 1, steps));
    EXPECT_TRUE(refused.intents.empty());
  }
}

// Only intents with a table of their own: the converter's fallback to B2A0
// would repeat intent 0's figures under another name. An identical copy
// written under B2A1 is a table of its own, with intent 0's figures.
TEST(Accuracy, IntentsWithoutTheirOwnTableAreLeftOut) {
  const struct {
    const char* name;
    const char* b2a;
    std::vector<int> intents;
  } cases[] = {{"b2a0", "0", {0}}, {"b2a02", "0,2", {0, 2}}, {"b2a1copy", "0,1=0", {0, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        generate(c.name, std::string("--space cmy --b2a-grid 17 --b2a ") + c.b2a);
    ASSERT_FALSE(path.empty());
    auto profile = load(testsupport::readFile(path));
    ASSERT_TRUE(profile);
    AccuracyAnalysis a;
    ASSERT_TRUE(computeAccuracy(profile.get(), deviceOfProfile(*profile), &a));
    std::vector<int> got;
    for (const IntentAccuracy& r : a.intents) got.push_back(r.intent);
    EXPECT_EQ(got, c.intents);
    if (a.forIntent(1) && std::string(c.b2a).find("1=0") != std::string::npos) {
      EXPECT_EQ(a.forIntent(1)->errors, a.forIntent(0)->errors);
    }
  }
}

// Tables that are there but cannot serve their intent: a B2A1 that is no
// lookup table (the converter would fall back to B2A0) and a B2A2 with three
// outputs for a four-channel device (the converter refuses it). Both are
// listed as refused; intent 0 is swept as usual.
TEST(Accuracy, UnusableTablesAreRefused) {
  const auto grid = [](const std::vector<double>& x, unsigned o) { return o < 3 ? x[o] : 0.0; };
  const testsupport::Bytes bytes = testsupport::makeProfile(
      {{"A2B1", testsupport::lutBlock(true, 4, 3, 3,
                                      [](const std::vector<double>& x, unsigned o) {
                                        return o == 0 ? 1 - 0.5 * (x[0] + x[3]) : 0.5;
                                      })},
       {"B2A0", testsupport::lutBlock(true, 3, 4, 5, grid)},
       {"B2A1", testsupport::curvBlock(1.0)},
       {"B2A2", testsupport::lutBlock(true, 3, 3, 5, grid)}},
      "prtr", "CMYK");
  auto profile = load(bytes);
  ASSERT_TRUE(profile);
  AccuracyAnalysis a;
  ASSERT_TRUE(computeAccuracy(profile.get(), deviceOfProfile(*profile), &a));
  ASSERT_EQ(a.intents.size(), 1u);
  EXPECT_EQ(a.intents[0].intent, 0);
  EXPECT_GT(a.intents[0].samples, 0u);
  EXPECT_EQ(a.refused, (std::vector<int>{1, 2}));
}

// A B2A1 grid node moved far off (its cyan output raised by 40 %): the ten
// worst colours are colours whose separation interpolates from that node,
// i.e. whose grid position lies in one of the eight cells around it.
TEST(Accuracy, DamagedNodeShowsAmongTheWorst) {
  testsupport::Bytes bytes = testsupport::readFile(samplePath("press-cmyk"));
  auto profile = load(bytes);
  ASSERT_TRUE(profile);
  AccuracyAnalysis before;
  ASSERT_TRUE(computeAccuracy(profile.get(), deviceOfProfile(*profile), &before));

  // The B2A1 tag in the file: lut16 layout.
  const uint32_t tags = testsupport::getU32(&bytes[128]);
  size_t tag = 0;
  for (uint32_t t = 0; t < tags; ++t) {
    const uint8_t* e = &bytes[132 + 12 * t];
    if (std::string(reinterpret_cast<const char*>(e), 4) == "B2A1")
      tag = testsupport::getU32(e + 4);
  }
  ASSERT_NE(tag, 0u);
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(&bytes[tag]), 4), "mft2");
  const unsigned nIn = bytes[tag + 8], nOut = bytes[tag + 9], g = bytes[tag + 10];
  ASSERT_EQ(nIn, 3u);
  ASSERT_EQ(nOut, 4u);
  const unsigned inEntries = (unsigned(bytes[tag + 48]) << 8) | bytes[tag + 49];
  // The node at mid gray: L* 50, a* = b* = 0 in the table's legacy encoding,
  // through its input curves (identity in the generator's tables).
  auto* lut = dynamic_cast<csICCmftTag*>(profile->tagTable().findTag(makeSig("B2A1")));
  ASSERT_NE(lut, nullptr);
  std::unique_ptr<csICCmftInterpolator> interp(csICCmftInterpolator::create(lut));
  ASSERT_TRUE(interp);
  auto position = [&](const double* lab, double* pos) {
    double code[3] = {lab[0] * 652.8, (lab[1] + 128) * 256, (lab[2] + 128) * 256}, curved[3];
    interp->inputCurves(code, curved, 1);
    for (int d = 0; d < 3; ++d) pos[d] = curved[d] / 65535.0 * (g - 1);
  };
  const double gray[3] = {50, 0, 0};
  double pos[3];
  position(gray, pos);
  unsigned node[3];
  for (int d = 0; d < 3; ++d) node[d] = unsigned(std::lround(pos[d]));
  const size_t at = tag + 52 + 2 * size_t(inEntries) * nIn +
                    2 * size_t(nOut) * ((size_t(node[0]) * g + node[1]) * g + node[2]);
  const unsigned cyan = (unsigned(bytes[at]) << 8) | bytes[at + 1];
  testsupport::putU16(bytes, at, uint16_t(std::min(65535u, cyan + 26214)));

  auto damaged = load(bytes);
  ASSERT_TRUE(damaged);
  AccuracyAnalysis after;
  ASSERT_TRUE(computeAccuracy(damaged.get(), deviceOfProfile(*damaged), &after));
  const IntentAccuracy& r = *after.forIntent(1);
  EXPECT_GT(r.max, 3 * before.forIntent(1)->max);
  for (const AccuracySample& w : r.worst) {
    double p[3];
    position(w.lab, p);
    SCOPED_TRACE(testing::Message()
                 << "Lab " << w.lab[0] << " " << w.lab[1] << " " << w.lab[2] << ", dE " << w.dE);
    for (int d = 0; d < 3; ++d) EXPECT_LT(std::fabs(p[d] - node[d]), 1.0) << "dimension " << d;
  }
  // The other intents' tables are untouched.
  EXPECT_EQ(after.forIntent(0)->errors, before.forIntent(0)->errors);
  std::printf("[ figures  ] node (%u, %u, %u) moved: max %.2f (was %.2f), tenth worst %.2f\n",
              node[0], node[1], node[2], r.max, before.forIntent(1)->max, r.worst.back().dE);
}
