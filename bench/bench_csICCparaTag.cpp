// Parametric curves: building the forward table (at construction) and the
// inverse table (on first inverse use), next to Little CMS 2 building and
// reversing the same curve.

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <vector>

#include "csICCparaTag.h"

namespace {

// The sRGB decoding curve as a type 3 'para' block.
std::vector<uint8_t> srgbBlock() {
  // 32 bytes: the signature, four zero bytes, the function type at offset 8, two zero bytes, then
  // five s15Fixed16 parameters from offset 12 to 31.
  std::vector<uint8_t> b(32, 0);
  writeSig(b.data(), makeSig("para"));
  writeU16(b.data() + 8, 3);
  // These are type 3 parameters g, a, b, c, d, giving y = (a x + b)^g for x from d up and y = c x
  // below it. Here a = 1 / 1.055 ≈ 0.9479 and c = 1 / 12.92 ≈ 0.0774.
  const float params[5] = {2.4f, 0.9479f, 0.0521f, 0.0774f, 0.04045f};
  for (int i = 0; i < 5; ++i) writeS15Fixed16(b.data() + 12 + 4 * i, params[i]);
  return b;
}

void BM_BuildForward(benchmark::State& state) {
  const std::vector<uint8_t> b = srgbBlock();
  for (auto _ : state) {
    csICCparaTag curve(makeSig("rTRC"), uint32_t(b.size()), b.data());
    benchmark::DoNotOptimize(curve.hasForwardTable());
  }
}
BENCHMARK(BM_BuildForward)->Unit(benchmark::kMillisecond);

void BM_BuildInverse(benchmark::State& state) {
  const std::vector<uint8_t> b = srgbBlock();
  csICCparaTag curve(makeSig("rTRC"), uint32_t(b.size()), b.data());
  for (auto _ : state) {
    // The first inverse use builds the inverse table, so each iteration's time covers a fresh copy
    // plus that build, not just one lookup.
    csICCparaTag copy(curve);  // starts without tables
    uint16_t in = 1000, out = 0;
    copy.evaluateInverse(&in, &out, 1);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_BuildInverse)->Unit(benchmark::kMillisecond);

void BM_Evaluate16(benchmark::State& state) {
  const std::vector<uint8_t> b = srgbBlock();
  csICCparaTag curve(makeSig("rTRC"), uint32_t(b.size()), b.data());
  std::vector<uint16_t> in(65536), out(65536);
  // The odd multiplier makes every 16-bit input appear once, in scattered order.
  for (uint32_t i = 0; i < 65536; ++i) in[i] = uint16_t(i * 40503u);
  for (auto _ : state) {
    curve.evaluate(in.data(), out.data(), uint32_t(in.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 65536);
}
BENCHMARK(BM_Evaluate16);

void BM_LittleCmsBuildAndReverse(benchmark::State& state) {
  const cmsFloat64Number params[5] = {2.4, 0.9479, 0.0521, 0.0774, 0.04045};
  for (auto _ : state) {
    // Little CMS numbers parametric types one above ICC, so its type 4 is ICC type 3, taking the
    // same five parameters in the same order as srgbBlock.
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
    cmsToneCurve* reversed = cmsReverseToneCurve(curve);
    benchmark::DoNotOptimize(reversed);
    cmsFreeToneCurve(reversed);
    cmsFreeToneCurve(curve);
  }
}
BENCHMARK(BM_LittleCmsBuildAndReverse)->Unit(benchmark::kMillisecond);

void BM_LittleCmsEvaluate16(benchmark::State& state) {
  const cmsFloat64Number params[5] = {2.4, 0.9479, 0.0521, 0.0774, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
  std::vector<uint16_t> in(65536), out(65536);
  for (uint32_t i = 0; i < 65536; ++i) in[i] = uint16_t(i * 40503u);
  for (auto _ : state) {
    // Little CMS is called once per value, while BM_Evaluate16 converts all 65536 values in one
    // call.
    for (size_t i = 0; i < in.size(); ++i) out[i] = cmsEvalToneCurve16(curve, in[i]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 65536);
  cmsFreeToneCurve(curve);
}
BENCHMARK(BM_LittleCmsEvaluate16);

}  // namespace

BENCHMARK_MAIN();
