#include "GamutComparison.h"

#include <algorithm>
#include <thread>

#include "GamutSurface.h"
#include "MeshIntersection.h"
#include "VectorState.h"

GamutComparison compareGamuts(const GamutSurface& gamut, const GamutSurface& other, int threads) {
  resetVectorState();
  GamutComparison c;
  if (!gamut.valid || !other.valid) return c;
  c.valid = true;
  c.volume = gamut.volume;
  c.otherVolume = other.volume;
  // Rounding is all that could carry the sum past either volume.
  const double shared = intersectionVolume(gamut.mesh, other.mesh, threads);
  c.intersection = std::max(0.0, std::min({shared, c.volume, c.otherVolume}));
  c.coveredByOther = c.volume > 0 ? 100.0 * c.intersection / c.volume : 0.0;
  c.coversOther = c.otherVolume > 0 ? 100.0 * c.intersection / c.otherVolume : 0.0;
  return c;
}

int comparisonThreads() { return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)); }
