// The accuracy sweep done a second time through ArgyllCMS's xicclu, which
// evaluates the same tables on its own: the device grid through A2B1
// (xicclu -ff -ir -pl), the Labs through the intent's B2A (xicclu -fb -i[p|r|s]
// -pl), the device values back through A2B1. Both are given the same
// samples; the figures (CIEDE2000 of each pair) agree within 0.01.
//
// Scales: xicclu reads and writes device values as 0..1 and Lab in L*, a*,
// b* with six decimals; the engine's converters use 0..65535 and 16-bit
// full-range Lab codes. The analysis reports percent and L*, a*, b*.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "AccuracyAnalysis.h"
#include "AnalysisModels.h"
#include "CIEDE2000.h"
#include "ProfileBytes.h"
#include "SystemProfiles.h"
#include "ToolRun.h"

namespace {

using namespace analysistest;

constexpr double FIGURE_TOLERANCE = 0.01;

bool haveXicclu() { return std::system("command -v xicclu > /dev/null 2>&1") == 0; }

// Runs xicclu with `args` on `rows` of `inChannels` values; the rows of
// `outChannels` values it prints (empty on failure).
std::vector<double> xicclu(const std::string& args, const std::string& profile,
                           const std::vector<double>& rows, int inChannels, int outChannels) {
  std::ostringstream in;
  in.precision(10);
  for (size_t i = 0; i < rows.size(); i += inChannels) {
    for (int c = 0; c < inChannels; ++c) in << (c ? " " : "") << rows[i + c];
    in << '\n';
  }
  const testsupport::ToolRun r =
      testsupport::runTool("xicclu -v0 " + args + " '" + profile + "'", in.str());
  std::vector<double> out;
  if (r.status != 0) return out;
  std::istringstream lines(r.out);
  double v;
  while (lines >> v) out.push_back(v);
  if (out.size() != rows.size() / inChannels * outChannels) out.clear();
  return out;
}

struct Figures {
  size_t samples = 0;
  double mean = 0, median = 0, p95 = 0, max = 0;
};

Figures figuresOf(std::vector<double> e) {
  Figures f;
  f.samples = e.size();
  if (e.empty()) return f;
  for (double x : e) f.mean += x;
  f.mean /= double(e.size());
  std::sort(e.begin(), e.end());
  const size_t n = e.size();
  f.median = n % 2 ? e[n / 2] : (e[n / 2 - 1] + e[n / 2]) / 2;
  f.p95 = e[size_t(std::ceil(0.95 * double(n))) - 1];
  f.max = e.back();
  return f;
}

void compareWithXicclu(const std::string& name, const std::string& path) {
  SCOPED_TRACE(name);
  auto profile = load(testsupport::readFile(path));
  ASSERT_TRUE(profile);
  const DeviceKind device = deviceOf(profile->header().colorSpace(), profile->numColorChannels());
  AccuracyAnalysis ours;
  ASSERT_TRUE(computeAccuracy(profile.get(), device, &ours));
  ASSERT_FALSE(ours.intents.empty());
  const int n = device.channels;

  // The whole grid through A2B1 once, first channel slowest, as 0..1.
  size_t gridSize = 1;
  for (int c = 0; c < n; ++c) gridSize *= 11;
  std::vector<double> grid(gridSize * n);
  for (size_t i = 0; i < gridSize; ++i)
    for (size_t rest = i, c = n; c-- > 0; rest /= 11) grid[i * n + c] = double(rest % 11) / 10.0;
  const std::vector<double> gridLab = xicclu("-ff -ir -pl", path, grid, n, 3);
  ASSERT_EQ(gridLab.size(), gridSize * 3);

  const char intentFlag[3] = {'p', 'r', 's'};
  for (const IntentAccuracy& r : ours.intents) {
    SCOPED_TRACE(r.intent);
    // The same samples: the analysis's ink limit, the same rule.
    std::vector<double> lab;
    for (size_t i = 0; i < gridSize; ++i) {
      double total = 0;
      for (int c = 0; c < n; ++c) total += grid[i * n + c] * 100.0;
      if (r.hasInkLimit && total > r.inkLimit + 0.5) continue;
      lab.insert(lab.end(), &gridLab[i * 3], &gridLab[i * 3 + 3]);
    }
    const std::vector<double> back =
        xicclu(std::string("-fb -i") + intentFlag[r.intent] + " -pl", path, lab, 3, n);
    ASSERT_EQ(back.size(), lab.size() / 3 * n);
    const std::vector<double> labBack = xicclu("-ff -ir -pl", path, back, n, 3);
    ASSERT_EQ(labBack.size(), lab.size());
    std::vector<double> errors;
    double worstPair = 0;
    for (size_t s = 0; s < lab.size() / 3; ++s) {
      errors.push_back(ciede2000(&lab[3 * s], &labBack[3 * s]));
      worstPair = std::max(worstPair, std::fabs(errors.back() - r.errors[s]));
    }
    const Figures theirs = figuresOf(errors);
    EXPECT_EQ(theirs.samples, r.samples);
    EXPECT_NEAR(theirs.mean, r.mean, FIGURE_TOLERANCE);
    EXPECT_NEAR(theirs.median, r.median, FIGURE_TOLERANCE);
    EXPECT_NEAR(theirs.p95, r.p95, FIGURE_TOLERANCE);
    EXPECT_NEAR(theirs.max, r.max, FIGURE_TOLERANCE);
    std::printf(
        "[ figures  ] %s intent %d, %zu samples: ours mean %.4f median %.4f p95 %.4f max %.4f; "
        "xicclu mean %.4f median %.4f p95 %.4f max %.4f; largest difference of one sample "
        "%.2g\n",
        name.c_str(), r.intent, r.samples, r.mean, r.median, r.p95, r.max, theirs.mean,
        theirs.median, theirs.p95, theirs.max, worstPair);
  }
}

}  // namespace

TEST(AccuracyAgainstArgyll, GhostscriptDefaultCmyk) {
  if (!haveXicclu()) GTEST_SKIP() << "xicclu not installed";
  const std::string path = testsupport::systemProfile("ghostscript/default_cmyk.icc");
  if (path.empty()) GTEST_SKIP() << "ghostscript profiles not installed";
  compareWithXicclu("default_cmyk", path);
}

TEST(AccuracyAgainstArgyll, ArgyllMadeProfile) {
  if (!haveXicclu()) GTEST_SKIP() << "xicclu not installed";
  const std::string path = std::string(GAMUTRY_TEST_DATA_DIR) + "/argyll-cmyk.icc";
  if (!testsupport::fileExists(path)) GTEST_SKIP() << "ArgyllCMS profile not made";
  compareWithXicclu("argyll-cmyk", path);
}
