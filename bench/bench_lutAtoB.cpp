// Pixels per second of a version 4 table (lutAtoB / lutBtoA) against the
// version 2 lut16 table of the same curves and grid, side by side in one run:
// the version 4 evaluator has to stay within 20 % of the version 2 one.
//
// Tables: 3 inputs -> 4 outputs and 4 inputs -> 3 outputs, 17 and 33 grid
// points, 256-entry input and output curves that bend (squares in, roots
// out), a smooth grid; the version 4 table holds the same curves as 'curv'
// curves (A curves, CLUT, B curves). Also the five-stage form (M curves and a
// matrix after the CLUT), which a version 2 table cannot express, for
// reference. Inputs: random 16-bit pixels.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "LutBenchShapes.h"
#include "LutBlocks.h"
#include "csICCCodec.h"
#include "csICCmABTag.h"
#include "csICCmft2Tag.h"
#include "csICCmftInterpolator.h"

namespace {

using namespace testsupport;

constexpr size_t PIXELS = 4096;

Bytes lut16(unsigned nIn, unsigned nOut, unsigned g) {
  Bytes b = lutBlock(true, nIn, nOut, g, [](const std::vector<double>& x, unsigned k) {
    double s = 0.3 * k;
    for (size_t d = 0; d < x.size(); ++d) s += (0.7 + 0.2 * d) * x[d];
    return 0.5 + 0.45 * std::sin(s);
  });
  const size_t n = 256, outTables = b.size() - 2 * n * nOut;
  for (size_t i = 0; i < nIn * n; ++i) {
    const double x = double(i % n) / (n - 1);
    putU16(b, 52 + 2 * i, uint16_t(std::lround(x * x * 65535)));
  }
  for (size_t i = 0; i < nOut * n; ++i) {
    const double x = double(i % n) / (n - 1);
    putU16(b, outTables + 2 * i, uint16_t(std::lround(std::sqrt(x) * 65535)));
  }
  return b;
}

// The version 4 table after the version 2 one, with M curves and a matrix
// added behind the CLUT.
Bytes fiveStage(const Bytes& v2) {
  Bytes v4 = mabFromLut16(v2, true);
  MabSpec s;
  s.nIn = v2[8];
  s.nOut = v2[9];
  s.grid.assign(s.nIn, v2[10]);
  const csICCmABTag tag(makeSig("A2B0"), uint32_t(v4.size()), v4.data());
  for (unsigned c = 0; c < s.nIn; ++c) {
    uint32_t size = 0;
    const uint8_t* p = tag.curveData(csICCmABTag::A_CURVES, c, &size);
    s.a.emplace_back(p, p + size);
  }
  for (unsigned c = 0; c < s.nOut; ++c) {
    uint32_t size = 0;
    const uint8_t* p = tag.curveData(csICCmABTag::B_CURVES, c, &size);
    s.b.emplace_back(p, p + size);
    s.m.push_back(paraBlock(0, {1.2}));
  }
  s.matrix = {0.9, 0.05, 0.05, 0.05, 0.9, 0.05, 0.05, 0.05, 0.9, 0.0, 0.0, 0.0};
  uint16_t coords[16] = {0};
  for (bool more = true; more;) {
    uint16_t v[16];
    tag.getGridPoint(coords, v);
    s.clut.insert(s.clut.end(), v, v + s.nOut);
    unsigned d = s.nIn;
    while (d-- > 0 && ++coords[d] == s.grid[d]) coords[d] = 0;
    more = d < s.nIn;
  }
  return mabBlock(s);
}

enum class Kind { V2, V4, V4FiveStage };

void run(benchmark::State& state, Kind kind) {
  const unsigned nIn = unsigned(state.range(0)), nOut = unsigned(state.range(1)),
                 g = unsigned(state.range(2));
  const Bytes v2 = lut16(nIn, nOut, g);
  const Bytes block = kind == Kind::V2   ? v2
                      : kind == Kind::V4 ? mabFromLut16(v2, true)
                                         : fiveStage(v2);
  std::unique_ptr<csICCTag> tag;
  if (kind == Kind::V2)
    tag.reset(new csICCmft2Tag(makeSig("A2B0"), uint32_t(block.size()), block.data()));
  else
    tag.reset(new csICCmABTag(makeSig("A2B0"), uint32_t(block.size()), block.data()));
  std::unique_ptr<csICCmftInterpolator> interp(csICCmftInterpolator::create(tag.get()));
  if (!interp) {
    state.SkipWithError("no interpolator");
    return;
  }
  const std::vector<uint16_t> src = lutbench::randomPixels(PIXELS, nIn);
  std::vector<uint16_t> in = src, out(PIXELS * nOut);
  interp->convert(in.data(), out.data(), PIXELS);  // anything built on first use
  for (auto _ : state) {
    in = src;  // the input buffer is scratch
    interp->convert(in.data(), out.data(), PIXELS);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * PIXELS);
}

void BM_V2_Lut16(benchmark::State& s) { run(s, Kind::V2); }
void BM_V4_LutAtoB(benchmark::State& s) { run(s, Kind::V4); }
void BM_V4_LutAtoB_FiveStage(benchmark::State& s) { run(s, Kind::V4FiveStage); }

}  // namespace

BENCHMARK(BM_V2_Lut16)->Apply(lutbench::tableShapes);
BENCHMARK(BM_V4_LutAtoB)->Apply(lutbench::tableShapes);
// The matrix works between three channels: PCS outputs only.
BENCHMARK(BM_V4_LutAtoB_FiveStage)
    ->ArgNames({"in", "out", "grid"})
    ->Args({4, 3, 17})
    ->Args({4, 3, 33});

BENCHMARK_MAIN();
