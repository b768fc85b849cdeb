#ifndef GAMUTRY_GAMUTCOMPARISON_H
#define GAMUTRY_GAMUTCOMPARISON_H

// Two gamuts side by side: both volumes, the volume they share, and how much
// of each the other holds. The shared volume comes from MeshIntersection:
// exact for the two surfaces as built, whatever their shape, so a gamut
// compared with itself is covered 100 % and the only error left is that of
// the surfaces themselves.

struct GamutSurface;

#include <cstddef>
#include <string>

#include "MeshIntersection.h"

struct GamutComparison {
  bool valid = false;         // both surfaces valid and the comparison done
  std::string error;          // why not, when both surfaces are valid but it was not done
  double volume = 0;          // of the first gamut, cubic CIELAB units
  double otherVolume = 0;     // of the second
  double intersection = 0;    // shared by both
  double coveredByOther = 0;  // percent of the first gamut inside the second
  double coversOther = 0;     // percent of the second gamut inside the first
};

// `threads`: workers for the intersection (1 or more); the figures do not
// depend on it beyond rounding. `maxVisits`: the intersection's work bound
// (see MeshIntersection.h); beyond it the comparison is not valid, with an
// error.
GamutComparison compareGamuts(const GamutSurface& gamut, const GamutSurface& other, int threads = 1,
                              size_t maxVisits = MESH_INTERSECTION_MAX_VISITS);

// The workers worth giving compareGamuts on this machine: its hardware
// threads, at least 1, at most 4.
int comparisonThreads();

#endif
