#ifndef GAMUTRY_FUZZ_SYNTHETICSEEDS_H
#define GAMUTRY_FUZZ_SYNTHETICSEEDS_H

// Small profiles and tag blocks written byte by byte (without the engine) for
// the seed corpora: the kinds the packaged profiles lack, so that fuzzing
// starts from every shape the engine reads rather than having to find it.

#include <cstdint>
#include <vector>

namespace seeds {

using Bytes = std::vector<uint8_t>;

// Whole profiles: version 4 matrix/TRC displays on parametric curves, gray on
// curv and para curves, version 4 printer tables (mAB/mBA with every element)
// on Lab and XYZ connection spaces, lut8 and lut16 tables of the 3- and
// 4-channel shapes the vector kernels run, a device link, an abstract
// profile, with text, mluc and pseq tags. Each is a few kilobytes.
std::vector<Bytes> syntheticProfiles();

// Tag blocks beyond those of the profiles: parametric curves of every type
// across the regimes of their inverse (rising, falling, flat, line only,
// power only, refused), sampled curves of 0, 1 and a few entries.
std::vector<Bytes> syntheticTagBlocks();

}  // namespace seeds

#endif
