#ifndef GAMUTRY_FUZZ_PROFILEEXERCISE_H
#define GAMUTRY_FUZZ_PROFILEEXERCISE_H

// Drives a whole profile load over arbitrary bytes: the length-aware memory
// load, every header accessor, every tag through its class, a write-back, and
// for each direction (A2B, B2A), intent 0..2 and white mode 0..2 a prepared
// converter on edge pixels in 16-bit and double form. Plain C++, shared by the
// fuzz targets and the regression tests; needs the profile class.

#include <cstddef>
#include <cstdint>

class csICCProfile;

namespace exercise {

// Loads `size` bytes at `data` as a profile and, when that succeeds, runs the
// profile through everything above. Returns the load's result (0 or -1).
// With `choose` (the fuzz target), the input's choice hash (ChoiceHash.h)
// picks a part, so that each input pays for a sixth of the conversions and
// every part is reached across inputs: per direction and intent one white
// mode; which converter, if any, builds its curve tables from the first
// pixel; one separation table's ink limits, if any, its tables from the
// first pixel or not; and curve tags are not evaluated in 16 bits on their
// own (the converters do, and the tag target).
int exerciseProfileBytes(const uint8_t* data, size_t size, bool choose = false);

// Everything after the load, on a loaded profile.
void exerciseProfile(csICCProfile& profile);

// The load alone, then the header, the tag table's look-ups and a write-back,
// without reading tags through their classes or converting: the fast path
// for fuzzing the header and directory parsing. Returns the load's result.
int loadProfileBytes(const uint8_t* data, size_t size);

}  // namespace exercise

#endif
