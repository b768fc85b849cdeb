// The Accuracy tab's sweep against its budget of 150 ms for all intents of
// a CMYK profile, with Little CMS doing the same round trip as the peer.
//
//   Accuracy/<profile>/<threads>   computeAccuracy: every intent's B2A table
//                                  (about 14,000 grid samples each through
//                                  A2B1, B2A, A2B1 in the double converter,
//                                  CIEDE2000, figures, worst ten, gray balance)
//   LittleCms/<profile>            the same samples through Little CMS double
//                                  transforms (one per table and direction,
//                                  made once) and cmsCIE2000DeltaE, one thread
//
// Profiles: 0 Ghostscript's default CMYK, 1 the ArgyllCMS printer profile made
// by the build, 2 the generator's press sample. Each benchmark reports its
// wall-clock time in percent of the 150 ms budget (budget_pct; SI prefixes,
// so 250m is 0.25 %).

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <memory>
#include <string>
#include <vector>

#include "AccuracyAnalysis.h"
#include "ProfileBytes.h"
#include "SystemProfiles.h"
#include "csICCProfile.h"

namespace {

constexpr double BUDGET_SECONDS = 0.150;

std::string profilePath(int which) {
  switch (which) {
    case 0:
      return testsupport::systemProfile("ghostscript/default_cmyk.icc");
    case 1:
      return std::string(GAMUTRY_BENCH_DATA_DIR) + "/argyll-cmyk.icc";
    default:
      return std::string(GAMUTRY_SAMPLES_DIR) + "/press-cmyk.icc";
  }
}

const char* profileName(int which) {
  return which == 0 ? "default_cmyk" : which == 1 ? "argyll-cmyk" : "press-cmyk";
}

std::unique_ptr<csICCProfile> load(int which) {
  const testsupport::Bytes bytes = testsupport::readFile(profilePath(which));
  auto p = std::make_unique<csICCProfile>();
  if (bytes.empty() || p->setProfile(bytes.data(), bytes.size()) != 0) return nullptr;
  return p;
}

void reportBudget(benchmark::State& state) {
  state.counters["budget_pct"] =
      benchmark::Counter(double(state.iterations()) * BUDGET_SECONDS / 100.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Accuracy(benchmark::State& state) {
  auto profile = load(int(state.range(0)));
  if (!profile) {
    state.SkipWithError("profile missing");
    return;
  }
  const DeviceKind* device = DeviceKind::forSpace(profile->header().colorSpace());
  AccuracyAnalysis a;
  for (auto _ : state) {
    computeAccuracy(profile.get(), *device, &a, unsigned(state.range(1)));
    benchmark::DoNotOptimize(a.intents.data());
  }
  size_t samples = 0;
  for (const IntentAccuracy& r : a.intents) samples += r.samples;
  state.SetLabel(std::string(profileName(int(state.range(0)))) + ", " +
                 std::to_string(a.intents.size()) + " intents, " + std::to_string(samples) +
                 " samples");
  reportBudget(state);
}

// Little CMS on the same samples (the analysis's own ink limits choose them).
void BM_LittleCms(benchmark::State& state) {
  const int which = int(state.range(0));
  auto profile = load(which);
  if (!profile) {
    state.SkipWithError("profile missing");
    return;
  }
  const DeviceKind* device = DeviceKind::forSpace(profile->header().colorSpace());
  AccuracyAnalysis ours;
  computeAccuracy(profile.get(), *device, &ours, 1);

  cmsHPROFILE p = cmsOpenProfileFromFile(profilePath(which).c_str(), "r");
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  const cmsUInt32Number flags = cmsFLAGS_NOCACHE;
  cmsHTRANSFORM proof =
      cmsCreateTransform(p, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, flags);
  std::vector<cmsHTRANSFORM> sep;
  for (const IntentAccuracy& r : ours.intents)
    sep.push_back(cmsCreateTransform(lab, TYPE_Lab_DBL, p, TYPE_CMYK_DBL, r.intent, flags));
  // The samples of each intent, as percent (Little CMS's CMYK double scale).
  std::vector<std::vector<double>> devices;
  for (const IntentAccuracy& r : ours.intents) {
    std::vector<double> d;
    for (size_t i = 0; i < 14641; ++i) {
      double v[4], total = 0;
      for (size_t rest = i, c = 4; c-- > 0; rest /= 11) total += v[c] = double(rest % 11) * 10;
      if (r.hasInkLimit && total > r.inkLimit + 0.5) continue;
      d.insert(d.end(), v, v + 4);
    }
    devices.push_back(std::move(d));
  }
  double sum = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < sep.size(); ++k) {
      const std::vector<double>& d = devices[k];
      const cmsUInt32Number n = cmsUInt32Number(d.size() / 4);
      std::vector<cmsCIELab> l(n), back(n);
      std::vector<double> dev(d.size());
      cmsDoTransform(proof, d.data(), l.data(), n);
      cmsDoTransform(sep[k], l.data(), dev.data(), n);
      cmsDoTransform(proof, dev.data(), back.data(), n);
      for (cmsUInt32Number s = 0; s < n; ++s) sum += cmsCIE2000DeltaE(&l[s], &back[s], 1, 1, 1);
    }
    benchmark::DoNotOptimize(sum);
  }
  for (cmsHTRANSFORM t : sep) cmsDeleteTransform(t);
  cmsDeleteTransform(proof);
  cmsCloseProfile(lab);
  cmsCloseProfile(p);
  state.SetLabel(profileName(which));
  reportBudget(state);
}

}  // namespace

BENCHMARK(BM_Accuracy)
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->ArgNames({"profile", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LittleCms)
    ->DenseRange(0, 2)
    ->ArgName("profile")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
