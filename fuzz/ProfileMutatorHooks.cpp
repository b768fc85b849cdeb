// libFuzzer's custom mutation hooks for the targets that read whole profiles
// (fuzz_load, fuzz_profile, fuzz_analysis): structure-aware mutation and
// crossover by ProfileMutator, byte-level mutation (LLVMFuzzerMutate, which
// also applies the dictionary) as its fallback. Linked into those targets
// only; fuzz_tags keeps libFuzzer's own mutations.

#include <cstddef>
#include <cstdint>

#include "ProfileMutator.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

ProfileMutator& mutator() {
  static ProfileMutator m(LLVMFuzzerMutate);
  return m;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  return mutator().mutate(data, size, maxSize, seed);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1,
                                            const uint8_t* data2, size_t size2, uint8_t* out,
                                            size_t maxOutSize, unsigned int seed) {
  return mutator().crossOver(data1, size1, data2, size2, out, maxOutSize, seed);
}
