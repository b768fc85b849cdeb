#ifndef GAMUTRY_FUZZ_ROUNDTRIPEXERCISE_H
#define GAMUTRY_FUZZ_ROUNDTRIPEXERCISE_H

// Checks that hold for every profile the engine accepts, on arbitrary bytes:
//   - written to memory and read back, the profile has the same tags, and
//     writing it again gives the same bytes (also through FILE streams);
//   - the tag table, edited (tags added, shared, replaced, removed, beyond its
//     first slots), reports what was done, and written and reloaded keeps it,
//     with byte-identical blocks stored once on 4-byte boundaries;
//   - the 16-bit pipeline of each lookup table (fused, vector kernels, Lab
//     re-encodings folded in) equals its reference forms value for value;
//   - the connection-space conversions agree between their interleaved,
//     strided, in-place and planar forms, round-trip, and the table-driven
//     16-bit forms stay within their measured distance of the double forms;
//   - tag setters are read back by their getters.
// Plain C++, shared by the fuzz target and the tests.

#include <cstddef>
#include <cstdint>
#include <string>

namespace exercise {

// Loads `size` bytes at `data` as a profile and, when the load succeeds, runs
// every check above. Returns an empty string when all hold (or the bytes are
// refused), otherwise a description of the first that failed.
std::string roundTripProfileBytes(const uint8_t* data, size_t size);

}  // namespace exercise

#endif
