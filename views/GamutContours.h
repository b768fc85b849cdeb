#ifndef GAMUTRY_VIEWS_GAMUTCONTOURS_H
#define GAMUTRY_VIEWS_GAMUTCONTOURS_H

// The lines a gamut is drawn with when it is shown as a wireframe over
// another: where its surface crosses the planes of constant L* and the
// half-planes of constant hue that end on the neutral axis, like the
// parallels and meridians of a globe. They follow the surface's shape
// whatever its triangulation, and each is a closed curve on a closed
// surface.

#include <array>
#include <vector>

#include "TriangleMesh.h"

using Segment3 = std::array<Point3, 2>;

// Segments (points as (L*, a*, b*)) at L* = k * lightnessStep for every
// whole k, and at hue angles k * hueStep degrees from the +a* axis towards
// +b*, k = 0, 1, ... below 360. A step of 0 or less leaves that family out.
std::vector<Segment3> gamutContours(const TriangleMesh& mesh, double lightnessStep, double hueStep);

#endif
