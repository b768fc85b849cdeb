#ifndef GAMUTRY_BENCH_LUTBENCHSHAPES_H
#define GAMUTRY_BENCH_LUTBENCHSHAPES_H

// What the lookup-table benchmarks share: the table shapes they run and the
// random pixels they convert.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace lutbench {

// Arguments: inputs, outputs, grid points; 3 -> 4 and 4 -> 3 at 17 and 33.
inline void tableShapes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"in", "out", "grid"});
  for (int g : {17, 33}) {
    b->Args({3, 4, g});
    b->Args({4, 3, g});
  }
}

// `pixels` random pixels of `channels` 16-bit values (the worst case for the
// caches), the same on every run.
inline std::vector<uint16_t> randomPixels(size_t pixels, unsigned channels) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> any(0, 65535);
  std::vector<uint16_t> px(pixels * channels);
  for (auto& v : px) v = uint16_t(any(rng));
  return px;
}

}  // namespace lutbench

#endif
