// One million random 16-bit pixels through our converter and through Little
// CMS 2: same profile, direction and intent, 16-bit in and out. Little CMS
// runs with its default optimisation (it precomputes the transform) and
// without its cache. Each benchmark reports pixels per second; the ratio is
// ours / Little CMS's for the same case.

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SystemProfiles.h"
#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"

namespace {

constexpr size_t PIXELS = 1000000;

std::string profilePath(int which) {
  return which == 0 ? testsupport::systemProfile("ghostscript/default_cmyk.icc")
                    : std::string(GAMUTRY_BENCH_DATA_DIR) + "/argyll-cmyk.icc";
}

std::vector<uint16_t> randomPixels(unsigned channels) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> d(0, 65535);
  std::vector<uint16_t> v(PIXELS * channels);
  for (auto& x : v) x = uint16_t(d(rng));
  return v;
}

// args: profile (0 Ghostscript CMYK, 1 ArgyllCMS), direction (0 A2B, 1 B2A)
void Ours(benchmark::State& state) {
  const std::string path = profilePath(int(state.range(0)));
  const int dir = int(state.range(1));
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    state.SkipWithError("profile missing");
    return;
  }
  csICCProfile profile;
  profile.setProfile(f);
  std::fclose(f);
  csICCProfileConverter conv(&profile, dir, 1, 0);
  if (conv.prepare() != 0) {
    state.SkipWithError("prepare failed");
    return;
  }
  clearLog();
  const std::vector<uint16_t> in = randomPixels(unsigned(conv.numInputChannels()));
  std::vector<uint16_t> scratch(in.size()), out(PIXELS * size_t(conv.numOutputChannels()));
  for (auto _ : state) {
    state.PauseTiming();
    scratch = in;  // the converter uses its input as scratch
    state.ResumeTiming();
    conv.convert(scratch.data(), out.data(), unsigned(PIXELS), 0, 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(PIXELS));
}

// args as above, plus 1 = Little CMS's default optimisation, 0 = none.
void LittleCms(benchmark::State& state) {
  const std::string path = profilePath(int(state.range(0)));
  const int dir = int(state.range(1));
  cmsHPROFILE dev = cmsOpenProfileFromFile(path.c_str(), "r");
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  if (!dev || !lab) {
    state.SkipWithError("profile missing");
    return;
  }
  const cmsUInt32Number flags = cmsFLAGS_NOCACHE | (state.range(2) ? 0 : cmsFLAGS_NOOPTIMIZE);
  cmsHTRANSFORM xf = dir == 0 ? cmsCreateTransform(dev, TYPE_CMYK_16, lab, TYPE_Lab_16, 1, flags)
                              : cmsCreateTransform(lab, TYPE_Lab_16, dev, TYPE_CMYK_16, 1, flags);
  const std::vector<uint16_t> in = randomPixels(dir == 0 ? 4 : 3);
  std::vector<uint16_t> out(PIXELS * (dir == 0 ? 3 : 4));
  for (auto _ : state) {
    cmsDoTransform(xf, in.data(), out.data(), cmsUInt32Number(PIXELS));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(PIXELS));
  cmsDeleteTransform(xf);
  cmsCloseProfile(dev);
  cmsCloseProfile(lab);
}

}  // namespace

BENCHMARK(Ours)
    ->ArgNames({"profile", "dir"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LittleCms)
    ->ArgNames({"profile", "dir", "optimised"})
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
