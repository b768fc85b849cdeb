// One million random 16-bit pixels through our converter and through Little
// CMS 2: same profile, direction and intent, 16-bit in and out. Little CMS
// runs with its default optimisation (it precomputes the transform) and
// without its cache, on the calling thread (it has no threads of its own).
//
// Families (profile: 0 Ghostscript CMYK, 1 ArgyllCMS; dir: 0 A2B, 1 B2A;
// threads: 1 the calling thread alone, 0 every core through the converter's
// thread pool):
// - Versus: each iteration converts the same pixels through Little CMS and
//   through ours, one right after the other, and reports the times and
//   `ratio` = Little CMS's time / ours (how many times faster we are). With
//   threads:1 both are timed in CPU time of the calling thread, which a busy
//   machine changes little; with threads:0 in wall-clock time, which is
//   what a second core shortens, so that figure needs the other core idle.
// - Ours, LittleCms: each side on its own, pixels per second.
// - Split: our time per call for buffers below and above the 32768 pixels
//   from which convert() splits the work, threads 1 and 0 side by side:
//   below it the two are the same code, above it the gain of the split.

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SystemProfiles.h"
#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"
#include "csICCThreadPool.h"

namespace {

constexpr size_t PIXELS = 1000000;

std::string profilePath(int which) {
  return which == 0 ? testsupport::systemProfile("ghostscript/default_cmyk.icc")
                    : std::string(GAMUTRY_BENCH_DATA_DIR) + "/argyll-cmyk.icc";
}

std::vector<uint16_t> randomPixels(size_t count, unsigned channels) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> d(0, 65535);
  std::vector<uint16_t> v(count * channels);
  for (auto& x : v) x = uint16_t(d(rng));
  return v;
}

// Our converter for one case, relative colorimetric, with its buffers.
struct OurSide {
  csICCProfile profile;
  std::unique_ptr<csICCProfileConverter> conv;
  std::vector<uint16_t> in, scratch, out;

  bool open(int which, int dir, size_t count) {
    FILE* f = std::fopen(profilePath(which).c_str(), "rb");
    if (!f) return false;
    const int rc = profile.setProfile(f);
    std::fclose(f);
    conv.reset(new csICCProfileConverter(&profile, dir, 1, 0));
    if (rc != 0 || conv->prepare() != 0) return false;
    clearLog();
    in = randomPixels(count, unsigned(conv->numInputChannels()));
    scratch = in;
    out.assign(count * size_t(conv->numOutputChannels()), 0);
    return true;
  }
  // The converter uses its input as scratch: a fresh copy first (untimed).
  void refill() { scratch = in; }
  void convert(size_t count) {
    conv->convert(scratch.data(), out.data(), unsigned(count), 0, 0);
    benchmark::DoNotOptimize(out.data());
  }
};

// The same case through Little CMS, Lab in the full-range 16-bit encoding.
struct LcmsSide {
  cmsHPROFILE dev = nullptr, lab = nullptr;
  cmsHTRANSFORM xf = nullptr;
  std::vector<uint16_t> in, out;

  bool open(int which, int dir, bool optimised) {
    dev = cmsOpenProfileFromFile(profilePath(which).c_str(), "r");
    lab = cmsCreateLab4Profile(nullptr);
    if (!dev || !lab) return false;
    const cmsUInt32Number flags = cmsFLAGS_NOCACHE | (optimised ? 0 : cmsFLAGS_NOOPTIMIZE);
    xf = dir == 0 ? cmsCreateTransform(dev, TYPE_CMYK_16, lab, TYPE_Lab_16, 1, flags)
                  : cmsCreateTransform(lab, TYPE_Lab_16, dev, TYPE_CMYK_16, 1, flags);
    in = randomPixels(PIXELS, dir == 0 ? 4 : 3);
    out.assign(PIXELS * (dir == 0 ? 3 : 4), 0);
    return xf != nullptr;
  }
  void convert() {
    cmsDoTransform(xf, in.data(), out.data(), cmsUInt32Number(PIXELS));
    benchmark::DoNotOptimize(out.data());
  }
  ~LcmsSide() {
    if (xf) cmsDeleteTransform(xf);
    if (dev) cmsCloseProfile(dev);
    if (lab) cmsCloseProfile(lab);
  }
};

// Sets the pool's thread limit for one benchmark and restores it after.
struct ThreadLimit {
  explicit ThreadLimit(int64_t n) { csICCThreadPool::instance()->setThreadLimit(unsigned(n)); }
  ~ThreadLimit() { csICCThreadPool::instance()->setThreadLimit(0); }
};

// Milliseconds on the wall clock, or of the calling thread's CPU time.
double nowMs(bool cpu) {
  if (cpu) {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  }
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// args: profile, dir, threads
void Versus(benchmark::State& state) {
  const int which = int(state.range(0)), dir = int(state.range(1));
  ThreadLimit limit(state.range(2));
  OurSide ours;
  LcmsSide theirs;
  if (!ours.open(which, dir, PIXELS) || !theirs.open(which, dir, true)) {
    state.SkipWithError("profile missing or not usable");
    return;
  }
  const bool cpu = state.range(2) == 1;
  double oursMs = 0, theirsMs = 0;
  for (auto _ : state) {
    ours.refill();
    const double t0 = nowMs(cpu);
    theirs.convert();
    const double t1 = nowMs(cpu);
    ours.convert(PIXELS);
    const double o = nowMs(cpu) - t1, t = t1 - t0;
    state.SetIterationTime(o / 1000.0);
    oursMs += o;
    theirsMs += t;
  }
  state.counters["ours_ms"] = benchmark::Counter(oursMs, benchmark::Counter::kAvgIterations);
  state.counters["lcms_ms"] = benchmark::Counter(theirsMs, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = oursMs > 0 ? theirsMs / oursMs : 0;
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(PIXELS));
}

// args: profile, dir, threads
void Ours(benchmark::State& state) {
  ThreadLimit limit(state.range(2));
  OurSide ours;
  if (!ours.open(int(state.range(0)), int(state.range(1)), PIXELS)) {
    state.SkipWithError("profile missing or not usable");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    ours.refill();
    state.ResumeTiming();
    ours.convert(PIXELS);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(PIXELS));
}

// args: profile, dir, optimised (1 Little CMS's default optimisation, 0 none)
void LittleCms(benchmark::State& state) {
  LcmsSide theirs;
  if (!theirs.open(int(state.range(0)), int(state.range(1)), state.range(2) != 0)) {
    state.SkipWithError("profile missing or not usable");
    return;
  }
  for (auto _ : state) theirs.convert();
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(PIXELS));
}

// args: profile, dir, pixels per call, threads
void Split(benchmark::State& state) {
  ThreadLimit limit(state.range(3));
  const size_t count = size_t(state.range(2));
  OurSide ours;
  if (!ours.open(int(state.range(0)), int(state.range(1)), count)) {
    state.SkipWithError("profile missing or not usable");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    ours.refill();
    state.ResumeTiming();
    ours.convert(count);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}

}  // namespace

BENCHMARK(Versus)
    ->ArgNames({"profile", "dir", "threads"})
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)
    ->ArgNames({"profile", "dir", "threads"})
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LittleCms)
    ->ArgNames({"profile", "dir", "optimised"})
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Split)
    ->ArgNames({"profile", "dir", "pixels", "threads"})
    ->ArgsProduct({{0}, {1}, {16384, 32768, 65536, 131072, 262144}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
