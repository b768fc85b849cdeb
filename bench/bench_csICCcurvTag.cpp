// Tone curves: building the 65536-entry tables and evaluating through them,
// next to Little CMS 2 doing the same with its own curve objects.

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "csICCcurvTag.h"

namespace {

// A 1024-entry sRGB-like decoding curve as a 'curv' block.
std::vector<uint8_t> tableBlock() {
  // The block is a 12-byte header (signature, four zero bytes, entry count at offset 8) followed
  // by two bytes per entry from offset 12, so 1024 entries make 2060 bytes.
  const uint32_t n = 1024;
  std::vector<uint8_t> b(12 + 2 * n, 0);
  std::memcpy(b.data(), "curv", 4);
  writeU32(b.data() + 8, n);
  for (uint32_t i = 0; i < n; ++i) {
    const double x = i / double(n - 1);
    // Piecewise sRGB decoding: linear below 0.04045 and a 2.4 power above it. Entry 1023 has x = 1
    // and y = 1, which rounds to 65535.
    const double y = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    writeU16(b.data() + 12 + 2 * i, int(std::floor(y * 65535 + 0.5)));
  }
  return b;
}

// A count of 1 at offset 8 means the one two-byte entry that follows is a single gamma exponent
// rather than a table to interpolate.
const uint8_t GAMMA_BLOCK[14] = {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0, 1, 0x02, 0x33};

void BM_BuildTableCurve(benchmark::State& state) {
  const std::vector<uint8_t> b = tableBlock();
  for (auto _ : state) {
    csICCcurvTag curve(0, uint32_t(b.size()), b.data());
    benchmark::DoNotOptimize(curve.forwardTable());
  }
}
BENCHMARK(BM_BuildTableCurve)->Unit(benchmark::kMillisecond);

void BM_BuildGammaCurve(benchmark::State& state) {
  for (auto _ : state) {
    csICCcurvTag curve(0, sizeof GAMMA_BLOCK, GAMMA_BLOCK);
    benchmark::DoNotOptimize(curve.forwardTable());
  }
}
BENCHMARK(BM_BuildGammaCurve)->Unit(benchmark::kMillisecond);

void BM_Evaluate16(benchmark::State& state) {
  const std::vector<uint8_t> b = tableBlock();
  csICCcurvTag curve(0, uint32_t(b.size()), b.data());
  std::vector<uint16_t> in(65536), out(65536);
  // 40503 is odd, so i * 40503 modulo 65536 hits every 16-bit value exactly once in scattered
  // order (1 gives 40503, 2 gives 15470), and lookups never walk the table in sequence.
  for (uint32_t i = 0; i < 65536; ++i) in[i] = uint16_t(i * 40503u);
  for (auto _ : state) {
    curve.evaluate(in.data(), out.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 65536);
}
BENCHMARK(BM_Evaluate16);

void BM_LittleCmsEvaluate16(benchmark::State& state) {
  const std::vector<uint8_t> b = tableBlock();
  std::vector<cmsUInt16Number> entries(1024);
  // These are the same 1024 entries read back from the block, so both sides interpolate one table.
  for (uint32_t i = 0; i < 1024; ++i) entries[i] = readU16(b.data() + 12 + 2 * i);
  cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, 1024, entries.data());
  std::vector<uint16_t> in(65536), out(65536);
  for (uint32_t i = 0; i < 65536; ++i) in[i] = uint16_t(i * 40503u);
  for (auto _ : state) {
    // Little CMS is called once per value, so its per-call cost is part of this figure, unlike
    // BM_Evaluate16, which makes one call for all 65536 values.
    for (size_t i = 0; i < in.size(); ++i) out[i] = cmsEvalToneCurve16(curve, in[i]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 65536);
  cmsFreeToneCurve(curve);
}
BENCHMARK(BM_LittleCmsEvaluate16);

void BM_LittleCmsBuildAndReverse(benchmark::State& state) {
  const std::vector<uint8_t> b = tableBlock();
  std::vector<cmsUInt16Number> entries(1024);
  for (uint32_t i = 0; i < 1024; ++i) entries[i] = readU16(b.data() + 12 + 2 * i);
  for (auto _ : state) {
    // Building, reversing and freeing all happen inside the loop, so allocation is timed along
    // with the reversal.
    cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, 1024, entries.data());
    cmsToneCurve* reversed = cmsReverseToneCurve(curve);
    benchmark::DoNotOptimize(reversed);
    cmsFreeToneCurve(reversed);
    cmsFreeToneCurve(curve);
  }
}
BENCHMARK(BM_LittleCmsBuildAndReverse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
