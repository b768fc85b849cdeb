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

// What exerciseTag leaves out, for callers that reach it otherwise (all on
// by default: everything).
struct TagOptions {
  // Run a lut tag's interpolator (false for tables a converter runs anyway).
  bool pipeline = true;
  // Copy curve tags, each copy building its 65536-entry tables anew.
  bool copies = true;
  // Read a 'curv' tag's tables and evaluate it in 16 bits (which builds
  // them); without, its forward double form alone, which reads the entries.
  bool curveTables = true;
  // The curves inside a version 4 table exercised like curve tags of their
  // own (copies and tables as above); without, neither (the table's
  // evaluator tabulates them anyway).
  bool embeddedCurves = true;
  // A lut interpolator builds its curve tables on first use (the table path)
  // rather than evaluating its curves value by value (the path small
  // conversions take).
  bool tables = true;
};

// Calls every read accessor of `tag` that its class offers, plus copy
// construction, assignment and the class's evaluation entry points on edge
// values. Works on a copy wherever an operation could change the tag.
void exerciseTag(csICCTag& tag, const TagOptions& options = TagOptions());

// Builds a tag from `size` bytes at `data` through the factory and through
// the constructors of every tag class, and exercises each. With `choose`
// (the fuzz target), the block's last byte picks the way of the costliest
// steps (see there), so that an input pays for table building in one case
// of seven or fourteen and every way is reached across inputs; without,
// every way on every block.
void exerciseTagBytes(const uint8_t* data, size_t size, bool choose = false);

// Folds `size` bytes into a sink the compiler cannot drop, so each of them is
// really read.
void touch(const void* p, size_t size);

}  // namespace exercise

#endif
