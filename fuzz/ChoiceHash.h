#ifndef GAMUTRY_FUZZ_CHOICEHASH_H
#define GAMUTRY_FUZZ_CHOICEHASH_H

// The number from which a whole-profile fuzz input picks its way through the
// costliest steps: FNV-1a over header bytes that no computation reads (the
// creation date and time, bytes 24..35, and the creator, 80..83), the tag
// directory's first kilobyte and the size. The seeds (made at different
// times by different programs) and the variants of one profile spread over
// every way, and nearly any mutation of a profile moves it to another, so
// that no family of inputs is held to its seed's way.

#include <cstddef>
#include <cstdint>

namespace exercise {

uint32_t choiceHash(const uint8_t* data, size_t size);

}  // namespace exercise

#endif
