/*
 * Folds three header and directory ranges, each clipped to the input's length, and then the size's
 * eight bytes, into one 32-bit FNV-1a value.
 */
#include "ChoiceHash.h"

namespace exercise {

uint32_t choiceHash(const uint8_t* data, size_t size) {
  uint32_t h = 2166136261u;
  auto mix = [&](size_t from, size_t to) {
    for (size_t i = from; i < to && i < size; ++i) h = (h ^ data[i]) * 16777619u;
  };
  mix(24, 36);
  mix(80, 84);
  mix(128, 1152);
  for (int k = 0; k < 8; ++k) h = (h ^ uint32_t((uint64_t(size) >> (8 * k)) & 0xFF)) * 16777619u;
  return h;
}

}  // namespace exercise
