/*
 * Compares two gamut surfaces: their volumes are copied, the shared volume comes from
 * intersectionVolume, and the two coverage percentages are derived from it.
 */
#include "GamutComparison.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "GamutSurface.h"
#include "MeshIntersection.h"
#include "VectorState.h"

GamutComparison compareGamuts(const GamutSurface& gamut, const GamutSurface& other, int threads,
                              size_t maxVisits) {
  resetVectorState();
  GamutComparison c;
  if (!gamut.valid || !other.valid) return c;
  c.volume = gamut.volume;
  c.otherVolume = other.volume;
  const double shared = intersectionVolume(gamut.mesh, other.mesh, threads, nullptr, maxVisits);
  // A NaN shared volume leaves the result invalid, with both volumes filled in and an error.
  if (std::isnan(shared)) {
    c.error = "the surfaces fold over themselves too often to be compared";
    return c;
  }
  c.valid = true;
  // Rounding is all that could carry the sum past either volume.
  c.intersection = std::max(0.0, std::min({shared, c.volume, c.otherVolume}));
  c.coveredByOther = c.volume > 0 ? 100.0 * c.intersection / c.volume : 0.0;
  c.coversOther = c.otherVolume > 0 ? 100.0 * c.intersection / c.otherVolume : 0.0;
  return c;
}

// hardware_concurrency may report 0; the clamp turns that into 1, and 16 into 4.
int comparisonThreads() { return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)); }
