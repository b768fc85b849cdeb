#ifndef GAMUTRY_FUZZ_TAGEXERCISE_H
#define GAMUTRY_FUZZ_TAGEXERCISE_H

// Drives the engine's tag classes over arbitrary bytes: construction through
// the factory and through each class directly, then every read accessor, with
// every byte an accessor hands out read back, so that AddressSanitizer sees
// any pointer or count that reaches past a block.
//
// Plain C++ without libFuzzer: the fuzz targets and the regression tests of
// tests/regress share it.

#include <cstddef>
#include <cstdint>

class csICCTag;

namespace exercise {

// Calls every read accessor of `tag` that its class offers, plus copy
// construction, assignment and the class's evaluation entry points on edge
// values. Works on a copy wherever an operation could change the tag.
// `pipeline` false leaves out running a lut tag's interpolator (for tables
// that a converter runs anyway); `copies` false leaves out the copies of
// curve tags, each of which builds its 65536-entry tables anew (the tag
// fuzz target runs them on every tag block; a whole profile holds many).
void exerciseTag(csICCTag& tag, bool pipeline = true, bool copies = true);

// Builds a tag from `size` bytes at `data` through the factory and through
// the constructors of every tag class, and exercises each.
void exerciseTagBytes(const uint8_t* data, size_t size);

// Folds `size` bytes into a sink the compiler cannot drop, so each of them is
// really read.
void touch(const void* p, size_t size);

}  // namespace exercise

#endif
